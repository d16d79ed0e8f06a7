// Rectangles, rounded rectangles and pixels, read back pixel by pixel.
#include "platform/gdi/Gdi.h"
#include "tests/support/GdiTest.h"

namespace {

constexpr COLORREF kBack = RGB(255, 255, 255);
constexpr COLORREF kPen = RGB(253, 200, 38);
constexpr COLORREF kBrush = RGB(255, 231, 169);
// Maps each character of a PixelsAre pattern row to a colour: '.' background, 'o' pen outline, '#'
// brush fill.
const std::map<char, COLORREF> kPalette{{'.', kBack}, {'o', kPen}, {'#', kBrush}};

class Shapes : public GdiTest {
 protected:
  // RoundRect with a pen and brush of the control's selected-row colours.
  void Round(HDC dc, RECT r, int ew, int eh, bool pen = true, bool brush = true) {
    HPEN p = CreatePen(PS_SOLID, 1, kPen);
    HBRUSH b = CreateSolidBrush(kBrush);
    // Selecting the stock NULL_PEN or NULL_BRUSH lets a test switch off the outline or the fill,
    // while the created pen and brush are still made and deleted either way.
    HGDIOBJ oldPen = SelectObject(dc, pen ? static_cast<HGDIOBJ>(p) : GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(b) : GetStockObject(NULL_BRUSH));
    EXPECT_TRUE(RoundRect(dc, r.left, r.top, r.right, r.bottom, ew, eh));
    // The previous objects go back into the DC before DeleteObject, so the pen and brush are no
    // longer selected when they are deleted.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(p);
    DeleteObject(b);
  }
};

TEST_F(Shapes, round_rect_5x5_cuts_one_pixel_from_each_corner) {
  Canvas canvas(12, 8);
  // Right and bottom are exclusive, so {1, 1, 11, 7} covers columns 1 to 10 and rows 1 to 6; a 5x5
  // ellipse cuts only each corner pixel, so rows 1 and 6 run from column 2 to 9.
  Round(canvas.dc(), {1, 1, 11, 7}, 5, 5);
  EXPECT_TRUE(PixelsAre(canvas.dc(), 0, 0,
                        {
                            "............",
                            "..oooooooo..",
                            ".o########o.",
                            ".o########o.",
                            ".o########o.",
                            ".o########o.",
                            "..oooooooo..",
                            "............",
                        },
                        kPalette));
}

TEST_F(Shapes, round_rect_without_ellipse_is_a_rectangle_and_null_objects_draw_nothing) {
  Canvas canvas(6, 5);
  // An ellipse of 0x0 gives square corners, so the pen draws the whole 6x5 border.
  Round(canvas.dc(), {0, 0, 6, 5}, 0, 0);
  EXPECT_TRUE(PixelsAre(canvas.dc(), 0, 0, {"oooooo", "o####o", "o####o", "o####o", "oooooo"}, kPalette));
  canvas.Fill(kBack);
  // With no pen, the fill covers only the interior and the border pixels keep the background.
  Round(canvas.dc(), {0, 0, 6, 5}, 5, 5, /*pen=*/false, /*brush=*/true);
  EXPECT_TRUE(PixelsAre(canvas.dc(), 0, 0, {"......", ".####.", ".####.", ".####.", "......"}, kPalette));
  canvas.Fill(kBack);
  // With no brush, only the outline is drawn and the interior keeps the background.
  Round(canvas.dc(), {0, 0, 6, 5}, 5, 5, /*pen=*/true, /*brush=*/false);
  EXPECT_TRUE(PixelsAre(canvas.dc(), 0, 0, {".oooo.", "o....o", "o....o", "o....o", ".oooo."}, kPalette));
}

// Larger corners: the outline is one connected line, mirrored in both
// axes, and the fill stays inside it.
TEST_F(Shapes, round_rect_corners_are_symmetric_and_closed) {
  // The sizes reach 30, which equals the width and exceeds the height of 20.
  for (int ellipse : {2, 3, 4, 7, 10, 16, 30}) {
    SCOPED_TRACE(ellipse);
    Canvas canvas(30, 20);
    Round(canvas.dc(), {0, 0, 30, 20}, ellipse, ellipse);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) {
        const COLORREF c = GetPixel(canvas.dc(), x, y);
        // On a 30x20 canvas, 29 - x and 19 - y mirror a pixel; for example, column 0 is compared
        // with column 29.
        ASSERT_EQ(c, GetPixel(canvas.dc(), 29 - x, y)) << x << ',' << y;
        ASSERT_EQ(c, GetPixel(canvas.dc(), x, 19 - y)) << x << ',' << y;
      }
    // Walking in from the left on every row meets outline before fill.
    for (int y = 0; y < 20; ++y) {
      int x = 0;
      while (x < 30 && GetPixel(canvas.dc(), x, y) == kBack) ++x;
      ASSERT_LT(x, 30) << "row " << y << " is empty";
      // The first pixel that is not background must be pen, so the fill never reaches past the
      // outline on any row.
      ASSERT_EQ(GetPixel(canvas.dc(), x, y), kPen) << "row " << y;
    }
    // The middle of the edges is straight.
    EXPECT_EQ(GetPixel(canvas.dc(), 15, 0), kPen);
    EXPECT_EQ(GetPixel(canvas.dc(), 0, 10), kPen);
    // (15, 10) is the centre, which lies inside the fill for every ellipse size.
    EXPECT_EQ(GetPixel(canvas.dc(), 15, 10), kBrush);
  }
}

TEST_F(Shapes, frame_rect_and_fill_rect_stay_inside_rect_and_bitmap) {
  Canvas canvas(7, 6);
  HBRUSH pen = CreateSolidBrush(kPen);
  HBRUSH brush = CreateSolidBrush(kBrush);
  RECT inner{1, 1, 5, 4};
  FillRect(canvas.dc(), &inner, brush);
  // FrameRect paints a 1-pixel border inside the rectangle over the fill, leaving only columns 2
  // to 3 of row 2 filled.
  FrameRect(canvas.dc(), &inner, pen);
  // Clipping leaves columns 5 to 6 and rows 4 to 5 of the 7x6 bitmap.
  RECT overhang{5, 4, 100, 100};  // clipped to the bitmap
  FillRect(canvas.dc(), &overhang, brush);
  // Left equals right, so the width is zero.
  RECT empty{3, 3, 3, 5};  // nothing to frame
  FrameRect(canvas.dc(), &empty, pen);
  EXPECT_TRUE(PixelsAre(canvas.dc(), 0, 0,
                        {
                            ".......",
                            ".oooo..",
                            ".o##o..",
                            ".oooo..",
                            ".....##",
                            ".....##",
                        },
                        kPalette));
  DeleteObject(pen);
  DeleteObject(brush);
}

TEST_F(Shapes, pixels_outside_the_bitmap_are_invalid) {
  Canvas canvas(4, 3);
  // (3, 2) is the last pixel of the 4x3 canvas, and SetPixel returns the colour it set.
  EXPECT_EQ(SetPixel(canvas.dc(), 3, 2, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(canvas.dc(), 3, 2), RGB(1, 2, 3));
  // Each point lies one step past a different edge.
  for (POINT p : {POINT{4, 0}, POINT{0, 3}, POINT{-1, 0}, POINT{0, -1}}) {
    EXPECT_EQ(GetPixel(canvas.dc(), p.x, p.y), CLR_INVALID);
    EXPECT_EQ(SetPixel(canvas.dc(), p.x, p.y, 0), CLR_INVALID);
  }
}

}  // namespace
