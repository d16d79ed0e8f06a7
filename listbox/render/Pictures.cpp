#include "listbox/render/Pictures.h"

#include <vector>

#include "listbox/core/ListRegistry.h"
#include "platform/gdi/DcGuards.h"
#include "platform/picture/Picture.h"
#include "platform/win/WinUser.h"

HBITMAP LoadPictureFromBytes(std::span<const std::uint8_t> bytes, int* width, int* height) {
  // Sizes come in pixels straight from the decoder: at 96 DPI they equal
  // what a HIMETRIC round trip would give.
  return LoadBitmapFromMemory(bytes, width, height);
}

HBITMAP MakeGreyBitmap(HBITMAP bitmap) {
  BITMAP bm{};
  GetObjectA(bitmap, sizeof bm, &bm);
  // A blank bitmap of the source's size, compatible with the screen, is
  // the answer when the pixels cannot be read.
  HDC screen = GetDC(nullptr);
  HBITMAP grey = CreateCompatibleBitmap(screen, bm.bmWidth, bm.bmHeight);
  ReleaseDC(nullptr, screen);
  if (bm.bmWidth <= 0 || bm.bmHeight <= 0) return grey;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(bm.bmWidth) * bm.bmHeight);
  if (!GetBitmapPixels(bitmap, pixels.data(), pixels.size())) return grey;
  // In double precision, truncated.
  for (std::uint32_t& p : pixels) {
    const double r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    const auto v = static_cast<std::uint32_t>((r * 0.3 + g * 0.59) + b * 0.11);
    p = (v << 16) | (v << 8) | v;
  }
  DeleteObject(grey);
  return CreateBitmapFromPixels(bm.bmWidth, bm.bmHeight, pixels.data());
}

void StretchPicture(HDC target, HBITMAP picture, int x, int y, int width, int height, int sourceWidth,
                    int sourceHeight) {
  const MemoryDC memory(target, picture);
  SetStretchBltMode(target, HALFTONE);
  SetBrushOrgEx(target, 0, 0, nullptr);
  StretchBlt(target, x, y, width, height, memory, 0, 0, sourceWidth, sourceHeight, SRCCOPY);
}

void DrawGroupArrow(HDC target, int x, int y, int cell) {
  const MemoryDC memory(target, ArrowStrip());
  TransparentBlt(target, x, y, 11, 11, memory, 0, (cell - 1) * 11, 11, 11, RGB(255, 0, 255));
}
