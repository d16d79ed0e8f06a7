// Fonts and text: 12-pixel Song text drawn into real bitmaps.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/detail/FontCache.h"
#include "platform/text/Gbk.h"
#include "platform/text/Utf8.h"
#include "tests/support/GdiTest.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

HFONT SongFont(int weight = FW_NORMAL, bool italic = false, bool underline = false) {
  return CreateFontA(12, 0, 0, 0, weight, italic, underline, 0, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                     CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, FF_MODERN | DEFAULT_PITCH, "宋体"_gbk.c_str());
}

class Text : public GdiTest {
 protected:
  // Draws `text` into a fresh canvas with the Song font and returns the
  // bounding box of its ink.
  RECT InkOf(const std::string& text, RECT rc, UINT format, int weight = FW_NORMAL, bool underline = false) {
    Canvas canvas(120, 40);
    HFONT font = SongFont(weight, false, underline);
    HGDIOBJ old = SelectObject(canvas.dc(), font);
    SetBkMode(canvas.dc(), TRANSPARENT);
    DrawTextA(canvas.dc(), text.c_str(), -1, &rc, format);
    SelectObject(canvas.dc(), old);
    DeleteObject(font);
    return canvas.Ink();
  }
};

TEST(Fonts, song_maps_to_a_chinese_bitmap_face) {
  LOGFONTA log{};
  log.lfHeight = 12;
  for (const char* face : {"宋体", "SimSun", "新宋体"}) {
    std::string gbk = Utf8ToGbk(face);
    std::copy(gbk.begin(), gbk.end() + 1, log.lfFaceName);
    EXPECT_EQ(gdi::ResolvedFamily(log), "WenQuanYi Zen Hei Sharp") << face;
  }
}

TEST_F(Text, chinese_ink_stays_inside_its_rectangle) {
  // The group name rectangle of a 24-pixel header row: (25, 6, W - 4, H - 2).
  const RECT rc{25, 6, 116, 22};
  const RECT ink = InkOf("央视频道"_gbk, rc, DT_LEFT | DT_TOP);
  ASSERT_FALSE(IsRectEmpty(&ink));
  EXPECT_GE(ink.left, rc.left);
  EXPECT_EQ(ink.top, rc.top);          // Chinese ink starts on the first row
  EXPECT_LE(ink.bottom, rc.top + 12);  // one 12-pixel line
  EXPECT_LE(ink.right, rc.left + 4 * 12);
  EXPECT_GE(ink.right, rc.left + 3 * 12);  // four wide characters
}

TEST_F(Text, text_is_clipped_to_its_rectangle) {
  const RECT rc{10, 10, 40, 16};  // narrower and shorter than the text
  const RECT ink = InkOf("中央电视台综合频道"_gbk, rc, DT_LEFT | DT_TOP);
  ASSERT_FALSE(IsRectEmpty(&ink));
  EXPECT_GE(ink.left, 10);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.right, 40);
  EXPECT_LE(ink.bottom, 16);
  const RECT free = InkOf("中央电视台综合频道"_gbk, rc, DT_LEFT | DT_TOP | DT_NOCLIP);
  EXPECT_GT(free.right, 40);
  EXPECT_GT(free.bottom, 16);
}

TEST_F(Text, vcenter_centres_a_single_line) {
  // The small-view item row: 20 pixels high, name at (5, 0, W - 4, 20).
  const RECT top = InkOf("湖南卫视"_gbk, {5, 0, 116, 20}, DT_LEFT | DT_TOP);
  const RECT centred = InkOf("湖南卫视"_gbk, {5, 0, 116, 20}, DT_VCENTER | DT_SINGLELINE);
  EXPECT_EQ(centred.top - top.top, (20 - 12) / 2);
  EXPECT_EQ(centred.left, top.left);
  const RECT bottom = InkOf("湖南卫视"_gbk, {5, 0, 116, 20}, DT_BOTTOM | DT_SINGLELINE);
  EXPECT_EQ(bottom.top - top.top, 20 - 12);
}

TEST_F(Text, horizontal_alignment_uses_the_measured_width) {
  Canvas canvas(100, 20);
  SIZE size{};
  HFONT font = SongFont();
  HGDIOBJ old = SelectObject(canvas.dc(), font);
  ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc(), "ab\xD6\xD0", 4, &size));
  EXPECT_EQ(size.cx, 6 + 6 + 12);  // half-width Latin, full-width Chinese
  EXPECT_EQ(size.cy, 12);
  SelectObject(canvas.dc(), old);
  DeleteObject(font);

  const RECT left = InkOf("ab\xD6\xD0", {0, 0, 100, 20}, DT_LEFT);
  const RECT right = InkOf("ab\xD6\xD0", {0, 0, 100, 20}, DT_RIGHT);
  const RECT centre = InkOf("ab\xD6\xD0", {0, 0, 100, 20}, DT_CENTER);
  EXPECT_EQ(right.left - left.left, 100 - 24);
  EXPECT_EQ(centre.left - left.left, (100 - 24) / 2);
}

TEST_F(Text, calcrect_measures_without_drawing) {
  Canvas canvas(100, 40);
  HFONT font = SongFont();
  HGDIOBJ old = SelectObject(canvas.dc(), font);
  SIZE longest{};
  GetTextExtentPoint32A(canvas.dc(), "abcd", 4, &longest);
  RECT rc{3, 4, 100, 40};
  EXPECT_EQ(DrawTextA(canvas.dc(), "ab\nabcd", -1, &rc, DT_CALCRECT), 24);
  EXPECT_EQ(rc.right, 3 + longest.cx);
  EXPECT_EQ(rc.bottom, 4 + 24);
  EXPECT_TRUE(IsRectEmpty(&(rc = canvas.Ink())));
  SelectObject(canvas.dc(), old);
  DeleteObject(font);
}

TEST_F(Text, prefixes_and_ellipsis) {
  // "&&" draws one "&" and "&x" underlines x: both measure as the plain text.
  const RECT prefixed = InkOf("a&&b", {0, 0, 100, 20}, DT_LEFT);
  const RECT plain = InkOf("a&&b", {0, 0, 100, 20}, DT_LEFT | DT_NOPREFIX);
  EXPECT_LT(prefixed.right, plain.right);
  const RECT marked = InkOf("&ab", {0, 0, 100, 20}, DT_LEFT);
  EXPECT_EQ(marked.bottom, 12);  // the underline sits on the cell's last row
  EXPECT_EQ(marked.right, InkOf("ab", {0, 0, 100, 20}, DT_LEFT).right);

  // Three characters and the font's "…" fit in 50 pixels, four would not.
  const RECT cut = InkOf("中央电视台综合频道"_gbk, {0, 0, 50, 20}, DT_SINGLELINE | DT_END_ELLIPSIS);
  const RECT expected = InkOf("中央电…"_gbk, {0, 0, 50, 20}, DT_SINGLELINE);
  EXPECT_EQ(cut.right, expected.right);
  EXPECT_EQ(cut.bottom, expected.bottom);
}

// Widths in the Song font: a, b and n 6 pixels, Chinese characters and
// "…" 12.
TEST_F(Text, end_ellipsis_cuts_whole_characters_and_fits_the_rectangle) {
  const struct {
    const char* name;
    std::string text;
    int width;
    std::string shown;
  } cases[] = {
      {"fits exactly", "abab", 24, "abab"},
      {"one pixel short", "abab", 23, "a…"_gbk},
      {"a double-byte character at the cut", "ab中央"_gbk, 35, "ab…"_gbk},
      {"the ellipsis fills the rest exactly", "中央电视台"_gbk, 48, "中央电…"_gbk},
      {"one pixel short of room for three", "中央电视台"_gbk, 47, "中央…"_gbk},
      {"Latin before Chinese", "nn中文国际"_gbk, 40, "nn中…"_gbk},
      {"room for the ellipsis alone", "中央"_gbk, 23, "…"_gbk},
      {"narrower than the ellipsis: what fits, unmarked", "abab", 11, "a"},
      {"narrower than any character", "中央"_gbk, 11, ""},
  };
  Canvas canvas(120, 20), expected(120, 20);
  HFONT font = SongFont();
  HGDIOBJ old = SelectObject(canvas.dc(), font);
  HGDIOBJ oldExpected = SelectObject(expected.dc(), font);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UINT format = DT_SINGLELINE | DT_END_ELLIPSIS;
    SIZE shown{};
    GetTextExtentPoint32A(canvas.dc(), c.shown.c_str(), static_cast<int>(c.shown.size()), &shown);
    RECT measured{10, 0, 10 + c.width, 20};
    DrawTextA(canvas.dc(), c.text.c_str(), -1, &measured, format | DT_CALCRECT);
    EXPECT_LE(measured.right - measured.left, c.width);
    EXPECT_EQ(measured.right - measured.left, shown.cx);
    // Drawn, it is the shown text to the pixel: the cut falls between
    // whole characters and the mark is the font's "…".
    canvas.Fill(kWhite);
    expected.Fill(kWhite);
    RECT rc{10, 0, 10 + c.width, 20};
    DrawTextA(canvas.dc(), c.text.c_str(), -1, &rc, format);
    RECT free{10, 0, 110, 20};
    DrawTextA(expected.dc(), c.shown.c_str(), -1, &free, DT_SINGLELINE);
    int different = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 120; ++x) different += GetPixel(canvas.dc(), x, y) != GetPixel(expected.dc(), x, y);
    EXPECT_EQ(different, 0);
    EXPECT_LE(canvas.Ink().right, 10 + c.width);
  }
  SelectObject(canvas.dc(), old);
  SelectObject(expected.dc(), oldExpected);
  DeleteObject(font);
}

TEST_F(Text, font_styles_change_the_ink) {
  struct Style {
    const char* name;
    int weight;
    bool italic, underline, strikeOut;
  };
  const RECT rc{0, 0, 100, 20};
  const std::string text = "nnn";
  auto ink = [&](const Style& style) {
    Canvas canvas(100, 20);
    HFONT font = CreateFontA(12, 0, 0, 0, style.weight, style.italic, style.underline, style.strikeOut,
                             DEFAULT_CHARSET, 0, 0, 0, 0, "宋体"_gbk.c_str());
    HGDIOBJ old = SelectObject(canvas.dc(), font);
    RECT r = rc;
    DrawTextA(canvas.dc(), text.c_str(), -1, &r, DT_LEFT);
    // Count the pixels on the row just under the baseline and on the row
    // of a strike-out line, where plain "nnn" has little ink.
    int last = 0, middle = 0;
    for (int x = 0; x < 30; ++x) {
      last += GetPixel(canvas.dc(), x, 11) != RGB(255, 255, 255);
      middle += GetPixel(canvas.dc(), x, 6) != RGB(255, 255, 255);
    }
    SelectObject(canvas.dc(), old);
    DeleteObject(font);
    struct {
      RECT box;
      int last, middle;
    } result{canvas.Ink(), last, middle};
    return result;
  };
  const auto plain = ink({"plain", FW_NORMAL, false, false, false});
  const auto bold = ink({"bold", FW_BOLD, false, false, false});
  EXPECT_GT(bold.box.right, plain.box.right);  // simulated bold widens by a pixel
  const auto italic = ink({"italic", FW_NORMAL, true, false, false});
  EXPECT_GT(italic.box.right, plain.box.right);  // the top leans right
  const auto underlined = ink({"underline", FW_NORMAL, false, true, false});
  EXPECT_GE(underlined.last, plain.box.right);   // a line under all of the text
  EXPECT_EQ(plain.last, 0);
  const auto struck = ink({"strike-out", FW_NORMAL, false, false, true});
  EXPECT_GE(struck.middle, plain.box.right - 1);
  EXPECT_LT(plain.middle, plain.box.right / 2);
}

TEST_F(Text, text_colour_and_opaque_background) {
  Canvas canvas(40, 20);
  HFONT font = SongFont();
  HGDIOBJ old = SelectObject(canvas.dc(), font);
  SetTextColor(canvas.dc(), RGB(200, 0, 0));
  SetBkColor(canvas.dc(), RGB(0, 0, 90));
  SetBkMode(canvas.dc(), OPAQUE);
  RECT rc{0, 0, 40, 20};
  DrawTextA(canvas.dc(), "\xD6\xD0", -1, &rc, DT_LEFT);
  int red = 0, navy = 0, other = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      COLORREF c = GetPixel(canvas.dc(), x, y);
      (c == RGB(200, 0, 0) ? red : c == RGB(0, 0, 90) ? navy : other)++;
    }
  EXPECT_GT(red, 10);
  EXPECT_GT(navy, 50);
  EXPECT_EQ(other, 0);  // monochrome glyphs: no blended pixels
  EXPECT_EQ(GetPixel(canvas.dc(), 12, 0), kWhite);
  EXPECT_EQ(GetPixel(canvas.dc(), 0, 12), kWhite);
  SelectObject(canvas.dc(), old);
  DeleteObject(font);
}

TEST_F(Text, metrics_of_the_song_font) {
  Canvas canvas(4, 4);
  HFONT font = SongFont();
  HGDIOBJ old = SelectObject(canvas.dc(), font);
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(canvas.dc(), &tm));
  EXPECT_EQ(tm.tmHeight, 12);
  EXPECT_EQ(tm.tmAscent, 10);
  EXPECT_EQ(tm.tmDescent, 2);
  EXPECT_EQ(tm.tmMaxCharWidth, 12);
  SelectObject(canvas.dc(), old);
  DeleteObject(font);
}

// ---- UTF-8 text in every script ----

// The pixels of a 160 x 20 canvas after `draw` has drawn on it in the Song
// font, black on white.
template <class Draw>
std::vector<COLORREF> Drawn(Draw draw, int weight = FW_NORMAL) {
  Canvas canvas(160, 20);
  HFONT font = SongFont(weight);
  HGDIOBJ old = SelectObject(canvas.dc(), font);
  SetBkMode(canvas.dc(), TRANSPARENT);
  draw(canvas.dc());
  std::vector<COLORREF> pixels;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 160; ++x) pixels.push_back(GetPixel(canvas.dc(), x, y));
  SelectObject(canvas.dc(), old);
  DeleteObject(font);
  return pixels;
}

std::vector<COLORREF> DrawnUtf8(const std::string& text, RECT rc, UINT format, int weight = FW_NORMAL) {
  return Drawn([&](HDC dc) { DrawTextUtf8(dc, text.c_str(), -1, &rc, format); }, weight);
}

SIZE ExtentUtf8(const std::string& text) {
  SIZE size{};
  Drawn([&](HDC dc) { GetTextExtentPoint32Utf8(dc, text.c_str(), static_cast<int>(text.size()), &size); });
  return size;
}

// GBK is decoded and goes the way UTF-8 goes: the same text draws and
// measures the same through either door, in every format.
TEST_F(Text, gbk_and_utf8_draw_and_measure_alike) {
  const struct {
    const char* utf8;
    UINT format;
  } cases[] = {
      {"CCTV-1 综合", DT_SINGLELINE | DT_VCENTER},
      {"中央电视台综合频道高清", DT_SINGLELINE | DT_END_ELLIPSIS},
      {"&File a&&b", DT_LEFT},
      {"two\r\nlines", DT_LEFT},
      {"word wrapped 中文 text", DT_WORDBREAK},
      {"centred", DT_SINGLELINE | DT_CENTER},
      {"right", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    const std::string gbk = Utf8ToGbk(c.utf8);
    for (int weight : {FW_NORMAL, FW_BOLD}) {
      RECT a{4, 0, 70, 20}, b = a;
      EXPECT_EQ(Drawn([&](HDC dc) { DrawTextA(dc, gbk.c_str(), -1, &a, c.format); }, weight),
                DrawnUtf8(c.utf8, b, c.format, weight));
    }
    EXPECT_EQ(Drawn([&](HDC dc) { TextOutA(dc, 3, 2, gbk.c_str(), static_cast<int>(gbk.size())); }),
              Drawn([&](HDC dc) { TextOutUtf8(dc, 3, 2, c.utf8, static_cast<int>(std::strlen(c.utf8))); }));
    SIZE a{}, b = ExtentUtf8(c.utf8);
    Drawn([&](HDC dc) { GetTextExtentPoint32A(dc, gbk.c_str(), static_cast<int>(gbk.size()), &a); });
    EXPECT_EQ(a.cx, b.cx);
    EXPECT_EQ(a.cy, b.cy);
  }
}

// Hebrew letters do not join, so a word drawn whole is its letters drawn
// one by one from the right; Arabic letters do join, so drawn whole they
// are not their isolated forms side by side.
TEST_F(Text, right_to_left_text_reads_from_the_right_and_joins) {
  const std::string alef = "א", bet = "ב";
  const int betWidth = ExtentUtf8(bet).cx;
  ASSERT_GT(betWidth, 0);
  EXPECT_EQ(DrawnUtf8(alef + bet, {0, 0, 160, 20}, DT_SINGLELINE), Drawn([&](HDC dc) {
              TextOutUtf8(dc, 0, 0, bet.c_str(), static_cast<int>(bet.size()));
              TextOutUtf8(dc, betWidth, 0, alef.c_str(), static_cast<int>(alef.size()));
            }));

  const std::string beh = "ب";
  const int behWidth = ExtentUtf8(beh).cx;
  EXPECT_NE(DrawnUtf8(beh + beh, {0, 0, 160, 20}, DT_SINGLELINE), Drawn([&](HDC dc) {
              TextOutUtf8(dc, 0, 0, beh.c_str(), static_cast<int>(beh.size()));
              TextOutUtf8(dc, behWidth, 0, beh.c_str(), static_cast<int>(beh.size()));
            }));
}

// A right-to-left line loses its logical end, which is on its left, and
// the "…" stands there; either way the line stays inside its rectangle.
TEST_F(Text, the_ellipsis_of_right_to_left_text_stands_on_its_left) {
  const std::u32string hebrew = U"חדשות ותרבות בכל שעה";
  ASSERT_GT(ExtentUtf8(Utf32ToUtf8(hebrew)).cx, 60);
  // What is shown: the longest beginning that fits with the "…" after it.
  std::u32string kept = hebrew;
  while (!kept.empty() && ExtentUtf8(Utf32ToUtf8(kept + U"…")).cx > 60) kept.pop_back();
  ASSERT_GT(kept.size(), 3u);
  const int shown = ExtentUtf8(Utf32ToUtf8(kept + U"…")).cx;
  const int keptLeft = 10 + shown - ExtentUtf8(Utf32ToUtf8(kept)).cx;

  const std::vector<COLORREF> cut =
      DrawnUtf8(Utf32ToUtf8(hebrew), {10, 0, 70, 20}, DT_SINGLELINE | DT_END_ELLIPSIS);
  const std::vector<COLORREF> keptAlone = DrawnUtf8(Utf32ToUtf8(kept), {keptLeft, 0, 160, 20}, DT_SINGLELINE);
  int inkLeftOfKept = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 160; ++x) {
      const std::size_t at = std::size_t(y) * 160 + x;
      if (x < 10 || x >= 70) EXPECT_EQ(cut[at], kWhite) << x << ',' << y;
      if (x >= keptLeft) EXPECT_EQ(cut[at], keptAlone[at]) << x << ',' << y;
      else inkLeftOfKept += cut[at] != kWhite;
    }
  EXPECT_GT(inkLeftOfKept, 0);  // the dots
  RECT measured{10, 0, 70, 20};
  const std::string text = Utf32ToUtf8(hebrew);
  Drawn([&](HDC dc) { DrawTextUtf8(dc, text.c_str(), -1, &measured, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT); });
  EXPECT_EQ(measured.right, 10 + shown);
}

// Emoji come from a colour face, whatever the text colour; broken UTF-8
// draws as the replacement character and the text after it stays.
TEST_F(Text, emoji_in_colour_and_broken_utf8_as_replacement_characters) {
  const std::vector<COLORREF> tv = DrawnUtf8("📺", {0, 0, 160, 20}, DT_SINGLELINE);
  const auto coloured = std::count_if(tv.begin(), tv.end(), [](COLORREF c) {
    return !(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c));
  });
  EXPECT_GT(coloured, 20);
  EXPECT_EQ(DrawnUtf8("a\xFF" "b\xE4\xB8", {0, 0, 160, 20}, DT_SINGLELINE),
            DrawnUtf8("a\uFFFDb\uFFFD", {0, 0, 160, 20}, DT_SINGLELINE));
  EXPECT_EQ(ExtentUtf8("a\xFF" "b").cx, ExtentUtf8("a\uFFFDb").cx);
}

}  // namespace
