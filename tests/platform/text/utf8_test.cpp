/*
 * Checks the UTF-8 helpers: decoding to UTF-32 with replacement of broken sequences, repairing a
 * string, checking validity, encoding back, and measuring the length of one character.
 */
#include <gtest/gtest.h>

#include "platform/text/Utf8.h"

namespace {

// Every broken sequence becomes one U+FFFD per maximal broken part, and
// what follows it is read as if it stood alone.
TEST(Utf8, decoding_replaces_each_broken_sequence_and_keeps_the_rest) {
  const struct {
    const char* name;
    std::string in;
    std::u32string out;
  } cases[] = {
      {"every length", "a\u00E9\u4E2D\U0001F4FA", U"a\u00E9\u4E2D\U0001F4FA"},
      {"the edges of the planes", "\U0010FFFF\uFFFF\u0080", U"\U0010FFFF\uFFFF\u0080"},
      {"a lone continuation byte", "a\x80z", U"a\uFFFDz"},
      {"a lead byte cut short by ASCII", "\xE4\xB8z", U"\uFFFDz"},
      {"cut short by the end", "z\xF0\x9F\x93", U"z\uFFFD"},
      {"an overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
      {"an overlong three-byte form", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
      {"a surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"bytes that start nothing", "\xFE\xFF", U"\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is checked four ways: the decoding, that the repaired text is valid, that it
    // decodes to the same code points, and that the input counts as valid exactly when no U+FFFD
    // came out, which holds because no case contains a real U+FFFD.
    EXPECT_EQ(Utf8ToUtf32(c.in), c.out);
    const std::string repaired = RepairUtf8(c.in);
    EXPECT_TRUE(IsValidUtf8(repaired));
    EXPECT_EQ(Utf8ToUtf32(repaired), c.out);
    EXPECT_EQ(IsValidUtf8(c.in), c.out.find(U'\uFFFD') == std::u32string::npos);
  }
}

TEST(Utf8, encoding_round_trips_and_character_lengths) {
  const std::u32string all = U"a\u00E9\u4E2D\U0001F4FA\U0010FFFF";
  EXPECT_EQ(Utf8ToUtf32(Utf32ToUtf8(all)), all);
  EXPECT_EQ(Utf32ToUtf8(U"\U00110000"), "\uFFFD");  // no such character
  const std::string text = "a\u00E9\u4E2D\U0001F4FA\x80";
  std::vector<std::size_t> lengths;
  // The lone 0x80 at the end counts as one byte; a length of 0 inside the text would keep this
  // loop from moving on.
  for (std::size_t i = 0; i < text.size(); i += Utf8CharLength(text, i)) lengths.push_back(Utf8CharLength(text, i));
  EXPECT_EQ(lengths, (std::vector<std::size_t>{1, 2, 3, 4, 1}));
  // At the end of the text the length is 0.
  EXPECT_EQ(Utf8CharLength(text, text.size()), 0u);
}

}  // namespace
