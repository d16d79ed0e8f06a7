#include "platform/text/Utf8.h"

#include <cstdint>
#include <cstring>

namespace {

// The length of the well-formed character at the start of `text`, 0 when
// it starts with a broken sequence; `broken` is then the length of that
// maximal broken subpart (at least 1). The ranges are those of the
// well-formed byte sequences table of Unicode's chapter on encodings.
std::size_t Decode(std::string_view text, char32_t& c, std::size_t& broken) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b = at(0);
  broken = 1;
  if (b < 0x80) {
    c = b;
    return 1;
  }
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    c = b & 0x0F;
    if (b == 0xE0) low = 0xA0;   // no overlong forms
    if (b == 0xED) high = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    c = b & 0x07;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= text.size()) return 0;
    const unsigned char next = at(i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
    c = (c << 6) | (next & 0x3F);
    broken = i + 1;
  }
  return length;
}

}  // namespace

std::u32string Utf8ToUtf32(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c;
    std::size_t broken;
    const std::size_t length = Decode(utf8.substr(i), c, broken);
    out.push_back(length ? c : kReplacementCharacter);
    i += length ? length : broken;
  }
  return out;
}

bool IsValidUtf8(std::string_view utf8) {
  const std::size_t n = utf8.size();
  for (std::size_t i = 0; i < n;) {
    // Most text is ASCII: eight bytes of it are passed over at once.
    if (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, utf8.data() + i, sizeof word);
      if (!(word & 0x8080808080808080u)) {
        i += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t c;
    std::size_t broken;
    const std::size_t length = Decode(utf8.substr(i), c, broken);
    if (!length) return false;
    i += length;
  }
  return true;
}

std::string RepairUtf8(std::string_view utf8) {
  if (IsValidUtf8(utf8)) return std::string(utf8);
  return Utf32ToUtf8(Utf8ToUtf32(utf8));
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementCharacter;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf32ToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

std::size_t Utf8CharLength(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  char32_t c;
  std::size_t broken;
  const std::size_t length = Decode(text.substr(pos), c, broken);
  return length ? length : 1;
}

bool HasControlCharacter(std::string_view text) {
  for (const char c : text)
    if (IsControlCharacter(static_cast<unsigned char>(c))) return true;
  return false;
}
