// Shared test helpers for drawing: a fixture that fails a test which
// leaks GDI objects, a canvas to draw on, and pixel-art comparison.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/win/WinUser.h"

// Every test ends with as many live GDI objects of each kind as it began.
class GdiTest : public ::testing::Test {
 protected:
  void SetUp() override { before_ = GetGdiLiveCounts(); }
  // Counts from now on: objects made so far are meant to outlive the test.
  void CountFromHere() { before_ = GetGdiLiveCounts(); }
  void TearDown() override {
    GdiLiveCounts after = GetGdiLiveCounts();
    EXPECT_EQ(after.dcs, before_.dcs) << "DCs leaked";
    EXPECT_EQ(after.bitmaps, before_.bitmaps) << "bitmaps leaked";
    EXPECT_EQ(after.brushes, before_.brushes) << "brushes leaked";
    EXPECT_EQ(after.pens, before_.pens) << "pens leaked";
    EXPECT_EQ(after.fonts, before_.fonts) << "fonts leaked";
  }

 private:
  GdiLiveCounts before_{};
};

// A memory DC with a bitmap of its own, filled with one colour.
class Canvas {
 public:
  Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) : width_(width), height_(height) {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bitmap_);
    Fill(fill);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  int width() const { return width_; }
  int height() const { return height_; }

  void Fill(COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    RECT all{0, 0, width_, height_};
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }

  // The bounding box of pixels that differ from `background`; empty when
  // there are none.
  RECT Ink(COLORREF background = RGB(255, 255, 255)) const {
    RECT box{width_, height_, 0, 0};
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (GetPixel(dc_, x, y) != background) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box.right > box.left ? box : RECT{0, 0, 0, 0};
  }

 private:
  int width_;
  int height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// Compares a region of a DC with a picture drawn in characters, one
// string per row, each character standing for a colour of `palette`.
inline ::testing::AssertionResult PixelsAre(HDC dc, int left, int top,
                                            const std::vector<std::string>& rows,
                                            const std::map<char, COLORREF>& palette) {
  std::string actual, expected;
  bool same = true;
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      COLORREF c = GetPixel(dc, left + static_cast<int>(x), top + static_cast<int>(y));
      char seen = '?';
      for (const auto& [key, value] : palette)
        if (value == c) seen = key;
      actual += seen;
      same = same && seen == rows[y][x];
    }
    actual += '\n';
    expected += rows[y] + '\n';
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected\n" << expected << "actual\n" << actual;
}
