#include "listbox/render/ServiceIcons.h"

#include <algorithm>

#include "platform/gdi/DcGuards.h"

void LayoutServiceIcons(std::int32_t listIconCount, std::int32_t itemIconCount,
                        const std::vector<std::int32_t>& itemIcons, const RECT& row, std::vector<RECT>& rectangles,
                        std::vector<std::int32_t>& numbers) {
  if (itemIconCount == 0 || static_cast<std::int32_t>(itemIcons.size()) < itemIconCount) return;
  const LONG top = (row.bottom - row.top) - 19;
  RECT current{50, top, 50 + kServiceIconSide, top + kServiceIconSide};
  for (std::int32_t i = 1; i <= itemIconCount; ++i) {
    const std::int32_t n = itemIcons[i - 1];
    if (n < 1 || n > listIconCount) continue;
    rectangles.push_back(current);
    numbers.push_back(n);
    current.left = current.right + 2;
    current.right = current.left + kServiceIconSide;
  }
}

void DrawServiceIcon(HDC target, HBITMAP strip, int x, int y, std::int32_t number, COLORREF transparent) {
  const MemoryDC memory(target, strip);
  TransparentBlt(target, x, y, kServiceIconSide, kServiceIconSide, memory, (number - 1) * kServiceIconSide, 0,
                 kServiceIconSide, kServiceIconSide, transparent);
}

namespace {

// How much of source pixel `index` one destination pixel covers, along
// one axis. A source pixel spans `destination` units and a destination
// pixel `source` units, so every overlap is a whole number and the
// weights of one destination pixel add up to `source`.
struct Tap {
  int index;
  std::int64_t weight;
};

std::vector<Tap> TapsOf(int i, int destination, int source) {
  std::vector<Tap> taps;
  const std::int64_t lo = std::int64_t(i) * source, hi = lo + source;
  for (std::int64_t k = lo / destination; k * destination < hi; ++k) {
    const std::int64_t overlap = std::min(hi, (k + 1) * destination) - std::max(lo, k * destination);
    if (overlap > 0) taps.push_back({static_cast<int>(k), overlap});
  }
  return taps;
}

std::uint32_t PixelOf(COLORREF colour) {
  return (std::uint32_t(GetRValue(colour)) << 16) | (std::uint32_t(GetGValue(colour)) << 8) | GetBValue(colour);
}

// The opaque part of the area one destination pixel covers: its colour
// sums and their total weight.
struct OpaqueArea {
  std::uint64_t r = 0, g = 0, b = 0, weight = 0;

  void Add(std::uint32_t pixel, std::uint64_t w) {
    r += w * ((pixel >> 16) & 0xFF);
    g += w * ((pixel >> 8) & 0xFF);
    b += w * (pixel & 0xFF);
    weight += w;
  }

  // The mean colour, rounded to nearest. A mean that happens to land on
  // the key would vanish when drawn, so it steps one off.
  std::uint32_t Mean(std::uint32_t key) const {
    auto mean = [&](std::uint64_t sum) { return static_cast<std::uint32_t>((sum + weight / 2) / weight); };
    const std::uint32_t pixel = (mean(r) << 16) | (mean(g) << 8) | mean(b);
    return pixel == key ? pixel ^ 1 : pixel;
  }
};

// One icon pixel from the taps of its row and column; less than half of
// its area opaque, it is the key.
std::uint32_t IconPixel(const std::vector<std::uint32_t>& source, int width, const std::vector<Tap>& rows,
                        const std::vector<Tap>& columns, std::uint32_t key) {
  OpaqueArea opaque;
  std::uint64_t area = 0;
  for (const Tap& row : rows)
    for (const Tap& column : columns) {
      const std::uint64_t weight = std::uint64_t(row.weight) * column.weight;
      const std::uint32_t pixel = source[std::size_t(row.index) * width + column.index];
      if (pixel != key) opaque.Add(pixel, weight);
      area += weight;
    }
  return 2 * opaque.weight < area ? key : opaque.Mean(key);
}

}  // namespace

HBITMAP ScaleServiceIcon(HBITMAP picture, int width, int height, COLORREF transparent) {
  if (width <= 0 || height <= 0) return nullptr;
  std::vector<std::uint32_t> source(static_cast<std::size_t>(width) * height);
  if (!GetBitmapPixels(picture, source.data(), source.size())) return nullptr;
  constexpr int side = kServiceIconSide;
  std::vector<std::vector<Tap>> columns, rows;
  for (int i = 0; i < side; ++i) {
    columns.push_back(TapsOf(i, side, width));
    rows.push_back(TapsOf(i, side, height));
  }
  const std::uint32_t key = PixelOf(transparent);
  std::vector<std::uint32_t> icon;
  icon.reserve(side * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) icon.push_back(IconPixel(source, width, rows[y], columns[x], key));
  return CreateBitmapFromPixels(side, side, icon.data());
}
