// Adding a picture to the list's strip of service icons.
#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/render/Pictures.h"
#include "listbox/render/ServiceIcons.h"
#include "platform/gdi/DcGuards.h"

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);

void BitBltIcon(HDC strip, HBITMAP icon, int left) {
  const MemoryDC memory(strip, icon);
  BitBlt(strip, left, 0, kServiceIconSide, kServiceIconSide, memory, 0, 0, SRCCOPY);
}

}  // namespace

std::int32_t QQListBox::AddServiceIcon(std::span<const std::uint8_t> picture, std::optional<COLORREF> transparent) {
  const COLORREF colour = transparent.value_or(kMagenta);
  int width = 0, height = 0;
  HBITMAP decoded = LoadPictureFromBytes(picture, &width, &height);
  if (!decoded) return 0;
  ListState* state = State();
  if (!state) {
    DeleteObject(decoded);
    return 0;
  }
  const std::int32_t count = ++state->serviceIconCount;
  state->serviceIconKeyColours.resize(count, 0);
  state->serviceIconKeyColours[count - 1] = colour;
  // A new strip one cell wider: the icons so far, unchanged, on the left,
  // and the new picture scaled into the last cell, its key kept apart
  // from its ink.
  HDC dc = GetDC(listWindow_);
  {
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP strip = CreateCompatibleBitmap(dc, count * kServiceIconSide, kServiceIconSide);
    {
      const SelectedObject withStrip(memory, strip);
      const int left = (count - 1) * kServiceIconSide;
      if (state->serviceIconStrip) {
        StretchPicture(memory, state->serviceIconStrip, 0, 0, left, kServiceIconSide, left, kServiceIconSide);
        DeleteObject(state->serviceIconStrip);
      }
      // Made after the old strip goes and gone before the picture, so the
      // handles of later pictures are what they were with a plain stretch.
      HBITMAP icon = ScaleServiceIcon(decoded, width, height, colour);
      if (icon) BitBltIcon(memory, icon, left);
      DeleteObject(icon);
      DeleteObject(decoded);
    }
    DeleteDC(memory);
    state->serviceIconStrip = strip;
  }
  ReleaseDC(listWindow_, dc);
  return count;
}
