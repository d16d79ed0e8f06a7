/*
 * Checks conversion between GBK, GB18030, UTF-8 and UTF-32, and searching in GBK text. Every
 * double-byte GBK code is converted both ways, known strings are pinned, broken input is checked
 * to turn into U+FFFD on the way in and '?' on the way out, and GB18030 decoding is checked to
 * give either the whole text or nothing. GbkFind is checked to match only where a character
 * starts.
 */
#include <gtest/gtest.h>

#include "platform/text/Gbk.h"

namespace {

TEST(Gbk, every_valid_double_byte_character_round_trips) {
  int valid = 0;
  // Lead bytes run from 0x81 to 0xFE and trail bytes from 0x40 to 0xFE, skipping 0x7F; pairs that
  // decode to U+FFFD are not characters and are skipped.
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string utf8 = GbkToUtf8(gbk);
      if (utf8.find("\xEF\xBF\xBD") != std::string::npos) continue;  // not a character of GBK
      ++valid;
      ASSERT_EQ(Utf8ToGbk(utf8), gbk) << std::hex << lead << ' ' << trail;
      // A valid pair must also decode to exactly one code point.
      ASSERT_EQ(GbkToUtf32(gbk).size(), 1u);
    }
  }
  // The count of valid pairs is pinned, so a table that gains or loses characters fails here.
  EXPECT_EQ(valid, 21791);
}

TEST(Gbk, known_texts_in_both_directions) {
  EXPECT_EQ(GbkToUtf8("\xCB\xCE\xCC\xE5"), "宋体");
  EXPECT_EQ(Utf8ToGbk("QQ列表"), "QQ\xC1\xD0\xB1\xED");
  EXPECT_EQ("分组"_gbk, Utf8ToGbk("分组"));
  EXPECT_EQ(GbkToUtf32("a\xD6\xD0"), U"a中");
  EXPECT_EQ(GbkToUtf8(""), "");
}

struct BadGbk {
  const char* name;
  std::string gbk;
  std::string utf8;
};

TEST(Gbk, invalid_sequences_become_replacement_characters) {
  const std::string R = "\xEF\xBF\xBD";
  const BadGbk cases[] = {
      {"lead byte before ASCII keeps the ASCII", "\x81<b>", R + "<b>"},
      {"lead byte before a quote", "x\xD6\"y", "x" + R + "\"y"},
      {"truncated at the end", "ab\xD6", "ab" + R},
      {"lone lead byte alone", "\xFE", R},
      {"0xFF is never a lead byte", "\xFF" "a", R + "a"},
      {"bad pair between good characters", "\xD6\xD0\xAA\xA1\xD6\xD0", "中" + R + "中"},
      {"zero bytes pass through", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
  }
}

TEST(Gbk, utf8_that_gbk_cannot_hold_becomes_a_question_mark) {
  EXPECT_EQ(Utf8ToGbk("a😀b"), "a?b");                    // outside GBK
  EXPECT_EQ(Utf8ToGbk("a\xC3(b"), "a?(b");                // malformed
  EXPECT_EQ(Utf8ToGbk("ab\xE4\xB8"), "ab?");              // truncated
  EXPECT_EQ(Utf8ToGbk("\xE4\xB8\xAD\xED\xA0\x80"), "\xD6\xD0?");  // an encoded surrogate
}

TEST(Gbk, gb18030_converts_whole_or_not_at_all) {
  // 中 in two bytes, 😀 in four: beyond what GBK can hold.
  EXPECT_EQ(Gb18030ToUtf8("a\xD6\xD0\x94\x39\xFC\x36"), "a中😀");
  EXPECT_EQ(Gb18030ToUtf8("plain"), "plain");
  EXPECT_EQ(Gb18030ToUtf8("\x84\x31\x95\x33"), "\xEF\xBB\xBF");  // its byte order mark
  const char* broken[] = {"a\xFF", "\xD6", "\xD6\xD0\x80", "\x94\x39\xFC"};
  // Each broken input, whether a bad byte, a cut-short two-byte or four-byte form, or an invalid
  // trail, gives nullopt rather than a partly converted text.
  for (const char* gb18030 : broken) EXPECT_EQ(Gb18030ToUtf8(gb18030), std::nullopt) << gb18030;
}

struct FindCase {
  const char* name;
  std::string text;
  std::string needle;
  std::size_t from;
  std::size_t expected;
};

TEST(Gbk, search_matches_only_on_character_boundaries) {
  const auto npos = std::string_view::npos;
  // 0xD6 0xD0 is 中; its second byte followed by 0xCE 0xC4 (文) spells
  // 0xD0 0xCE, which is 形 only when read from the middle of 中.
  const FindCase cases[] = {
      {"plain ASCII", "abc=def", "=", 0, 3},
      {"not found", "abc", "x", 0, npos},
      {"a straddling match is ignored", "\xD6\xD0\xCE\xC4", "\xD0\xCE", 0, npos},
      {"the same bytes on a boundary match", "\xD6\xD0\xD0\xCE", "\xD0\xCE", 0, 2},
      {"ASCII trail byte is not a boundary", "\x81" "@@", "@", 0, 2},
      {"search from a later boundary", "a=b=c", "=", 2, 3},
      {"needle longer than the text", "ab", "abc", 0, npos},
      {"empty needle matches where it starts", "ab", "", 1, 1},
      {"start past the end", "ab", "a", 5, npos},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In "\x81@@" the first '@' is the trail byte of a double-byte character, so the first match
    // is at 2.
    EXPECT_EQ(GbkFind(c.text, c.needle, c.from), c.expected);
  }
}

}  // namespace
