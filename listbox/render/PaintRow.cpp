#include "listbox/render/PaintRow.h"

#include "listbox/core/Item.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/core/Rows.h"
#include "listbox/render/Font.h"
#include "listbox/render/Pictures.h"
#include "listbox/render/ServiceIcons.h"
#include "platform/controls/ListBox.h"
#include "platform/gdi/DcGuards.h"
#include "platform/text/Gbk.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kSignatureGrey = RGB(96, 96, 96);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr int kFontHeight = 12;

HFONT RowFont(bool bold) { return MakeFont(kFontHeight, 0, 0, 0, bold, false, false, false, "宋体"_gbk); }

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

// Texts as the list keeps them: GBK, or UTF-8 in any script.
struct RowText {
  const std::string& text;
  TextEncoding encoding;
};

void Text(HDC dc, RowText text, RECT rc, UINT format) {
  const int count = static_cast<int>(text.text.size());
  if (text.encoding == TextEncoding::kUtf8)
    DrawTextUtf8(dc, text.text.c_str(), count, &rc, format);
  else
    DrawTextA(dc, text.text.c_str(), count, &rc, format);
}

// A long name or signature ends in "…" rather than being cut off mid-glyph
// at the row's edge.
constexpr UINT kTopLine = DT_LEFT | DT_TOP | DT_END_ELLIPSIS;
constexpr UINT kCentredLine = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

// The row font in bold, made only for the one marked row a paint may draw.
void BoldText(HDC dc, RowText text, const RECT& rc, UINT format) {
  HFONT bold = RowFont(true);
  {
    const SelectedObject withBold(dc, bold);
    Text(dc, text, rc, format);
  }
  DeleteObject(bold);
}

// The marked item's play triangle: kPlayMarkWidth columns pointing right,
// each two pixels shorter than the one before, in the name's colour.
constexpr int kPlayMarkWidth = 5;
// Room kept between the name and the mark, so the two never touch.
constexpr int kPlayMarkGap = 3;

void DrawPlayMark(HDC dc, int left, int centreY) {
  HBRUSH brush = CreateSolidBrush(GetTextColor(dc));
  for (int column = 0; column < kPlayMarkWidth; ++column) {
    const int reach = kPlayMarkWidth - 1 - column;
    const RECT line{left + column, centreY - reach, left + column + 1, centreY + reach + 1};
    FillRect(dc, &line, brush);
  }
  DeleteObject(brush);
}

// The name in its rectangle; a marked name is bold and gives up the row's
// right end to the play mark, centred on the name's line.
void DrawName(HDC dc, RowText name, RECT rc, UINT format, bool marked) {
  if (!marked) {
    Text(dc, name, rc, format);
    return;
  }
  const int markLeft = rc.right - kPlayMarkWidth;
  rc.right = markLeft - kPlayMarkGap;
  BoldText(dc, name, rc, format);
  const int lineTop = (format & DT_VCENTER) ? rc.top + (rc.bottom - rc.top - kFontHeight) / 2 : rc.top;
  DrawPlayMark(dc, markLeft, lineTop + kFontHeight / 2);
}

struct Frame {
  COLORREF border;
  COLORREF fill;
  std::int32_t style;
};

// The selected state wins over the hovered state.
Frame FrameOf(const ListState& state, const RowColours& colours, std::int32_t row) {
  if (row == state.selectedRow) return {colours.selectedBorder, colours.selectedFill, colours.frameStyle};
  if (row == state.hoveredRow) return {colours.hoveredBorder, colours.hoveredFill, colours.frameStyle};
  return {colours.normalBorder, colours.normalFill, colours.frameStyle};
}

void DrawFrame(HDC dc, const Frame& frame, int width, int height) {
  HBRUSH brush = CreateSolidBrush(frame.fill);
  HPEN pen = CreatePen(PS_SOLID, 1, frame.border);
  if (brush) {
    if (frame.style == 0) {
      const SelectedObject withPen(dc, pen);
      const SelectedObject withBrush(dc, brush);
      RoundRect(dc, 0, 0, width, height, 5, 5);
    } else {
      const RECT all{0, 0, width, height};
      FillRect(dc, &all, brush);
      FrameWith(dc, all, frame.border);
    }
  }
  DeleteObject(pen);
  DeleteObject(brush);
}

void DrawGroupHeader(HDC dc, const RowRecord& record, TextEncoding texts, int width, int height) {
  DrawGroupArrow(dc, 5, static_cast<int>(height - 11) / 2, record.expanded ? 2 : 1);
  SetTextColor(dc, static_cast<COLORREF>(record.nameColour));
  Text(dc, {record.name, texts}, {25, 6, width - 4, height - 2}, kTopLine);
}

// Icons reaching the row's right edge are left out but still count, so
// positions agree with the hit test.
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
    const COLORREF key =
        n - 1 < static_cast<std::int32_t>(state.serviceIconKeyColours.size()) ? state.serviceIconKeyColours[n - 1]
                                                                               : kMagenta;
    DrawServiceIcon(dc, state.serviceIconStrip, r.left, r.top, n, key);
    if (hovered && state.iconHoverFrameColour != kNoColour) FrameWith(dc, grown, state.iconHoverFrameColour);
  }
}

// The colour of an item's name where the view gives it one: its own while
// online, else the offline colour the style sets, else black.
COLORREF NameColour(const ListState& state, const RowRecord& record) {
  if (record.online) return static_cast<COLORREF>(record.nameColour);
  return state.offlineNameColour != kNoColour ? state.offlineNameColour : kBlack;
}

// An item's layout follows its row's height: large rows show the avatar,
// the name, the signature and the service icons; medium rows a small
// avatar and the name; small rows the name alone.
void DrawItem(HDC dc, const ListState& state, const RowRecord& record, std::int32_t row, const RECT& rect, int width,
              int height, std::int32_t hoveredIcon) {
  const bool marked = state.markedItem != 0 && record.handle == state.markedItem;
  const TextEncoding texts = state.itemDocument->textEncoding();
  const RowText name{record.name, texts};
  const int side = height == kLargeRowHeight ? 44 : 24;
  const int left = 4;
  const int top = (height - side) / 2;
  const int offset = record.avatarOffset;
  const HBITMAP picture = record.online ? record.avatarBitmap : record.greyAvatarBitmap;
  // The white box behind the avatar.
  if (height != kSmallRowHeight) {
    const RECT box{left + offset, top + offset, left + side + offset, top + side + offset};
    FillWith(dc, box, kWhite);
    FrameWith(dc, box, state.avatarFrameColour);
  }
  if (height == kLargeRowHeight) {
    StretchPicture(dc, picture, left + offset + 2, top + offset + 2, 40, 40, record.avatarWidth, record.avatarHeight);
    SetTextColor(dc, NameColour(state, record));
    DrawName(dc, name, {50, top, width - 4, height - 2}, kTopLine, marked);
    if (!record.signature.empty()) {
      SetTextColor(dc, kSignatureGrey);
      Text(dc, {record.signature, texts}, {50, top + 16, width - 4, top + 28}, kTopLine);
    }
    if (row == state.hoveredRow && record.serviceIconCount != 0)
      DrawServiceIcons(dc, state, record, rect, width, hoveredIcon);
  } else if (height == kMediumRowHeight) {
    StretchPicture(dc, picture, left + offset + 2, top + offset + 2, side - 4, side - 4, record.avatarWidth,
                   record.avatarHeight);
    SetTextColor(dc, NameColour(state, record));
    DrawName(dc, name, {side + 6, 0, width - 4, height}, kCentredLine, marked);
  } else if (height == kSmallRowHeight) {
    // The name alone, in the black of a new DC, whatever its colour; an
    // offline one in the offline colour when the style sets one.
    if (!record.online && state.offlineNameColour != kNoColour) SetTextColor(dc, state.offlineNameColour);
    DrawName(dc, name, {5, 0, width - 4, height}, kCentredLine, marked);
  }
}

// The selected row of the list that has the keyboard focus carries a
// dotted frame just inside its own frame, so the keys' row can be told
// from a selection left behind in a list that is not listening. It is
// drawn pixel by pixel: no GDI object is made for it, so painting with
// the focus hands out the same handles as painting without.
bool ShowsFocus(const ListState& state, std::int32_t row) {
  return row == state.selectedRow && row != -1 && GetFocus() == state.listWindow;
}

void DrawFocusFrame(HDC dc, int width, int height) {
  // The corners are left out: a rounded frame does not reach them.
  auto dot = [dc](int x, int y) {
    if ((x + y) % 2 == 0) SetPixel(dc, x, y, kBlack);
  };
  for (int x = 2; x <= width - 3; ++x) {
    dot(x, 1);
    dot(x, height - 2);
  }
  for (int y = 2; y <= height - 3; ++y) {
    dot(1, y);
    dot(width - 2, y);
  }
}

bool InClientArea(HWND listWindow, const RECT& rect) {
  RECT client{}, visible{};
  GetClientRect(listWindow, &client);
  return IntersectRect(&visible, &rect, &client);
}

// The whole row off-screen: background, frame, then the header or the item.
void DrawRow(HDC memory, const ListState& state, const RowRecord& record, std::int32_t row, const RECT& rect,
             std::int32_t hoveredIcon) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  FillWith(memory, {0, 0, width, height}, state.backgroundColour);
  const RowColours& colours = record.IsGroup() ? state.groupColours : state.itemColours;
  DrawFrame(memory, FrameOf(state, colours, row), width, height);
  if (record.IsGroup())
    DrawGroupHeader(memory, record, state.itemDocument->textEncoding(), width, height);
  else
    DrawItem(memory, state, record, row, rect, width, height, hoveredIcon);
  if (ShowsFocus(state, row)) DrawFocusFrame(memory, width, height);
}

}  // namespace

void PaintRow(ListState& state, std::int32_t row, const RECT* givenRect, HDC givenDC,
              std::optional<std::int32_t> givenIcon) {
  if (givenIcon) state.hoveredServiceIcon = *givenIcon;
  const std::int32_t hoveredIcon = state.hoveredServiceIcon;
  // A row out of view would only be drawn to be clipped away whole, so it
  // is not even read.
  const RECT rect = givenRect ? *givenRect : RowRect(state, row);
  if (!givenDC && !InClientArea(state.listWindow, rect)) return;
  RowRecord record;
  if (!ReadRowRecord(state, RowHandle(state, row), record)) return;

  HDC target = givenDC ? givenDC : GetDC(state.listWindow);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // Made and deleted in this order on purpose: GDI places are reused last
  // freed first, so the order decides the handles of the next pictures.
  HDC memory = CreateCompatibleDC(target);
  HBITMAP surface = CreateCompatibleBitmap(target, width, height);
  HFONT font = RowFont(false);
  {
    const SelectedObject withSurface(memory, surface);
    const SelectedObject withFont(memory, font);
    SetBkMode(memory, TRANSPARENT);
    DrawRow(memory, state, record, row, rect, hoveredIcon);
    // One copy to the window.
    BitBlt(target, rect.left, rect.top, width, height, memory, 0, 0, SRCCOPY);
  }
  DeleteObject(surface);
  DeleteDC(memory);
  DeleteObject(font);
  if (!givenDC) ReleaseDC(state.listWindow, target);
}

void PaintRow(HWND listWindow, std::int32_t row, const RECT* rect, HDC dc, std::optional<std::int32_t> hoveredIcon) {
  if (ListState* state = FindListState(listWindow)) PaintRow(*state, row, rect, dc, hoveredIcon);
}
