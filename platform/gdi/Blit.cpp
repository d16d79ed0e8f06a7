// Copying pixels between DCs: BitBlt, StretchBlt and TransparentBlt.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/detail/Objects.h"
#include "platform/gdi/detail/Raster.h"

using namespace gdi;

namespace {

// Source pixels outside the source surface read as black.
std::uint32_t Sample(const Surface& s, int x, int y) {
  if (x < s.clip.left || x >= s.clip.right || y < s.clip.top || y >= s.clip.bottom) return 0;
  return *s.At(x, y);
}

// A rectangle of source pixels copied out first, so that a blit from a DC
// onto itself reads what was there before it started writing.
struct SourceBlock {
  SourceBlock(const Surface& s, int left, int top, int width, int height)
      : width(width), pixels(std::size_t(width) * height) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        pixels[std::size_t(y) * width + x] = Sample(s, left + x, top + y);
  }
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
  int width;
  std::vector<std::uint32_t> pixels;
};

// Destination index i of n maps to source index floor((i + 0.5) * m / n).
int NearestSource(int i, int destination, int source) {
  return static_cast<int>((std::int64_t(2 * i + 1) * source) / (std::int64_t(2) * destination));
}

// For each destination index along one axis, the source indexes it covers
// and by how much. A source pixel spans `destination` units and a
// destination pixel `source` units, so every overlap is a whole number and
// the weights of one destination pixel add up to `source` exactly.
struct AxisTaps {
  AxisTaps(int destination, int source) : first(destination + 1) {
    for (int i = 0; i < destination; ++i) {
      first[i] = static_cast<int>(taps.size());
      const std::int64_t lo = std::int64_t(i) * source, hi = lo + source;
      for (std::int64_t k = lo / destination; k * destination < hi; ++k) {
        std::int64_t overlap =
            std::min(hi, (k + 1) * destination) - std::max(lo, k * destination);
        if (overlap > 0) taps.push_back({static_cast<int>(k), overlap});
      }
    }
    first[destination] = static_cast<int>(taps.size());
  }
  struct Tap {
    int index;
    std::int64_t weight;
  };
  std::vector<int> first;
  std::vector<Tap> taps;
};

// Area-averaging scale: each destination pixel is the mean of the source
// area it covers, weighted by overlap, rounded to nearest.
void Halftone(const Surface& d, int x, int y, int w, int h, const SourceBlock& src, int sw,
              int sh) {
  const AxisTaps cols(w, sw), rows(h, sh);
  const std::uint64_t total = std::uint64_t(sw) * sh;
  for (int j = 0; j < h; ++j) {
    const int dy = y + j;
    if (dy < d.clip.top || dy >= d.clip.bottom) continue;
    for (int i = 0; i < w; ++i) {
      const int dx = x + i;
      if (!d.Writable(dx, dy)) continue;
      std::uint64_t r = 0, g = 0, b = 0;
      for (int ty = rows.first[j]; ty < rows.first[j + 1]; ++ty) {
        const auto& row = rows.taps[ty];
        for (int tx = cols.first[i]; tx < cols.first[i + 1]; ++tx) {
          const auto& col = cols.taps[tx];
          const std::uint64_t weight = std::uint64_t(row.weight) * col.weight;
          const std::uint32_t p = src.At(col.index, row.index);
          r += weight * ((p >> 16) & 0xFF);
          g += weight * ((p >> 8) & 0xFF);
          b += weight * (p & 0xFF);
        }
      }
      auto mean = [&](std::uint64_t sum) { return static_cast<std::uint32_t>((sum + total / 2) / total); };
      *d.At(dx, dy) = (mean(r) << 16) | (mean(g) << 8) | mean(b);
    }
  }
}

// Nearest-pixel copy; with a key, source pixels of that value are skipped.
void Nearest(const Surface& d, int x, int y, int w, int h, const SourceBlock& src, int sw, int sh,
             const std::uint32_t* key) {
  for (int j = 0; j < h; ++j) {
    const int dy = y + j;
    if (dy < d.clip.top || dy >= d.clip.bottom) continue;
    const int sy = NearestSource(j, h, sh);
    for (int i = 0; i < w; ++i) {
      const int dx = x + i;
      if (!d.Writable(dx, dy)) continue;
      const std::uint32_t p = src.At(NearestSource(i, w, sw), sy);
      if (!key || p != *key) *d.At(dx, dy) = p;
    }
  }
}

// Blits larger than any bitmap can be are refused before anything is
// allocated for them.
constexpr int kMaxSide = 16384;
bool SaneSize(int w, int h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide; }

struct BlitSides {
  Surface destination;
  Surface source;
};

bool Resolve(HDC dst, HDC src, BlitSides& sides) {
  DeviceContext* d = FindDC(dst);
  DeviceContext* s = FindDC(src);
  if (!d || !s) return false;
  // The destination first: writing may give it a buffer of its own, and
  // a DC that is its own source must then read that buffer.
  sides.destination = SurfaceOf(*d);
  sides.source = SurfaceOf(*s, Access::Read);
  return true;
}

}  // namespace

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
            DWORD rop) {
  auto lock = Lock();
  if (!SaneSize(width, height)) return FALSE;
  if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY) {
    DeviceContext* d = FindDC(dst);
    if (!d) return FALSE;
    std::uint32_t pixel = rop == BLACKNESS ? 0 : rop == WHITENESS ? 0xFFFFFF : 0;
    if (rop == PATCOPY) {
      Brush* brush = FindBrush(d->brush);
      if (!brush || brush->hollow) return TRUE;
      pixel = ToPixel(brush->color);
    }
    Surface s = SurfaceOf(*d);
    const RECT area{x + s.origin.x, y + s.origin.y, x + s.origin.x + width, y + s.origin.y + height};
    FillDeviceRect(s, area, pixel);
    NoteDrawn(*d, s, area);
    return TRUE;
  }
  if (rop != SRCCOPY) return FALSE;
  BlitSides sides;
  if (!Resolve(dst, src, sides)) return FALSE;
  const Surface& d = sides.destination;
  // Pixels whose source lies outside the source surface are not copied.
  const RECT sourceClip = sides.source.clip;
  if (d.pixels != sides.source.pixels && d.excluded.empty()) {
    // Separate pixels and a plain clip, as when a row is drawn off screen
    // and shown: whole spans of each row are copied.
    const int dx0 = x + d.origin.x, sx0 = srcX + sides.source.origin.x;
    const int first = std::max({0, d.clip.left - dx0, sourceClip.left - sx0});
    const int last = std::min({width, d.clip.right - dx0, sourceClip.right - sx0});
    for (int j = 0; j < height && first < last; ++j) {
      const int dy = y + d.origin.y + j, sy = srcY + sides.source.origin.y + j;
      if (dy < d.clip.top || dy >= d.clip.bottom || sy < sourceClip.top || sy >= sourceClip.bottom) continue;
      const std::uint32_t* from = sides.source.At(sx0 + first, sy);
      std::copy(from, from + (last - first), d.At(dx0 + first, dy));
    }
    NoteDrawn(*FindDC(dst), d, {dx0, y + d.origin.y, dx0 + width, y + d.origin.y + height});
    return TRUE;
  }
  const SourceBlock block(sides.source, srcX + sides.source.origin.x, srcY + sides.source.origin.y,
                          width, height);
  for (int j = 0; j < height; ++j) {
    const int dy = y + d.origin.y + j, sy = srcY + sides.source.origin.y + j;
    if (dy < d.clip.top || dy >= d.clip.bottom || sy < sourceClip.top || sy >= sourceClip.bottom)
      continue;
    for (int i = 0; i < width; ++i) {
      const int dx = x + d.origin.x + i, sx = srcX + sides.source.origin.x + i;
      if (!d.Writable(dx, dy) || sx < sourceClip.left || sx >= sourceClip.right) continue;
      *d.At(dx, dy) = block.At(i, j);
    }
  }
  NoteDrawn(*FindDC(dst), d, {x + d.origin.x, y + d.origin.y, x + d.origin.x + width, y + d.origin.y + height});
  return TRUE;
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                int srcWidth, int srcHeight, DWORD rop) {
  if (width == srcWidth && height == srcHeight)
    return BitBlt(dst, x, y, width, height, src, srcX, srcY, rop);
  auto lock = Lock();
  if (rop != SRCCOPY || !SaneSize(width, height) || !SaneSize(srcWidth, srcHeight)) return FALSE;
  BlitSides sides;
  if (!Resolve(dst, src, sides)) return FALSE;
  const SourceBlock block(sides.source, srcX + sides.source.origin.x, srcY + sides.source.origin.y,
                          srcWidth, srcHeight);
  const Surface& d = sides.destination;
  if (FindDC(dst)->stretchMode == HALFTONE)
    Halftone(d, x + d.origin.x, y + d.origin.y, width, height, block, srcWidth, srcHeight);
  else
    Nearest(d, x + d.origin.x, y + d.origin.y, width, height, block, srcWidth, srcHeight, nullptr);
  NoteDrawn(*FindDC(dst), d, {x + d.origin.x, y + d.origin.y, x + d.origin.x + width, y + d.origin.y + height});
  return TRUE;
}

BOOL TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                    int srcWidth, int srcHeight, UINT transparent) {
  auto lock = Lock();
  if (!SaneSize(width, height) || !SaneSize(srcWidth, srcHeight)) return FALSE;
  BlitSides sides;
  if (!Resolve(dst, src, sides)) return FALSE;
  const SourceBlock block(sides.source, srcX + sides.source.origin.x, srcY + sides.source.origin.y,
                          srcWidth, srcHeight);
  const Surface& d = sides.destination;
  const std::uint32_t key = ToPixel(transparent & 0xFFFFFF);
  Nearest(d, x + d.origin.x, y + d.origin.y, width, height, block, srcWidth, srcHeight, &key);
  NoteDrawn(*FindDC(dst), d, {x + d.origin.x, y + d.origin.y, x + d.origin.x + width, y + d.origin.y + height});
  return TRUE;
}
