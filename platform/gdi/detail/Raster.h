// Clipped pixel writes shared by the drawing calls (device coordinates).
#pragma once

#include <algorithm>

#include "platform/gdi/detail/Objects.h"

namespace gdi {

inline void PutPixel(const Surface& s, int x, int y, std::uint32_t pixel) {
  if (s.Writable(x, y)) *s.At(x, y) = pixel;
}

// Fills [x0, x1) of row y, around any excluded rectangles on that row.
inline void FillSpan(const Surface& s, int y, int x0, int x1, std::uint32_t pixel) {
  if (y < s.clip.top || y >= s.clip.bottom) return;
  x0 = std::max(x0, static_cast<int>(s.clip.left));
  x1 = std::min(x1, static_cast<int>(s.clip.right));
  if (x0 >= x1) return;
  for (const RECT& r : s.excluded) {
    if (y < r.top || y >= r.bottom || r.right <= x0 || r.left >= x1) continue;
    FillSpan(s, y, r.right, x1, pixel);  // right of the hole, then left of it
    x1 = r.left;
    if (x0 >= x1) return;
  }
  std::fill(s.At(x0, y), s.At(x1, y), pixel);
}

inline void FillDeviceRect(const Surface& s, const RECT& r, std::uint32_t pixel) {
  for (int y = r.top; y < r.bottom; ++y) FillSpan(s, y, r.left, r.right, pixel);
}

// `over` on `under` with coverage 0..255.
inline std::uint32_t Blend(std::uint32_t under, std::uint32_t over, unsigned coverage) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned u = (under >> shift) & 0xFF, o = (over >> shift) & 0xFF;
    out |= ((o * coverage + u * (255 - coverage) + 127) / 255) << shift;
  }
  return out;
}

// Blends `pixel` over the surface with coverage 0..255.
inline void BlendPixel(const Surface& s, int x, int y, std::uint32_t pixel, unsigned coverage) {
  if (coverage == 0 || !s.Writable(x, y)) return;
  std::uint32_t* p = s.At(x, y);
  *p = coverage >= 255 ? pixel : Blend(*p, pixel, coverage);
}

}  // namespace gdi
