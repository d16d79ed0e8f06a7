#include "listbox/render/Pictures.h"

#include <vector>

#include "listbox/core/ListRegistry.h"
#include "platform/picture/Picture.h"
#include "platform/win/WinUser.h"

HBITMAP LoadPictureFromBytes(std::span<const std::uint8_t> bytes, int* width, int* height) {
  // Sizes come in pixels straight from the decoder: at 96 DPI they equal
  // what a HIMETRIC round trip would give.
  return LoadBitmapFromMemory(bytes, width, height);
}

HBITMAP MakeGreyBitmap(HBITMAP bitmap) {
  // 1
  BITMAP bm{};
  GetObjectA(bitmap, sizeof bm, &bm);
  // 2-3: a new bitmap of the source's size, compatible with the screen.
  HDC screen = GetDC(nullptr);
  HBITMAP grey = CreateCompatibleBitmap(screen, bm.bmWidth, bm.bmHeight);
  ReleaseDC(nullptr, screen);
  if (bm.bmWidth <= 0 || bm.bmHeight <= 0) return grey;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(bm.bmWidth) * bm.bmHeight);
  if (!GetBitmapPixels(bitmap, pixels.data(), pixels.size())) return grey;
  // 4: the per-pixel rule, in double precision, truncated.
  for (std::uint32_t& p : pixels) {
    const double r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    const auto v = static_cast<std::uint32_t>((r * 0.3 + g * 0.59) + b * 0.11);
    p = (v << 16) | (v << 8) | v;
  }
  // 5: the result replaces the blank bitmap.
  DeleteObject(grey);
  return CreateBitmapFromPixels(bm.bmWidth, bm.bmHeight, pixels.data());
}

void StretchPicture(HDC target, HBITMAP picture, int x, int y, int width, int height, int sourceWidth,
                    int sourceHeight) {
  HDC memory = CreateCompatibleDC(target);
  HGDIOBJ old = SelectObject(memory, picture);
  SetStretchBltMode(target, HALFTONE);
  SetBrushOrgEx(target, 0, 0, nullptr);
  StretchBlt(target, x, y, width, height, memory, 0, 0, sourceWidth, sourceHeight, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

void DrawGroupArrow(HDC target, int x, int y, int cell) {
  HDC memory = CreateCompatibleDC(target);
  HGDIOBJ old = SelectObject(memory, ArrowStrip());
  TransparentBlt(target, x, y, 11, 11, memory, 0, (cell - 1) * 11, 11, 11, RGB(255, 0, 255));
  SelectObject(memory, old);
  DeleteDC(memory);
}
