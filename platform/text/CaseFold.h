// Case-insensitive search in any script, by Unicode case folding (GLib's:
// the simple and the full folds, without the Turkic ones), so "straße"
// finds "STRASSE", "σ" finds "ΣΊΣΥΦΟΣ" and "д" finds "Первый".
//
// Folding is per character and needs no context, so a text can be folded
// as it is read. FoldedSearch folds each text it is asked about into a
// buffer of its own, through a table of the characters met so far on the
// thread: a search over a few hundred thousand names allocates nothing
// after the first and asks GLib about a character once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The text case-folded; broken UTF-8 is folded as repaired.
std::string CaseFolded(std::string_view utf8);

// Whether a character's fold holds an ASCII letter although the character
// is not ASCII (ß folds to "ss", the Kelvin sign to "k"): the only ones a
// search for ASCII text must fold to find it.
bool FoldsIntoAscii(char32_t character);

class FoldedSearch {
 public:
  // Looks for `text`, in any case. An empty text is found in every text.
  explicit FoldedSearch(std::string_view text);

  // The text looked for, folded.
  const std::string& folded() const { return folded_; }
  // True when `utf8`, folded, contains the text.
  bool FoundIn(std::string_view utf8);

 private:
  struct FoldTable;
  static FoldTable& Folds();
  bool FoundInAscii(std::string_view utf8) const;
  std::string folded_;
  bool asciiOnly_ = false;  // the text looked for, folded, is ASCII
  std::string buffer_;
};
