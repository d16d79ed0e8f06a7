// BitBlt, StretchBlt in both modes and TransparentBlt, on real bitmaps.
#include "platform/gdi/Gdi.h"
#include "tests/support/GdiTest.h"

namespace {

// Each test draws on real bitmaps through Canvas from GdiTest.
class Blits : public GdiTest {};

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
// Magenta is the colour that TransparentBlt is told to skip.
constexpr COLORREF kKey = RGB(255, 0, 255);
// Maps the characters used by Paint and PixelsAre to colours; '.' is white.
const std::map<char, COLORREF> kPalette{
    {'.', RGB(255, 255, 255)}, {'r', kRed}, {'b', kBlue}, {'k', kKey}, {'g', RGB(0, 128, 0)}};

// Sets one pixel per character, row by row. A character missing from kPalette throws from at().
void Paint(Canvas& c, const std::vector<std::string>& rows) {
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x)
      SetPixel(c.dc(), static_cast<int>(x), static_cast<int>(y), kPalette.at(rows[y][x]));
}

TEST_F(Blits, bit_blt_copies_and_clips_to_both_bitmaps) {
  Canvas source(3, 2);
  Paint(source, {"rbg", "gbr"});
  Canvas target(4, 3);
  // Placed at (2, 1) in a 4 by 3 target, only two of the three source columns fit. The third
  // column is dropped.
  EXPECT_TRUE(BitBlt(target.dc(), 2, 1, 3, 2, source.dc(), 0, 0, SRCCOPY));
  EXPECT_TRUE(PixelsAre(target.dc(), 0, 0, {"....", "..rb", "..gb"}, kPalette));
  // Source pixels outside the source bitmap are not copied.
  target.Fill(RGB(255, 255, 255));
  // Starting at (1, 1), only "br" from the second source row lies inside the source, so only those
  // two pixels arrive.
  EXPECT_TRUE(BitBlt(target.dc(), 0, 0, 4, 3, source.dc(), 1, 1, SRCCOPY));
  EXPECT_TRUE(PixelsAre(target.dc(), 0, 0, {"br..", "....", "...."}, kPalette));
  // Nor are pixels that would land left of the target.
  target.Fill(RGB(255, 255, 255));
  // With x = -1 the first source column would land off the target, so columns 1 and 2 arrive at 0
  // and 1.
  EXPECT_TRUE(BitBlt(target.dc(), -1, 0, 3, 2, source.dc(), 0, 0, SRCCOPY));
  EXPECT_TRUE(PixelsAre(target.dc(), 0, 0, {"bg..", "br..", "...."}, kPalette));
  // With this raster op value, BitBlt returns false.
  EXPECT_FALSE(BitBlt(target.dc(), 0, 0, 1, 1, source.dc(), 0, 0, 0x12345678));
}

TEST_F(Blits, bit_blt_within_one_dc_reads_before_it_writes) {
  Canvas c(4, 1);
  Paint(c, {"rbg."});
  // Copying one pixel right within one DC. Had each pixel been written before the next was read,
  // red would smear to "rrrr".
  EXPECT_TRUE(BitBlt(c.dc(), 1, 0, 3, 1, c.dc(), 0, 0, SRCCOPY));
  EXPECT_TRUE(PixelsAre(c.dc(), 0, 0, {"rrbg"}, kPalette));
}

TEST_F(Blits, halftone_shrink_averages_the_covered_area) {
  Canvas source(2, 2);
  SetPixel(source.dc(), 0, 0, RGB(0, 0, 0));
  SetPixel(source.dc(), 1, 0, RGB(255, 255, 255));
  SetPixel(source.dc(), 0, 1, RGB(100, 40, 8));
  SetPixel(source.dc(), 1, 1, RGB(200, 0, 1));
  Canvas target(1, 1);
  SetStretchBltMode(target.dc(), HALFTONE);
  // Channel averages are rounded to nearest, as the comment below works out.
  EXPECT_TRUE(StretchBlt(target.dc(), 0, 0, 1, 1, source.dc(), 0, 0, 2, 2, SRCCOPY));
  // (0+255+100+200)/4 = 138.75, (0+255+40+0)/4 = 73.75, (0+255+8+1)/4 = 66
  EXPECT_EQ(GetPixel(target.dc(), 0, 0), RGB(139, 74, 66));

  // Three source pixels into two: the middle one is split between them.
  Canvas row(3, 1);
  SetPixel(row.dc(), 0, 0, RGB(0, 0, 0));
  SetPixel(row.dc(), 1, 0, RGB(90, 90, 90));
  SetPixel(row.dc(), 2, 0, RGB(180, 180, 180));
  Canvas two(2, 1);
  SetStretchBltMode(two.dc(), HALFTONE);
  // Each target pixel covers one and a half source pixels, so the middle pixel weighs half as much
  // as its neighbour.
  StretchBlt(two.dc(), 0, 0, 2, 1, row.dc(), 0, 0, 3, 1, SRCCOPY);
  EXPECT_EQ(GetPixel(two.dc(), 0, 0), RGB(30, 30, 30));     // (0*2 + 90) / 3
  EXPECT_EQ(GetPixel(two.dc(), 1, 0), RGB(150, 150, 150));  // (90 + 180*2) / 3
}

TEST_F(Blits, halftone_enlarge_keeps_flat_colours_flat) {
  Canvas source(2, 1);
  Paint(source, {"rb"});
  Canvas target(8, 3);
  SetStretchBltMode(target.dc(), HALFTONE);
  // Each source pixel covers exactly 4 by 3 target pixels, so no blend appears.
  EXPECT_TRUE(StretchBlt(target.dc(), 0, 0, 8, 3, source.dc(), 0, 0, 2, 1, SRCCOPY));
  for (int y = 0; y < 3; ++y)
    EXPECT_TRUE(PixelsAre(target.dc(), 0, y, {"rrrrbbbb"}, kPalette));
  // Where a destination pixel straddles two source pixels, it blends them.
  Canvas odd(3, 1);
  SetStretchBltMode(odd.dc(), HALFTONE);
  // The middle target pixel takes half of each: 255 / 2 = 127.5 rounds to 128.
  StretchBlt(odd.dc(), 0, 0, 3, 1, source.dc(), 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(GetPixel(odd.dc(), 0, 0), kRed);
  EXPECT_EQ(GetPixel(odd.dc(), 1, 0), RGB(128, 0, 128));
  EXPECT_EQ(GetPixel(odd.dc(), 2, 0), kBlue);
}

TEST_F(Blits, color_on_color_picks_the_nearest_source_pixel) {
  Canvas source(4, 1);
  Paint(source, {"rbgk"});
  Canvas target(2, 1);
  SetStretchBltMode(target.dc(), COLORONCOLOR);
  // Four into two keeps source pixels 1 and 3, the second of each pair.
  StretchBlt(target.dc(), 0, 0, 2, 1, source.dc(), 0, 0, 4, 1, SRCCOPY);
  EXPECT_TRUE(PixelsAre(target.dc(), 0, 0, {"bk"}, kPalette));
  Canvas wide(6, 1);
  // Source pixels 1 and 2 (b and g) are each widened to three target pixels.
  StretchBlt(wide.dc(), 0, 0, 6, 1, source.dc(), 1, 0, 2, 1, SRCCOPY);
  EXPECT_TRUE(PixelsAre(wide.dc(), 0, 0, {"bbbggg"}, kPalette));
  // A negative destination width fails.
  EXPECT_FALSE(StretchBlt(target.dc(), 0, 0, -2, 1, source.dc(), 0, 0, 4, 1, SRCCOPY));
}

TEST_F(Blits, transparent_blt_leaves_key_pixels_untouched) {
  Canvas source(3, 2);
  Paint(source, {"krk", "rkb"});
  Canvas target(3, 2, RGB(0, 128, 0));
  // Each 'k' pixel leaves the green target showing, so "krk" reads as "grg".
  EXPECT_TRUE(TransparentBlt(target.dc(), 0, 0, 3, 2, source.dc(), 0, 0, 3, 2, kKey));
  EXPECT_TRUE(PixelsAre(target.dc(), 0, 0, {"grg", "rgb"}, kPalette));
  // Stretched to twice the size, the key still shows the target through.
  Canvas big(6, 4, RGB(0, 128, 0));
  // At twice the size each source pixel becomes a 2 by 2 block, and keyed blocks stay green.
  EXPECT_TRUE(TransparentBlt(big.dc(), 0, 0, 6, 4, source.dc(), 0, 0, 3, 2, kKey));
  EXPECT_TRUE(PixelsAre(big.dc(), 0, 0, {"ggrrgg", "ggrrgg", "rrggbb", "rrggbb"}, kPalette));
}

}  // namespace
