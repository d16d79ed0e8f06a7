/*
 * Writes pixels as PNG files. Each of the three entry points wraps its pixels (a raw buffer, a
 * bitmap or part of a DC's surface) in a Surface and hands it to WritePng. WritePng turns each
 * 0x00RRGGBB pixel into three RGB bytes and calls stb_image_write. The bitmap and DC variants hold
 * the lock while pixels are read.
 */
#include "platform/gdi/Snapshot.h"

#include <stb_image_write.h>

#include <vector>

#include "platform/gdi/detail/Objects.h"

using namespace gdi;

namespace {

// `area` is in surface (device) coordinates. An empty area returns false without creating a file.
bool WritePng(const Surface& s, RECT area, const std::string& path) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return false;
  std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int sx = area.left + x, sy = area.top + y;
      // Pixels outside the surface, or all of them when there is no buffer, keep the zeroed black.
      // For example, area.left = -2 makes the first two columns black.
      if (!s.pixels || sx < 0 || sy < 0 || sx >= s.width || sy >= s.height) continue;
      const std::uint32_t p = *s.At(sx, sy);
      std::uint8_t* out = &rgb[(std::size_t(y) * width + x) * 3];
      out[0] = (p >> 16) & 0xFF;
      out[1] = (p >> 8) & 0xFF;
      out[2] = p & 0xFF;
    }
  // Rows are packed at width * 3 bytes. The result is true only when stbi_write_png returns
  // nonzero.
  return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

}  // namespace

bool WritePixelsPng(const std::uint32_t* pixels, int width, int height, const std::string& path) {
  if (!pixels) return false;
  Surface s;
  // The pointer is cast only to fit Surface; WritePng only reads through it.
  s.pixels = const_cast<std::uint32_t*>(pixels);
  s.width = width;
  s.height = height;
  return WritePng(s, {0, 0, width, height}, path);
}

bool WriteBitmapPng(HBITMAP bitmap, const std::string& path) {
  auto lock = Lock();
  Bitmap* b = FindBitmap(bitmap);
  if (!b) return false;
  Surface s;
  s.pixels = const_cast<std::uint32_t*>(b->Read());
  s.width = b->width;
  s.height = b->height;
  return WritePng(s, {0, 0, b->width, b->height}, path);
}

bool WriteDCPng(HDC hdc, const RECT& area, const std::string& path) {
  auto lock = Lock();
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return false;
  Surface s = SurfaceOf(*dc, Access::Read);
  RECT device = area;
  // Moves the logical area by the DC origin into device coordinates before sampling.
  OffsetRect(&device, s.origin.x, s.origin.y);
  return WritePng(s, device, path);
}
