#include "platform/text/CaseFold.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

#include "platform/text/Utf8.h"

std::string CaseFolded(std::string_view utf8) {
  const std::string repaired = RepairUtf8(utf8);
  gchar* folded = g_utf8_casefold(repaired.data(), static_cast<gssize>(repaired.size()));
  std::string result(folded);
  g_free(folded);
  return result;
}

namespace {

// A well-formed character of two to four bytes.
char32_t CodePointOf(std::string_view character) {
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(character[i])); };
  switch (character.size()) {
    case 2:
      return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
      return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
      return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
  }
}

}  // namespace

// Each character's fold, as UTF-8, asked of GLib the first time the
// character is met on this thread. A fold is at most three characters
// (ΐ folds to three), so it fits in twelve bytes.
struct FoldedSearch::FoldTable {
  struct Fold {
    std::uint8_t length = 0xFF;  // 0xFF: not asked yet
    std::array<char, 12> bytes{};
  };
  // By the character's top bits: a page of 256 characters is made when
  // the first of them is met, so Latin and Chinese names fill a few pages.
  std::array<std::unique_ptr<std::array<Fold, 256>>, 0x1100> pages;

  const Fold& Of(std::string_view character) {
    const char32_t c = CodePointOf(character);
    auto& page = pages[c >> 8];
    if (!page) page = std::make_unique<std::array<Fold, 256>>();
    Fold& fold = (*page)[c & 0xFF];
    if (fold.length == 0xFF) {
      gchar* folded = g_utf8_casefold(character.data(), static_cast<gssize>(character.size()));
      const std::string_view text(folded);
      fold.length = static_cast<std::uint8_t>(std::min(text.size(), fold.bytes.size()));
      text.copy(fold.bytes.data(), fold.length);
      g_free(folded);
    }
    return fold;
  }
};

FoldedSearch::FoldTable& FoldedSearch::Folds() {
  thread_local auto table = std::make_unique<FoldTable>();
  return *table;
}

namespace {

// The characters whose folds hold ASCII, as ranges: ß, İ, ŉ, ſ, ǰ, ẖ–ẚ,
// ẞ, the Kelvin sign and the Latin ligatures.
constexpr std::pair<char32_t, char32_t> kFoldingIntoAscii[] = {
    {0xDF, 0xDF},     {0x130, 0x130},   {0x149, 0x149},   {0x17F, 0x17F},   {0x1F0, 0x1F0},
    {0x1E96, 0x1E9A}, {0x1E9E, 0x1E9E}, {0x212A, 0x212A}, {0xFB00, 0xFB06},
};

// The first bytes of those characters in UTF-8. A text with none of them
// (a Chinese name, say) holds no such character.
constexpr std::array<bool, 256> kLeadsFoldingIntoAscii = [] {
  std::array<bool, 256> leads{};
  for (const auto& [first, last] : kFoldingIntoAscii)
    for (char32_t c = first; c <= last; ++c) leads[c < 0x800 ? 0xC0 | c >> 6 : 0xE0 | c >> 12] = true;
  return leads;
}();

}  // namespace

bool FoldsIntoAscii(char32_t c) {
  return std::any_of(std::begin(kFoldingIntoAscii), std::end(kFoldingIntoAscii),
                     [c](const auto& range) { return c >= range.first && c <= range.second; });
}

FoldedSearch::FoldedSearch(std::string_view text)
    : folded_(CaseFolded(text)),
      asciiOnly_(std::all_of(folded_.begin(), folded_.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {}

namespace {

// The bytes of the character at `at`: the common three-byte characters
// (CJK among them) read without the full check, which cannot fail for
// them.
std::size_t CharacterLength(std::string_view utf8, std::size_t at) {
  const auto lead = static_cast<unsigned char>(utf8[at]);
  if (lead >= 0xE1 && lead <= 0xEC && at + 2 < utf8.size() && (static_cast<unsigned char>(utf8[at + 1]) & 0xC0) == 0x80 &&
      (static_cast<unsigned char>(utf8[at + 2]) & 0xC0) == 0x80)
    return 3;
  return Utf8CharLength(utf8, at);
}

// Whether folding `utf8` would give ASCII that is not there. Broken bytes
// need no folding for this: they read as U+FFFD, which no ASCII text is
// found across, as the bytes themselves are not. Only the first bytes of
// characters are looked at, found eight bytes at a time (the byte order
// is the machine's, little-endian).
static_assert(std::endian::native == std::endian::little);
bool HoldsCharacterFoldingIntoAscii(std::string_view utf8) {
  const auto foldsAt = [utf8](std::size_t at) {
    if (!kLeadsFoldingIntoAscii[static_cast<unsigned char>(utf8[at])]) return false;
    const std::size_t length = CharacterLength(utf8, at);
    return length > 1 && FoldsIntoAscii(CodePointOf(utf8.substr(at, length)));
  };
  std::size_t at = 0;
  for (; at + 8 <= utf8.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, utf8.data() + at, 8);
    // The bytes with both top bits set: those that start a longer character.
    for (std::uint64_t leads = word & word << 1 & 0x8080808080808080ull; leads != 0; leads &= leads - 1)
      if (foldsAt(at + static_cast<std::size_t>(std::countr_zero(leads)) / 8)) return true;
  }
  for (; at < utf8.size(); ++at)
    if (static_cast<unsigned char>(utf8[at]) >= 0xC0 && foldsAt(at)) return true;
  return false;
}

bool Contains(const char* text, std::size_t length, const std::string& part) {
  if (part.size() > length) return false;
  const char first = part[0];
  for (const char* at = text; at + part.size() <= text + length; ++at)
    if (*at == first && std::memcmp(at + 1, part.data() + 1, part.size() - 1) == 0) return true;
  return false;
}

}  // namespace

// An ASCII text is found without folding the other: no byte of a longer
// character is ASCII, so only the characters that fold into ASCII need
// folding, and a text with one of them goes the long way.
bool FoldedSearch::FoundInAscii(std::string_view utf8) const {
  const std::size_t length = folded_.size();
  if (utf8.size() < length) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
  // Eight bytes without the first letter, in either case, are passed at once.
  const char first = folded_[0];
  const char upper = first >= 'a' && first <= 'z' ? static_cast<char>(first - ('a' - 'A')) : first;
  const std::uint64_t firsts = 0x0101010101010101ull * static_cast<unsigned char>(first);
  const std::uint64_t uppers = 0x0101010101010101ull * static_cast<unsigned char>(upper);
  const auto holds = [](std::uint64_t word, std::uint64_t pattern) {
    const std::uint64_t x = word ^ pattern;
    return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
  };
  for (std::size_t at = 0; at + length <= utf8.size(); ++at) {
    if (at + 8 <= utf8.size()) {
      std::uint64_t word;
      std::memcpy(&word, utf8.data() + at, 8);
      if (!holds(word, firsts) && !holds(word, uppers)) {
        at += 7;
        continue;
      }
    }
    if (lower(utf8[at]) != first) continue;
    std::size_t k = 1;
    while (k < length && lower(utf8[at + k]) == folded_[k]) ++k;
    if (k == length) return true;
  }
  return false;
}

bool FoldedSearch::FoundIn(std::string_view utf8) {
  if (folded_.empty()) return true;
  if (asciiOnly_ && !HoldsCharacterFoldingIntoAscii(utf8)) return FoundInAscii(utf8);
  // No character folds to more than six times its bytes (ΐ: two bytes to
  // six), so the buffer is made large enough once and written directly.
  if (buffer_.size() < utf8.size() * 6) buffer_.resize(utf8.size() * 6);
  char* const start = buffer_.data();
  char* out = start;
  FoldTable* folds = nullptr;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    if (byte < 0x80) {
      *out++ = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
      ++at;
      continue;
    }
    const std::size_t length = CharacterLength(utf8, at);
    if (length == 1) {
      *out++ = '\xEF';  // a byte that starts no character reads as U+FFFD
      *out++ = '\xBF';
      *out++ = '\xBD';
    } else {
      if (!folds) folds = &Folds();
      const FoldTable::Fold& fold = folds->Of(utf8.substr(at, length));
      for (std::uint8_t k = 0; k < fold.length; ++k) *out++ = fold.bytes[k];
    }
    at += length;
  }
  return Contains(start, static_cast<std::size_t>(out - start), folded_);
}
