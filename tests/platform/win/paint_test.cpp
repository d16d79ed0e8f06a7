// Painting into the surface: class brushes, children kept out of their
// parent's painting, and the non-client frame.
#include "tests/support/WinTest.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class Paint : public WinTest {};

TEST_F(Paint, begin_paint_erases_with_the_class_brush) {
  HWND top = TopLevel("top", 0, 0, 40, 30);
  RunUntilIdle();
  EXPECT_EQ(SurfacePixel(top, 0, 0), RGB(255, 255, 255));
  // Scribble, then ask for an erase of part of the window.
  HDC dc = GetDC(top);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT all{0, 0, 40, 30};
  FillRect(dc, &all, red);
  DeleteObject(red);
  ReleaseDC(top, dc);
  RECT part{10, 10, 20, 20};
  InvalidateRect(top, &part, TRUE);
  RunUntilIdle();
  EXPECT_EQ(SurfacePixel(top, 15, 15), RGB(255, 255, 255));
  EXPECT_EQ(SurfacePixel(top, 9, 15), kRed);
  EXPECT_EQ(SurfacePixel(top, 20, 15), kRed);
}

TEST_F(Paint, a_parent_never_paints_over_its_visible_children) {
  HWND top = TopLevel("top", 0, 0, 40, 30);
  HWND child = Child("child", top, 10, 5, 10, 10);
  RunUntilIdle();
  HDC childDC = GetDC(child);
  HBRUSH blue = CreateSolidBrush(kBlue);
  RECT everything{-100, -100, 100, 100};
  FillRect(childDC, &everything, blue);  // clipped to the child
  ReleaseDC(child, childDC);
  HDC topDC = GetDC(top);
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(topDC, &everything, red);
  SetPixel(topDC, 12, 7, kRed);
  ReleaseDC(top, topDC);
  DeleteObject(blue);
  DeleteObject(red);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inChild = x >= 10 && x < 20 && y >= 5 && y < 15;
      ASSERT_EQ(SurfacePixel(top, x, y), inChild ? kBlue : kRed) << x << ',' << y;
    }
  // A hidden child is painted over like the rest.
  ShowWindow(child, SW_HIDE);
  topDC = GetDC(top);
  EXPECT_EQ(SetPixel(topDC, 12, 7, kRed), kRed);
  ReleaseDC(top, topDC);
  EXPECT_EQ(SurfacePixel(top, 12, 7), kRed);
}

TEST_F(Paint, the_frame_is_drawn_by_the_window_system) {
  HWND top = TopLevel("top", 0, 0, 60, 60);
  HWND framed = Child("framed", top, 5, 5, 40, 40, kRecorderClass, WS_CHILD | WS_VISIBLE | WS_BORDER, WS_EX_CLIENTEDGE);
  RunUntilIdle();
  (void)framed;
  // From the outside in: the black border, then the sunken client edge
  // (shadow and dark shadow above and left, highlight and light below and
  // right), then the white client area.
  EXPECT_EQ(SurfacePixel(top, 5, 20), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(SurfacePixel(top, 6, 20), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(SurfacePixel(top, 7, 20), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(SurfacePixel(top, 8, 20), RGB(255, 255, 255));
  EXPECT_EQ(SurfacePixel(top, 44, 20), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(SurfacePixel(top, 43, 20), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(SurfacePixel(top, 42, 20), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(SurfacePixel(top, 20, 5), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(SurfacePixel(top, 20, 6), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(SurfacePixel(top, 20, 43), GetSysColor(COLOR_BTNHIGHLIGHT));
  // Drawing into the window's DC never reaches its frame.
  HDC dc = GetDC(framed);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT everything{-10, -10, 100, 100};
  FillRect(dc, &everything, red);
  DeleteObject(red);
  ReleaseDC(framed, dc);
  EXPECT_EQ(SurfacePixel(top, 7, 20), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(SurfacePixel(top, 8, 20), kRed);
  EXPECT_EQ(SurfacePixel(top, 41, 41), kRed);
  EXPECT_EQ(SurfacePixel(top, 42, 41), GetSysColor(COLOR_3DLIGHT));
}

TEST_F(Paint, host_hears_of_changed_pixels) {
  std::vector<RECT> changes;
  HostCallbacks callbacks;
  callbacks.surfaceChanged = [&](HWND, const RECT& r) { changes.push_back(r); };
  SetHostCallbacks(callbacks);
  HWND top = TopLevel("top", 0, 0, 40, 30);
  HWND child = Child("child", top, 10, 5, 10, 10);
  RunUntilIdle();
  changes.clear();
  RECT part{1, 1, 3, 3};
  InvalidateRect(child, &part, FALSE);
  RunUntilIdle();
  SetHostCallbacks({});
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].left, 11);
  EXPECT_EQ(changes[0].top, 6);
  EXPECT_EQ(changes[0].right, 13);
  EXPECT_EQ(changes[0].bottom, 8);
}

}  // namespace
