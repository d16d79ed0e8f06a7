// The control's pictures: decoding, grey variants, stretching, arrows.
#include "listbox/render/Pictures.h"
#include "listbox/render/ServiceIcons.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ListTest.h"

namespace {

class Pictures : public ListTest {};

TEST_F(Pictures, load_reports_the_size_and_fails_with_zeros) {
  // Both start at -1 so each check shows the loader wrote them; the zeros expected after the empty
  // input show that a failed load overwrites the 32 and 16 left by the previous call.
  int width = -1, height = -1;
  HBITMAP avatar = LoadPictureFromBytes(resources::DefaultAvatar(), &width, &height);
  ASSERT_NE(avatar, nullptr);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 40);
  DeleteObject(avatar);
  const Image image{32, 16, std::vector<std::uint32_t>(32 * 16, 0x123456)};
  HBITMAP bmp = LoadPictureFromBytes(test_images::Bmp(image, 24), &width, &height);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 16);
  DeleteObject(bmp);
  EXPECT_EQ(LoadPictureFromBytes({}, &width, &height), nullptr);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
}

// Pure red, green and blue each pin down one channel's share; greys of 128 and 10 coming out as
// 127 and 9 show the result is cut down, not rounded.
TEST_F(Pictures, grey_is_the_truncated_weighted_sum) {
  const struct {
    COLORREF colour;
    int grey;
  } cases[] = {
      {RGB(255, 255, 255), 255}, {RGB(0, 0, 0), 0},     {RGB(255, 0, 0), 76},  {RGB(0, 255, 0), 150},
      {RGB(0, 0, 255), 28},      {RGB(128, 128, 128), 127}, {RGB(10, 10, 10), 9},
  };
  std::vector<std::uint32_t> pixels;
  // COLORREF keeps red in its low byte, but the pixel words passed to CreateBitmapFromPixels hold
  // red in bits 16 to 23 and blue in bits 0 to 7, so each case is repacked.
  for (const auto& c : cases) pixels.push_back((GetRValue(c.colour) << 16) | (GetGValue(c.colour) << 8) | GetBValue(c.colour));
  HBITMAP source = CreateBitmapFromPixels(static_cast<int>(pixels.size()), 1, pixels.data());
  HBITMAP grey = MakeGreyBitmap(source);
  std::vector<std::uint32_t> out(pixels.size());
  ASSERT_TRUE(GetBitmapPixels(grey, out.data(), out.size()));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto g = static_cast<std::uint32_t>(cases[i].grey);
    EXPECT_EQ(out[i], (g << 16) | (g << 8) | g) << i;
  }
  // The source is left as it was.
  std::vector<std::uint32_t> again(pixels.size());
  GetBitmapPixels(source, again.data(), again.size());
  EXPECT_EQ(again, pixels);
  DeleteObject(source);
  DeleteObject(grey);
  // Not a bitmap: a 0 x 0 size, and what CreateCompatibleBitmap gives for it.
  HBRUSH brush = CreateSolidBrush(0);
  HBITMAP blank = MakeGreyBitmap(reinterpret_cast<HBITMAP>(brush));
  // The result is still a bitmap object rather than null, which the test deletes like any other.
  EXPECT_EQ(GetObjectType(blank), OBJ_BITMAP);
  DeleteObject(blank);
  DeleteObject(brush);
}

TEST_F(Pictures, arrows_draw_their_shapes_and_leave_magenta_untouched) {
  MakeList();  // decodes the arrow strip
  // Two 12 x 12 cells on a green fill: direction 1 goes in the left cell, and direction 2 in the
  // right cell from x 12.
  Canvas canvas(24, 12, RGB(0, 128, 0));
  DrawGroupArrow(canvas.dc(), 0, 0, 1);
  DrawGroupArrow(canvas.dc(), 12, 0, 2);
  for (int r = 0; r < 11; ++r)
    for (int x = 0; x < 11; ++x) {
      // The right arrow widens by one column a row to x 3..8 at row 5, then narrows back to x 3
      // alone at row 10; the down arrow spans x 0..10 at row 2 and loses a pixel from each side a
      // row, down to x 5 alone at row 7.
      const bool right = x >= 3 && x <= 3 + std::min(r, 10 - r);
      const bool down = r >= 2 && r <= 7 && x >= r - 2 && x <= 12 - r;
      // Any pixel that differs from the green fill counts as drawn, so every part of the strip
      // outside the shape, which the test name calls magenta, has to leave the fill as it was.
      EXPECT_EQ(GetPixel(canvas.dc(), x, r) != RGB(0, 128, 0), right) << x << ',' << r;
      EXPECT_EQ(GetPixel(canvas.dc(), 12 + x, r) != RGB(0, 128, 0), down) << x << ',' << r;
    }
  // Blue, darker toward the bottom.
  const COLORREF top = GetPixel(canvas.dc(), 3, 1), bottom = GetPixel(canvas.dc(), 3, 9);
  // Column 3 lies inside the right arrow on every row, so both samples are arrow pixels.
  EXPECT_GT(GetBValue(top), GetRValue(top));
  EXPECT_LT(GetBValue(bottom) + GetGValue(bottom), GetBValue(top) + GetGValue(top));
}

TEST_F(Pictures, stretch_averages_and_leaves_the_target_in_halftone) {
  // A black and white checkerboard whose four pixels average to 127.5; the check below expects
  // 128.
  const std::uint32_t pixels[] = {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000};
  HBITMAP picture = CreateBitmapFromPixels(2, 2, pixels);
  Canvas canvas(3, 3);
  // The brush origin is moved off zero first, so the read at the end can tell whether
  // StretchPicture reset it.
  SetBrushOrgEx(canvas.dc(), 5, 5, nullptr);
  StretchPicture(canvas.dc(), picture, 1, 1, 1, 1, 2, 2);
  EXPECT_EQ(GetPixel(canvas.dc(), 1, 1), RGB(128, 128, 128));
  EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetStretchBltMode(canvas.dc()), HALFTONE);
  POINT origin{};
  // SetBrushOrgEx hands back the previous origin, so x 0 here means StretchPicture set it to 0
  // after the 5 set above.
  SetBrushOrgEx(canvas.dc(), 0, 0, &origin);
  EXPECT_EQ(origin.x, 0);
  DeleteObject(picture);
}

// A 32 x 32 picture of the key but for one 2 x 2 block in its top left
// corner, halved: that block makes the icon's top left pixel, and every
// other pixel is the key.
TEST_F(Pictures, service_icons_scale_over_their_opaque_pixels_only) {
  constexpr std::uint32_t kMagenta = 0xFF00FF, kWhite = 0xFFFFFF;
  const struct {
    const char* name;
    std::uint32_t key;
    // The block in row order is top left, top right, then the two pixels below; they are stored at
    // indices 0, 1, 32 and 33 of the 32-wide picture.
    std::uint32_t block[4];
    // The rounded mean of the block's non-key pixels when at least two are opaque, otherwise the
    // key. For example, 0x30, 0x60 and 0x90 give (48 + 96 + 144) / 3 = 0x60, and 0xFF with 0x80
    // gives 191.5, which rounds to 0xC0.
    std::uint32_t pixel;
  } cases[] = {
      // (0 + 255 + 100 + 200) / 4 = 138.75
      {"no key: the mean of four", kMagenta, {0x000000, 0xFFFFFF, 0x646464, 0xC8C8C8}, 0x8B8B8B},
      {"one key pixel: the mean of three", kMagenta, {0x300000, 0x600000, 0x900000, kMagenta}, 0x600000},
      {"half opaque: the mean of two", kMagenta, {0x0000FF, kMagenta, 0x000080, kMagenta}, 0x0000C0},
      {"less than half opaque: the key", kMagenta, {0x00FF00, kMagenta, kMagenta, kMagenta}, kMagenta},
      {"all key", kMagenta, {kMagenta, kMagenta, kMagenta, kMagenta}, kMagenta},
      // (254 + 255) / 2 and (255 + 254) / 2 both round to 255.
      {"a mean landing on the key steps off it", kMagenta, {0xFE00FF, 0xFF00FE, kMagenta, kMagenta}, 0xFF00FE},
      {"another key", kWhite, {0xFF0000, kWhite, kWhite, 0x0000FF}, 0x800080},
      {"magenta is ink under another key", kWhite, {kMagenta, kMagenta, 0x000000, kWhite}, 0xAA00AA},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint32_t> pixels(32 * 32, c.key);
    pixels[0] = c.block[0];
    pixels[1] = c.block[1];
    pixels[32] = c.block[2];
    pixels[33] = c.block[3];
    HBITMAP picture = CreateBitmapFromPixels(32, 32, pixels.data());
    const COLORREF key = RGB((c.key >> 16) & 0xFF, (c.key >> 8) & 0xFF, c.key & 0xFF);
    HBITMAP icon = ScaleServiceIcon(picture, 32, 32, key);
    ASSERT_NE(icon, nullptr);
    std::vector<std::uint32_t> scaled(16 * 16);
    ASSERT_TRUE(GetBitmapPixels(icon, scaled.data(), scaled.size()));
    EXPECT_EQ(scaled[0], c.pixel);
    EXPECT_EQ(std::count(scaled.begin() + 1, scaled.end(), c.key), 16 * 16 - 1);
    DeleteObject(icon);
    DeleteObject(picture);
  }
  // Pixels that cannot be read give no icon.
  EXPECT_EQ(ScaleServiceIcon(nullptr, 32, 32, RGB(255, 0, 255)), nullptr);
}

// Bold asks for weight 600, not FW_BOLD's 700. The seventh argument, true, is the one that comes
// back as lfUnderline 1.
TEST(MakeFont, asks_for_the_weight_of_bold_or_normal) {
  for (bool bold : {true, false}) {
    HFONT font = MakeFont(12, 0, 0, 0, bold, false, true, false, "宋体"_gbk);
    LOGFONTA log{};
    ASSERT_EQ(GetObjectA(font, sizeof log, &log), static_cast<int>(sizeof log));
    EXPECT_EQ(log.lfWeight, bold ? 600 : 400);
    EXPECT_EQ(log.lfHeight, 12);
    EXPECT_EQ(log.lfUnderline, 1);
    EXPECT_EQ(log.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(log.lfPitchAndFamily, FF_MODERN | DEFAULT_PITCH);
    // The face name goes in as GBK bytes and comes back through the ANSI GetObjectA, so the
    // comparison is byte for byte.
    EXPECT_EQ(std::string(log.lfFaceName), "宋体"_gbk);
    DeleteObject(font);
  }
}

}  // namespace
