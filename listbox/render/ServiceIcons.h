// Service icons: small pictures in one strip per list, shown on the
// hovered item's large row, laid out the same way for painting and for
// finding the icon under the mouse.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/Gdi.h"

// The side of an icon's cell in the strip and in a row.
constexpr int kServiceIconSide = 16;

// Where an item's icons go in its row (0, 0 at the row's top left): 16 x 16
// cells from x 50, 19 pixels above the row's bottom, 18 apart. Numbers
// outside 1..listIconCount are passed over without a gap; an item whose
// numbers are fewer than its count shows none.
void LayoutServiceIcons(std::int32_t listIconCount, std::int32_t itemIconCount,
                        const std::vector<std::int32_t>& itemIcons, const RECT& row, std::vector<RECT>& rectangles,
                        std::vector<std::int32_t>& numbers);

// A new kServiceIconSide-square bitmap of the whole picture (width x
// height), area-averaged over its opaque pixels alone: pixels of the
// `transparent` key take no part in any average, and a cell less than
// half of whose area is opaque becomes the key. So no pixel of an icon is
// a blend with its key, which TransparentBlt would draw as a fringe of the
// key's colour. NULL when the picture's pixels cannot be read.
HBITMAP ScaleServiceIcon(HBITMAP picture, int width, int height, COLORREF transparent);

// Draws icon `number` of the strip at (x, y), leaving its key colour out.
void DrawServiceIcon(HDC target, HBITMAP strip, int x, int y, std::int32_t number, COLORREF transparent);
