// Searching in any case of any script, against GLib's own folding.
#include <gtest/gtest.h>
#include <glib.h>

#include <random>

#include "platform/text/CaseFold.h"

namespace {

TEST(CaseFold, finds_a_text_in_any_case_of_any_script) {
  const struct {
    const char* text;
    const char* in;
    bool found;
  } cases[] = {
      {"cctv", "CCTV-1 综合", true},
      {"综合", "CCTV-1 综合", true},
      {"STRASSE", "Straße TV", true},   // ß folds to ss
      {"straße", "STRASSE", true},
      {"σίσυφος", "ΣΊΣΥΦΟΣ", true},    // the final sigma too
      {"первый", "Первый канал", true},
      {"ǅ", "ǆ", true},                 // title case
      {"k", "\xE2\x84\xAA", true},      // the Kelvin sign folds to k
      {"x", "CCTV", false},
      {"", "anything", true},
      {"a", "", false},
      {"ab", "a\xFF" "b", false},         // a broken byte stays between them
      {"\xEF\xBF\xBD", "a\xFF" "b", true}, // and reads as U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(FoldedSearch(c.text).FoundIn(c.in), c.found) << c.text << " in " << c.in;
}

// Random texts from a mix of scripts, broken bytes among them: found
// exactly when GLib's fold of the whole text contains the fold of the
// text looked for.
TEST(CaseFold, agrees_with_folding_the_whole_text) {
  const char* const pieces[] = {"A", "a", "ß", "SS", "Σ", "ς", "ΐ", "İ", "ﬃ", "Ꭰ", "ꭰ", "新", "闻", "\xFF", "K", "\xE2\x84\xAA", "ǅ", " "};
  std::mt19937 random(2026);
  const auto text = [&](int most) {
    std::string s;
    for (int n = static_cast<int>(random() % most); n > 0; --n) s += pieces[random() % std::size(pieces)];
    return s;
  };
  int found = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string needle = text(3), haystack = text(12);
    // GLib wants well-formed text: the broken byte goes in as U+FFFD.
    std::string withReplacement;
    for (char c : haystack) withReplacement += c == '\xFF' ? std::string("\xEF\xBF\xBD") : std::string(1, c);
    gchar* whole = g_utf8_casefold(withReplacement.c_str(), -1);
    const bool expected = std::string(whole).find(CaseFolded(needle)) != std::string::npos;
    g_free(whole);
    ASSERT_EQ(FoldedSearch(needle).FoundIn(haystack), expected) << needle << " in " << haystack;
    found += expected;
  }
  EXPECT_GT(found, 2000);
}

}  // namespace

namespace {

// The characters that fold into ASCII are known by name, so that a search
// for ASCII text folds no other: checked against GLib for every character
// up to the end of the supplementary planes in use.
TEST(CaseFold, knows_every_character_that_folds_into_ascii) {
  for (char32_t c = 0x80; c < 0x30000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    char utf8[8];
    const int length = g_unichar_to_utf8(static_cast<gunichar>(c), utf8);
    gchar* folded = g_utf8_casefold(utf8, length);
    bool ascii = false;
    for (const gchar* p = folded; *p; ++p) ascii = ascii || static_cast<unsigned char>(*p) < 0x80;
    g_free(folded);
    ASSERT_EQ(FoldsIntoAscii(c), ascii) << std::hex << static_cast<std::uint32_t>(c);
  }
}

}  // namespace
