#include "listbox/render/PaintRow.h"

#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/render/Pictures.h"
#include "listbox/render/RowRecord.h"
#include "listbox/render/ServiceIcons.h"
#include "platform/controls/ListBox.h"
#include "platform/text/Gbk.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kSignatureGrey = RGB(96, 96, 96);

void FillWith(HDC dc, const RECT& rc, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

void FrameWith(HDC dc, const RECT& rc, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FrameRect(dc, &rc, brush);
  DeleteObject(brush);
}

void Text(HDC dc, const std::string& text, RECT rc, UINT format) {
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rc, format);
}

struct Frame {
  COLORREF border;
  COLORREF fill;
  std::int32_t style;
};

// Step 7's table: the selected state wins over the hovered state.
Frame FrameOf(const ListState& s, bool group, std::int32_t row) {
  if (group) {
    if (row == s.selectedRow) return {s.groupSelectedBorder, s.groupSelectedFill, s.groupFrameStyle};
    if (row == s.hoveredRow) return {s.groupHoveredBorder, s.groupHoveredFill, s.groupFrameStyle};
    return {s.groupNormalBorder, s.groupNormalFill, s.groupFrameStyle};
  }
  if (row == s.selectedRow) return {s.itemSelectedBorder, s.itemSelectedFill, s.itemFrameStyle};
  if (row == s.hoveredRow) return {s.itemHoveredBorder, s.itemHoveredFill, s.itemFrameStyle};
  return {s.itemNormalBorder, s.itemNormalFill, s.itemFrameStyle};
}

void DrawFrame(HDC dc, const Frame& frame, int width, int height) {
  HBRUSH brush = CreateSolidBrush(frame.fill);
  HPEN pen = CreatePen(PS_SOLID, 1, frame.border);
  if (brush) {
    if (frame.style == 0) {
      HGDIOBJ oldPen = SelectObject(dc, pen);
      HGDIOBJ oldBrush = SelectObject(dc, brush);
      RoundRect(dc, 0, 0, width, height, 5, 5);
      SelectObject(dc, oldPen);
      SelectObject(dc, oldBrush);
    } else {
      const RECT all{0, 0, width, height};
      FillRect(dc, &all, brush);
      FrameWith(dc, all, frame.border);
    }
  }
  DeleteObject(pen);
  DeleteObject(brush);
}

// Step 8.
void DrawGroupHeader(HDC dc, const RowRecord& record, int width, int height) {
  DrawGroupArrow(dc, 5, static_cast<int>(height - 11) / 2, record.expanded ? 2 : 1);
  SetTextColor(dc, static_cast<COLORREF>(record.nameColour));
  Text(dc, record.name, {25, 6, width - 4, height - 2}, DT_LEFT | DT_TOP);
}

// Step 9.2.5: icons reaching the row's right edge are left out but still
// count, so positions agree with the hit test.
void DrawServiceIcons(HDC dc, const ListState& state, const RowRecord& record, const RECT& rect, int width,
                      std::int32_t hoveredIcon) {
  std::vector<RECT> rectangles;
  std::vector<std::int32_t> numbers;
  LayoutServiceIcons(state.serviceIconCount, record.serviceIconCount, record.serviceIcons, rect, rectangles, numbers);
  for (std::size_t i = 0; i < rectangles.size(); ++i) {
    const std::int32_t position = static_cast<std::int32_t>(i) + 1;
    const RECT& r = rectangles[i];
    if (r.right >= width) continue;
    const RECT grown{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
    const bool hovered = position == hoveredIcon;
    if (hovered && state.iconHoverFillColour != kNoColour) FillWith(dc, grown, state.iconHoverFillColour);
    const std::int32_t n = numbers[i];
    const COLORREF key = n - 1 < static_cast<std::int32_t>(state.serviceIconKeyColours.size())
                             ? state.serviceIconKeyColours[n - 1]
                             : RGB(255, 0, 255);
    DrawServiceIcon(dc, state.serviceIconStrip, r.left, r.top, n, key);
    if (hovered && state.iconHoverFrameColour != kNoColour) FrameWith(dc, grown, state.iconHoverFrameColour);
  }
}

// Step 9.
void DrawItem(HDC dc, const ListState& state, const RowRecord& record, std::int32_t row, const RECT& rect, int width,
              int height, std::int32_t hoveredIcon) {
  const int A = height == 54 ? 44 : 24;
  const int AX = 4;
  const int AY = (height - A) / 2;
  const int O = record.avatarOffset;
  const auto picture = reinterpret_cast<HBITMAP>(
      static_cast<std::intptr_t>(record.online ? record.avatarBitmap : record.greyAvatarBitmap));
  // 9.1: the white box behind the avatar.
  if (height != 20) {
    const RECT box{AX + O, AY + O, AX + A + O, AY + A + O};
    FillWith(dc, box, kWhite);
    FrameWith(dc, box, state.avatarFrameColour);
  }
  if (height == 54) {
    StretchPicture(dc, picture, AX + O + 2, AY + O + 2, 40, 40, record.avatarWidth, record.avatarHeight);
    SetTextColor(dc, record.online ? static_cast<COLORREF>(record.nameColour) : kBlack);
    Text(dc, record.name, {50, AY, width - 4, height - 2}, DT_LEFT | DT_TOP);
    if (!record.signature.empty()) {
      SetTextColor(dc, kSignatureGrey);
      Text(dc, record.signature, {50, AY + 16, width - 4, AY + 28}, DT_LEFT | DT_TOP);
    }
    if (row == state.hoveredRow && record.serviceIconCount != 0)
      DrawServiceIcons(dc, state, record, rect, width, hoveredIcon);
  } else if (height == 30) {
    StretchPicture(dc, picture, AX + O + 2, AY + O + 2, A - 4, A - 4, record.avatarWidth, record.avatarHeight);
    SetTextColor(dc, record.online ? static_cast<COLORREF>(record.nameColour) : kBlack);
    Text(dc, record.name, {A + 6, 0, width - 4, height}, DT_VCENTER | DT_SINGLELINE);
  } else if (height == 20) {
    // The name alone, in the black of a new DC, whatever its colour.
    Text(dc, record.name, {5, 0, width - 4, height}, DT_VCENTER | DT_SINGLELINE);
  }
}

bool InClientArea(HWND listWindow, const RECT& rect) {
  RECT client{}, visible{};
  GetClientRect(listWindow, &client);
  return IntersectRect(&visible, &rect, &client);
}

}  // namespace

void PaintRow(HWND listWindow, std::int32_t row, const RECT* givenRect, HDC givenDC,
              std::optional<std::int32_t> givenIcon) {
  // 1
  ListState* found = FindListState(listWindow);
  if (!found) return;
  ListState& state = *found;
  if (givenIcon) state.hoveredServiceIcon = *givenIcon;
  const std::int32_t hoveredIcon = state.hoveredServiceIcon;
  // 3, before 2: a row out of view would only be drawn to be clipped
  // away whole, so it is not even read.
  RECT rect{};
  if (givenRect)
    rect = *givenRect;
  else
    SendMessageA(listWindow, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
  if (!givenDC && !InClientArea(listWindow, rect)) return;
  // 2
  const auto handle = static_cast<std::int32_t>(SendMessageA(listWindow, LB_GETITEMDATA, row, 0));
  RowRecord record;
  if (!ReadRowRecord(listWindow, handle, record)) return;
  HDC target = givenDC ? givenDC : GetDC(listWindow);
  // 4
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // 5: the off-screen surface.
  HDC memory = CreateCompatibleDC(target);
  HBITMAP surface = CreateCompatibleBitmap(target, width, height);
  HGDIOBJ oldBitmap = SelectObject(memory, surface);
  HFONT font = MakeFont(12, 0, 0, 0, false, false, false, false, "宋体"_gbk);
  HGDIOBJ oldFont = SelectObject(memory, font);
  SetBkMode(memory, TRANSPARENT);
  // 6
  FillWith(memory, {0, 0, width, height}, state.backgroundColour);
  // 7
  DrawFrame(memory, FrameOf(state, record.IsGroup(), row), width, height);
  // 8-9
  if (record.IsGroup())
    DrawGroupHeader(memory, record, width, height);
  else
    DrawItem(memory, state, record, row, rect, width, height, hoveredIcon);
  // 10: one copy to the window, then everything made here goes.
  BitBlt(target, rect.left, rect.top, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, oldBitmap);
  SelectObject(memory, oldFont);
  DeleteObject(surface);
  DeleteDC(memory);
  DeleteObject(font);
  if (!givenDC) ReleaseDC(listWindow, target);
}
