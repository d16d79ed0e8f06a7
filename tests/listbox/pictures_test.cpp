// The control's pictures: decoding, grey variants, stretching, arrows.
#include "listbox/render/Pictures.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ListTest.h"

namespace {

class Pictures : public ListTest {};

TEST_F(Pictures, load_reports_the_size_and_fails_with_zeros) {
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

TEST_F(Pictures, grey_is_the_truncated_weighted_sum) {
  const struct {
    COLORREF colour;
    int grey;
  } cases[] = {
      {RGB(255, 255, 255), 255}, {RGB(0, 0, 0), 0},     {RGB(255, 0, 0), 76},  {RGB(0, 255, 0), 150},
      {RGB(0, 0, 255), 28},      {RGB(128, 128, 128), 127}, {RGB(10, 10, 10), 9},
  };
  std::vector<std::uint32_t> pixels;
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
  EXPECT_EQ(GetObjectType(blank), OBJ_BITMAP);
  DeleteObject(blank);
  DeleteObject(brush);
}

TEST_F(Pictures, arrows_draw_their_shapes_and_leave_magenta_untouched) {
  MakeList();  // decodes the arrow strip
  Canvas canvas(24, 12, RGB(0, 128, 0));
  DrawGroupArrow(canvas.dc(), 0, 0, 1);
  DrawGroupArrow(canvas.dc(), 12, 0, 2);
  for (int r = 0; r < 11; ++r)
    for (int x = 0; x < 11; ++x) {
      const bool right = x >= 3 && x <= 3 + std::min(r, 10 - r);
      const bool down = r >= 2 && r <= 7 && x >= r - 2 && x <= 12 - r;
      EXPECT_EQ(GetPixel(canvas.dc(), x, r) != RGB(0, 128, 0), right) << x << ',' << r;
      EXPECT_EQ(GetPixel(canvas.dc(), 12 + x, r) != RGB(0, 128, 0), down) << x << ',' << r;
    }
  // Blue, darker toward the bottom.
  const COLORREF top = GetPixel(canvas.dc(), 3, 1), bottom = GetPixel(canvas.dc(), 3, 9);
  EXPECT_GT(GetBValue(top), GetRValue(top));
  EXPECT_LT(GetBValue(bottom) + GetGValue(bottom), GetBValue(top) + GetGValue(top));
}

TEST_F(Pictures, stretch_averages_and_leaves_the_target_in_halftone) {
  const std::uint32_t pixels[] = {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000};
  HBITMAP picture = CreateBitmapFromPixels(2, 2, pixels);
  Canvas canvas(3, 3);
  SetBrushOrgEx(canvas.dc(), 5, 5, nullptr);
  StretchPicture(canvas.dc(), picture, 1, 1, 1, 1, 2, 2);
  EXPECT_EQ(GetPixel(canvas.dc(), 1, 1), RGB(128, 128, 128));
  EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetStretchBltMode(canvas.dc()), HALFTONE);
  POINT origin{};
  SetBrushOrgEx(canvas.dc(), 0, 0, &origin);
  EXPECT_EQ(origin.x, 0);
  DeleteObject(picture);
}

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
    EXPECT_EQ(std::string(log.lfFaceName), "宋体"_gbk);
    DeleteObject(font);
  }
}

}  // namespace
