#include "listbox/render/ServiceIcons.h"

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
