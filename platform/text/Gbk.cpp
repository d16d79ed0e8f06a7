#include "platform/text/Gbk.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace {

// One converter per direction and thread: iconv_open costs far more than a
// short conversion, and an iconv_t must not be shared between threads.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of `in`. Where iconv stops on bytes it cannot convert,
  // `skip` says how many input bytes to drop, and `replacement` goes out
  // in their place; a skip of none gives up, answering nothing.
  template <class Skip>
  std::optional<std::string> Convert(std::string_view in, std::string_view replacement, Skip skip) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.reserve(in.size() * 2 + 8);
    char buffer[1024];
    char* inp = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    while (inLeft > 0) {
      char* outp = buffer;
      std::size_t outLeft = sizeof buffer;
      std::size_t rc = iconv(cd_, &inp, &inLeft, &outp, &outLeft);
      out.append(buffer, outp - buffer);
      if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
      // EILSEQ or EINVAL: an invalid, unmappable or truncated sequence.
      std::size_t n = std::min(inLeft, skip(std::string_view(inp, inLeft)));
      if (n == 0) return std::nullopt;
      inp += n;
      inLeft -= n;
      out.append(replacement);
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

// A lead byte followed by a high trail byte is one unmappable character;
// anything else drops one byte, so an ASCII byte after a lone lead byte
// survives.
std::size_t SkipBadGbk(std::string_view rest) {
  if (rest.size() >= 2 && IsGbkLeadByte(rest[0]) && static_cast<unsigned char>(rest[1]) >= 0x80 &&
      IsGbkTrailByte(rest[1]))
    return 2;
  return 1;
}

// A sequence shaped like one UTF-8 character (a lead byte and its
// continuation bytes, or the start of one cut off by the end of the text)
// is dropped whole; any other byte is dropped alone.
std::size_t SkipBadUtf8(std::string_view rest) {
  auto b = static_cast<unsigned char>(rest[0]);
  std::size_t length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 1;
  length = std::min(length, rest.size());
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) return 1;
  return length;
}

Converter& GbkToUtf8Converter() {
  thread_local Converter c("UTF-8", "GBK");
  return c;
}
Converter& GbkToUtf32Converter() {
  thread_local Converter c("WCHAR_T", "GBK");
  return c;
}
Converter& Gb18030ToUtf8Converter() {
  thread_local Converter c("UTF-8", "GB18030");
  return c;
}
Converter& Utf8ToGbkConverter() {
  thread_local Converter c("GBK", "UTF-8");
  return c;
}

}  // namespace

std::size_t GbkCharLength(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  if (pos + 1 < text.size() && IsGbkLeadByte(text[pos]) && IsGbkTrailByte(text[pos + 1])) return 2;
  return 1;
}

namespace {

// Most texts are plain ASCII, which is the same in GBK and UTF-8.
bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  if (IsAscii(gbk)) return std::string(gbk);
  return *GbkToUtf8Converter().Convert(gbk, "\xEF\xBF\xBD", SkipBadGbk);
}

std::u32string GbkToUtf32(std::string_view gbk) {
  static_assert(sizeof(wchar_t) == sizeof(char32_t), "wchar_t holds UTF-32 on this platform");
  const wchar_t replacement = 0xFFFD;
  std::string bytes = *GbkToUtf32Converter().Convert(
      gbk, std::string_view(reinterpret_cast<const char*>(&replacement), sizeof replacement),
      SkipBadGbk);
  std::u32string out(bytes.size() / sizeof(char32_t), U'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(char32_t));
  return out;
}

std::string Utf8ToGbk(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return *Utf8ToGbkConverter().Convert(utf8, "?", SkipBadUtf8);
}

std::optional<std::string> Gb18030ToUtf8(std::string_view gb18030) {
  if (IsAscii(gb18030)) return std::string(gb18030);
  // For guessing an encoding, one bad sequence is the answer.
  return Gb18030ToUtf8Converter().Convert(gb18030, "", [](std::string_view) { return std::size_t{0}; });
}

std::size_t GbkFind(std::string_view text, std::string_view needle, std::size_t from) {
  for (std::size_t i = from; i + needle.size() <= text.size(); i += GbkCharLength(text, i)) {
    if (text.compare(i, needle.size(), needle) == 0) return i;
  }
  return std::string_view::npos;
}

std::string operator""_gbk(const char* utf8, std::size_t length) {
  return Utf8ToGbk(std::string_view(utf8, length));
}
