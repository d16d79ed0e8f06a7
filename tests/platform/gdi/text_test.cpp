// Fonts and text: 12-pixel Song text drawn into real bitmaps.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/detail/FontCache.h"
#include "platform/text/Gbk.h"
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

}  // namespace
