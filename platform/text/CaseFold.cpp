#include "platform/text/CaseFold.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <memory>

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

FoldedSearch::FoldedSearch(std::string_view text) : folded_(CaseFolded(text)) {}

bool FoldedSearch::FoundIn(std::string_view utf8) {
  if (folded_.empty()) return true;
  buffer_.clear();
  for (std::size_t at = 0; at < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    if (byte < 0x80) {
      buffer_.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte));
      ++at;
      continue;
    }
    const std::size_t length = Utf8CharLength(utf8, at);
    if (length == 1) {
      AppendUtf8(buffer_, kReplacementCharacter);  // a byte that starts no character
    } else {
      const FoldTable::Fold& fold = Folds().Of(utf8.substr(at, length));
      buffer_.append(fold.bytes.data(), fold.length);
    }
    at += length;
  }
  return buffer_.find(folded_) != std::string::npos;
}
