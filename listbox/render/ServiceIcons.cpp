#include "listbox/render/ServiceIcons.h"

#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/render/Pictures.h"

namespace {
constexpr int kIconSide = 16;
constexpr COLORREF kMagenta = RGB(255, 0, 255);
}  // namespace

std::int32_t QQListBox::AddServiceIcon(std::span<const std::uint8_t> picture, std::optional<COLORREF> transparent) {
  // 1-2
  const COLORREF colour = transparent.value_or(kMagenta);
  int width = 0, height = 0;
  HBITMAP decoded = LoadPictureFromBytes(picture, &width, &height);
  if (!decoded) return 0;
  // 3
  ListState* state = FindListState(listWindow_);
  if (!state) {
    DeleteObject(decoded);
    return 0;
  }
  // 4
  const std::int32_t count = ++state->serviceIconCount;
  state->serviceIconKeyColours.resize(count, 0);
  state->serviceIconKeyColours[count - 1] = colour;
  // 5
  HDC dc = GetDC(listWindow_);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP strip = CreateCompatibleBitmap(dc, count * kIconSide, kIconSide);
  HGDIOBJ old = SelectObject(memory, strip);
  // 6: the icons so far, unchanged, on the left.
  if (state->serviceIconStrip) {
    const int left = (count - 1) * kIconSide;
    StretchPicture(memory, state->serviceIconStrip, 0, 0, left, kIconSide, left, kIconSide);
    DeleteObject(state->serviceIconStrip);
  }
  // 7: the new picture, scaled into the last cell.
  StretchPicture(memory, decoded, (count - 1) * kIconSide, 0, kIconSide, kIconSide, width, height);
  // 8-9
  DeleteObject(decoded);
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(listWindow_, dc);
  state->serviceIconStrip = strip;
  return count;
}

void LayoutServiceIcons(std::int32_t listIconCount, std::int32_t itemIconCount,
                        const std::vector<std::int32_t>& itemIcons, const RECT& row, std::vector<RECT>& rectangles,
                        std::vector<std::int32_t>& numbers) {
  // 1
  if (itemIconCount == 0 || static_cast<std::int32_t>(itemIcons.size()) < itemIconCount) return;
  // 2
  const LONG top = (row.bottom - row.top) - 19;
  RECT current{50, top, 66, top + kIconSide};
  // 3
  for (std::int32_t i = 1; i <= itemIconCount; ++i) {
    const std::int32_t n = itemIcons[i - 1];
    if (n < 1 || n > listIconCount) continue;
    rectangles.push_back(current);
    numbers.push_back(n);
    current.left = current.right + 2;
    current.right = current.left + kIconSide;
  }
}

void DrawServiceIcon(HDC target, HBITMAP strip, int x, int y, std::int32_t number, COLORREF transparent) {
  HDC memory = CreateCompatibleDC(target);
  HGDIOBJ old = SelectObject(memory, strip);
  TransparentBlt(target, x, y, kIconSide, kIconSide, memory, (number - 1) * kIconSide, 0, kIconSide, kIconSide,
                 transparent);
  SelectObject(memory, old);
  DeleteDC(memory);
}
