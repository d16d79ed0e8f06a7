/*
 * Implements a list-box window class whose procedure keeps one ListBox record per window in a
 * static map keyed by the window handle. The record is created at WM_NCCREATE and erased at
 * WM_NCDESTROY. ListBoxProc routes each message to a handler group (display, row changes, row
 * queries, selection, scrolling, mouse, keyboard) that works on that record. Row heights, texts
 * and item data live in RowBlocks, and every pixel position is derived from its cumulative row
 * tops relative to the top row. A change invalidates from the first affected row down, refreshes
 * the scroll bar and tells the accessibility bridge; while WM_SETREDRAW is off, invalidation and
 * scroll-bar work wait until redrawing is turned back on.
 */
#include "platform/controls/ListBox.h"

#include <absl/container/node_hash_map.h>

#include <algorithm>
#include <cstring>

#include "platform/controls/detail/RowBlocks.h"
#include "platform/win/Accessible.h"

namespace {

// Rows scrolled per notch of the wheel, Windows' default.
constexpr int kWheelRows = 3;

// State of one list-box window: top is the index of the first row shown and selection the selected
// row or -1, and both are kept as indices into rows, so inserts, deletes and replacements shift
// them.
struct ListBox {
  RowBlocks rows;
  DWORD style = 0;
  HWND parent = nullptr;
  UINT id = 0;
  HFONT font = nullptr;
  int fontHeight = 12;   // what WM_MEASUREITEM starts from
  int fixedHeight = 12;  // every row's height unless owner-drawn variable
  int top = 0;
  int selection = -1;
  bool selecting = false;  // the button went down on the list and is held
  int wheel = 0;           // wheel delta not yet turned into rows
  // Guards UpdateScrollBar against re-entry, since showing or hiding the bar changes the client
  // area and can send WM_SIZE back, which calls UpdateScrollBar again.
  bool updatingScrollBar = false;
  // While redrawing is off (WM_SETREDRAW), a batch of changes only notes
  // the first row it touched; the picture and the scroll bar catch up
  // once, when redrawing is back on.
  bool redraw = true;
  // -1 while nothing is stale; otherwise the lowest row index touched while redrawing was off.
  int staleFrom = -1;
  // The top row when redrawing went off, compared on resume to tell whether every row in view
  // moved.
  int topWhenHeld = 0;

  bool Variable() const { return (style & LBS_OWNERDRAWVARIABLE) != 0; }
  bool OwnerDrawn() const { return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
  // When this is false, LB_ADDSTRING and LB_INSERTSTRING store lParam as item data instead of
  // copying a string.
  bool KeepsTexts() const { return !OwnerDrawn() || (style & LBS_HASSTRINGS); }
  // Every message that reads or writes an existing row checks its index here first: 0 <= index <
  // Count().
  bool Valid(WPARAM index) const {
    const int i = static_cast<int>(index);  // wParam -1 arrives as a huge unsigned value
    return i >= 0 && i < rows.Count();
  }
};

// node_hash_map keeps each value at a fixed address when other entries are added or erased, so a
// ListBox& held by a handler stays usable even if a message sent to the owner creates or destroys
// another list box.
absl::node_hash_map<HWND, ListBox>& Boxes() {
  static absl::node_hash_map<HWND, ListBox> boxes;  // a box stays where it is while its procedure runs
  return boxes;
}

// Null for messages that arrive before WM_NCCREATE or after WM_NCDESTROY.
ListBox* Find(HWND hwnd) {
  auto it = Boxes().find(hwnd);
  return it == Boxes().end() ? nullptr : &it->second;
}

// GetClientRect always reports a top of 0, so bottom is the height.
int ClientHeight(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return rc.bottom;
}

int ClientWidth(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return rc.right;
}

// Row rectangles are relative to the top row.
RECT RowRect(HWND hwnd, const ListBox& lb, int index) {
  // Top(index) is a pixel offset from the first row. Subtracting Top(lb.top) puts the top row at y
  // 0, so rows above it get negative y values.
  const auto y = static_cast<LONG>(lb.rows.Top(index) - lb.rows.Top(lb.top));
  return {0, y, ClientWidth(hwnd), y + lb.rows.Height(index)};
}

// The largest top index that still leaves no empty space below the last
// row (0 when everything fits).
int MaxTop(HWND hwnd, const ListBox& lb) {
  // The code takes the first row whose top is at or past the overflow, so the last row ends inside
  // the client area. Example: ten 20-pixel rows in a 70-pixel client give overflow 130; IndexAt
  // gives row 6 (120 to 140), whose top is above 130, so t becomes 7, and rows 7 to 9 then fill 60
  // pixels.
  const std::int64_t overflow = lb.rows.TotalHeight() - ClientHeight(hwnd);
  if (overflow <= 0) return 0;
  int t = lb.rows.IndexAt(overflow);
  if (t < lb.rows.Count() && lb.rows.Top(t) < overflow) ++t;
  // If the last row is taller than the client area, t can reach Count(); the clamp keeps that last
  // row as the top.
  return std::min(t, lb.rows.Count() - 1);
}

// Rows that fit wholly in the client area from the top row down.
int RowsInView(HWND hwnd, const ListBox& lb) {
  // Example: 20-pixel rows, top 0, client 70: IndexAt(70) is row 3, so 3 rows are whole. The max
  // keeps paging moving when one row is taller than the view.
  const std::int64_t bottom = lb.rows.Top(lb.top) + ClientHeight(hwnd);
  int last = lb.rows.IndexAt(bottom);  // the row cut by the bottom edge, or Count()
  return std::max(1, last - lb.top);
}

// True when redrawing is off, after noting that the rows from `index`
// down are stale.
bool Held(ListBox& lb, int index) {
  if (lb.redraw) return false;
  // Keeps the smallest index so a single InvalidateFrom on resume covers every change.
  lb.staleFrom = lb.staleFrom < 0 ? index : std::min(lb.staleFrom, index);
  return true;
}

void UpdateScrollBar(HWND hwnd, ListBox& lb) {
  // Skipped while redrawing is off; SetRedraw calls it again on resume.
  if (lb.updatingScrollBar || !lb.redraw) return;
  lb.updatingScrollBar = true;
  const bool overflow = lb.rows.TotalHeight() > ClientHeight(hwnd);
  // The scroll bar shows only when the rows do not fit.
  ShowScrollBar(hwnd, SB_VERT, overflow);
  // Showing or hiding the bar may have changed the client height, and with it MaxTop.
  lb.top = std::clamp(lb.top, 0, MaxTop(hwnd, lb));
  if (overflow) {
    const int count = lb.rows.Count();
    // The range is counted in rows and the page is count - MaxTop, so the highest thumb position
    // (nMax - nPage + 1) equals MaxTop. Example: 10 rows with MaxTop 7 give page 3 and positions 0
    // to 7.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, count - 1,
                  static_cast<UINT>(count - MaxTop(hwnd, lb)), lb.top, 0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  }
  lb.updatingScrollBar = false;
}

void SetTop(HWND hwnd, ListBox& lb, int top) {
  // Every scroll path goes through this clamp, so callers may pass any value.
  top = std::clamp(top, 0, MaxTop(hwnd, lb));
  if (top == lb.top) return;
  lb.top = top;
  // Every row shifts, so the whole client area is invalidated with erase; while held, row 0 is
  // marked stale instead.
  if (!Held(lb, 0)) InvalidateRect(hwnd, nullptr, TRUE);
  UpdateScrollBar(hwnd, lb);
  // Other rows are in view now.
  NotifyAccessibleEvent(hwnd, AccessibleEventKind::kStates);
}

// A row above the view becomes the top row; a row below it brings in the smallest top that shows
// the row's bottom edge.
void EnsureVisible(HWND hwnd, ListBox& lb, int index) {
  if (index < 0 || index >= lb.rows.Count()) return;
  if (index < lb.top) {
    SetTop(hwnd, lb, index);
    return;
  }
  // The pixel offset the top row must reach so that row index ends at the client bottom. Example:
  // 20-pixel rows, 70-pixel client, index 5: Top(6) is 120, so bottom is 50; IndexAt(50) is row 2
  // (40 to 60), so t becomes 3, and row 5 then shows at 100 to 120 of the 60 to 130 view.
  const std::int64_t bottom = lb.rows.Top(index + 1) - ClientHeight(hwnd);
  if (bottom > lb.rows.Top(lb.top)) {
    int t = lb.rows.IndexAt(bottom);
    if (t < lb.rows.Count() && lb.rows.Top(t) < bottom) ++t;
    // The min keeps a row taller than the view at the top, so its top edge stays visible.
    SetTop(hwnd, lb, std::min(t, index));
  }
}

void InvalidateRow(HWND hwnd, ListBox& lb, int index) {
  // An index of -1 passes through harmlessly, so callers can pass the selection without checking
  // it.
  if (index < 0 || index >= lb.rows.Count() || Held(lb, index)) return;
  RECT rc = RowRect(hwnd, lb, index);
  // Rows are drawn whole and the rest is painted in WM_PAINT: no erase.
  InvalidateRect(hwnd, &rc, FALSE);
}

// From a row's top to the bottom of the list: what moves when a row is
// added, removed or changes height.
void InvalidateFrom(HWND hwnd, ListBox& lb, int index) {
  if (Held(lb, index)) return;
  RECT rc{0, static_cast<LONG>(lb.rows.Top(index) - lb.rows.Top(lb.top)), ClientWidth(hwnd), ClientHeight(hwnd)};
  // An index above the top row gives a negative top, which is clamped to the client area.
  rc.top = std::max<LONG>(rc.top, 0);
  InvalidateRect(hwnd, &rc, FALSE);
}

// Sent only with LBS_NOTIFY: the control id in the low word of wParam, the code in the high word,
// and the list's handle in lParam.
void Notify(HWND hwnd, const ListBox& lb, WORD code) {
  if (lb.style & LBS_NOTIFY)
    SendMessageA(lb.parent, WM_COMMAND, MAKEWPARAM(static_cast<int>(lb.id), code), reinterpret_cast<LPARAM>(hwnd));
}

// Index -1 clears the selection; InvalidateRow and EnsureVisible both ignore -1, so only the old
// row is redrawn.
void Select(HWND hwnd, ListBox& lb, int index, bool notify) {
  if (index == lb.selection) return;
  InvalidateRow(hwnd, lb, lb.selection);
  lb.selection = index;
  InvalidateRow(hwnd, lb, index);
  EnsureVisible(hwnd, lb, index);
  if (notify) Notify(hwnd, lb, LBN_SELCHANGE);
}

// Fixed-height lists never ask the owner. Whatever the owner writes is clamped to 1 to
// kMaxListBoxItemHeight, so a zero or oversized answer cannot break the layout.
int MeasureRow(HWND hwnd, ListBox& lb, int index, LPARAM data) {
  if (!lb.Variable()) return lb.fixedHeight;
  MEASUREITEMSTRUCT mis{ODT_LISTBOX, lb.id, static_cast<UINT>(index), static_cast<UINT>(ClientWidth(hwnd)),
                        static_cast<UINT>(lb.fontHeight), static_cast<ULONG_PTR>(data)};
  SendMessageA(lb.parent, WM_MEASUREITEM, lb.id, reinterpret_cast<LPARAM>(&mis));
  return std::clamp<int>(static_cast<int>(mis.itemHeight), 1, kMaxListBoxItemHeight);
}

LRESULT InsertRow(HWND hwnd, ListBox& lb, int index, LPARAM lParam) {
  if (index == -1) index = lb.rows.Count();
  if (index < 0 || index > lb.rows.Count()) return LB_ERR;
  const bool texts = lb.KeepsTexts();
  // Lists that keep texts store item data 0 and copy the string; the others keep lParam itself as
  // data.
  const LPARAM data = texts ? 0 : lParam;
  // Measured before it goes in, so the row is placed once with its height.
  lb.rows.Insert(index, MeasureRow(hwnd, lb, index, data), data);
  if (texts) lb.rows.SetText(index, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
  // The selection moves down with its row. A selection of -1 never passes this test, because index
  // is at least 0 here.
  if (lb.selection >= index) ++lb.selection;
  InvalidateFrom(hwnd, lb, index);
  UpdateScrollBar(hwnd, lb);
  NotifyAccessibleEvent(hwnd, {AccessibleEventKind::kRowsChanged, index, 0, 1});
  return index;
}

LRESULT DeleteRow(HWND hwnd, ListBox& lb, WPARAM index) {
  if (!lb.Valid(index)) return LB_ERR;
  const int i = static_cast<int>(index);
  // The region is taken before the erase, while Top(i) still reaches the deleted row's old
  // position.
  InvalidateFrom(hwnd, lb, i);
  lb.rows.Erase(i);
  if (lb.selection == i)
    lb.selection = -1;
  else if (lb.selection > i)
    --lb.selection;
  // If the last rows go, the top falls back to the new last row, and UpdateScrollBar then clamps
  // it to MaxTop.
  if (lb.top > 0 && lb.top >= lb.rows.Count()) lb.top = lb.rows.Count() - 1;
  UpdateScrollBar(hwnd, lb);
  NotifyAccessibleEvent(hwnd, {AccessibleEventKind::kRowsChanged, i, 1, 0});
  return lb.rows.Count();
}

// Maps a client y to a row index; below the last row it gives Count().
int RowAt(const ListBox& lb, int y) {
  return lb.rows.IndexAt(lb.rows.Top(lb.top) + y);
}

// The low word is the row and the high word is 1 when the point lies outside the rows. An empty
// list answers row 0, outside. A point above the client area gives the top row. A point below the
// last row gives the last row, flagged outside.
LRESULT ItemFromPoint(HWND hwnd, const ListBox& lb, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  const int count = lb.rows.Count();
  if (count == 0) return MAKELPARAM(0, 1);
  bool outside = x < 0 || x >= ClientWidth(hwnd) || y < 0 || y >= ClientHeight(hwnd);
  int index;
  if (y < 0) {
    index = lb.top;
  } else {
    index = RowAt(lb, y);
    if (index >= count) {
      index = count - 1;
      outside = true;
    }
  }
  return MAKELPARAM(index, outside ? 1 : 0);
}

// The list box draws nothing of a row itself when owner-drawn: it hands
// the owner a DC clipped to the row.
void DrawRow(HWND hwnd, ListBox& lb, int index, const RECT& paint, UINT action) {
  const RECT row = RowRect(hwnd, lb, index);
  RECT clip;
  // Only the part of the row inside the paint rectangle is drawn.
  if (!IntersectRect(&clip, &row, &paint)) return;
  HDC dc = GetClippedDC(hwnd, &clip);
  UINT state = 0;
  if (index == lb.selection) state |= ODS_SELECTED;
  if (index == lb.selection && GetFocus() == hwnd) state |= ODS_FOCUS;
  if (lb.OwnerDrawn()) {
    DRAWITEMSTRUCT dis{ODT_LISTBOX, lb.id, static_cast<UINT>(index), action, state, hwnd, dc, row,
                       static_cast<ULONG_PTR>(lb.rows.Data(index))};
    SendMessageA(lb.parent, WM_DRAWITEM, lb.id, reinterpret_cast<LPARAM>(&dis));
  } else {
    const bool selected = state & ODS_SELECTED;
    // A system colour index plus one, cast to HBRUSH, is the Windows way to name a system-colour
    // brush.
    HBRUSH back = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>((selected ? COLOR_HIGHLIGHT : COLOR_WINDOW) + 1));
    FillRect(dc, &row, back);
    // A null font leaves the DC's font in place, and only a font selected here is restored.
    HGDIOBJ oldFont = lb.font ? SelectObject(dc, lb.font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text = row;
    text.left += 2;
    if (const std::string* s = lb.rows.Text(index))
      DrawTextA(dc, s->c_str(), static_cast<int>(s->size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (oldFont) SelectObject(dc, oldFont);
  }
  ReleaseDC(hwnd, dc);
}

void Paint(HWND hwnd, ListBox& lb) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const int count = lb.rows.Count();
  // Drawing starts at the row under the paint rectangle's top, never above the top row, and stops
  // at the first row that starts below the rectangle.
  for (int index = std::max(lb.top, RowAt(lb, std::max<LONG>(ps.rcPaint.top, 0))); index < count; ++index) {
    const RECT row = RowRect(hwnd, lb, index);
    if (row.top >= ps.rcPaint.bottom) break;
    DrawRow(hwnd, lb, index, ps.rcPaint, ODA_DRAWENTIRE);
  }
  // Below the last row the owner's brush erases.
  RECT below{0, static_cast<LONG>(lb.rows.TotalHeight() - lb.rows.Top(lb.top)), ClientWidth(hwnd), ClientHeight(hwnd)};
  // When the rows reach past the client bottom, this area is empty and the fill below is skipped.
  below.top = std::max<LONG>(below.top, 0);
  if (below.top < ps.rcPaint.bottom) {
    auto brush = reinterpret_cast<HBRUSH>(SendMessageA(lb.parent, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(hwnd)));
    if (!brush) brush = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
    FillRect(dc, &below, brush);
  }
  EndPaint(hwnd, &ps);
}

// An empty list that takes or loses the focus still asks its owner to
// draw (or remove) the focus, with row -1.
void DrawEmptyFocus(HWND hwnd, ListBox& lb) {
  // Only owner-drawn empty lists ask; the focus rectangle is one fixedHeight tall at the top.
  if (lb.rows.Count() != 0 || !lb.OwnerDrawn()) return;
  const RECT rc{0, 0, ClientWidth(hwnd), lb.fixedHeight};
  HDC dc = GetClippedDC(hwnd, &rc);
  DRAWITEMSTRUCT dis{ODT_LISTBOX, lb.id, static_cast<UINT>(-1), ODA_FOCUS, GetFocus() == hwnd ? ODS_FOCUS : 0u,
                     hwnd, dc, rc, 0};
  SendMessageA(lb.parent, WM_DRAWITEM, lb.id, reinterpret_cast<LPARAM>(&dis));
  ReleaseDC(hwnd, dc);
}

void SetFont(HWND hwnd, ListBox& lb, HFONT font) {
  lb.font = font;
  HDC dc = GetDC(hwnd);
  // A null font is measured with SYSTEM_FONT, and the DC's previous object is put back before
  // release.
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  lb.fontHeight = std::max<int>(1, tm.tmHeight);
  // Plain rows get two pixels of padding; owner-drawn lists keep the height that OnCreate or
  // LB_SETITEMHEIGHT gave.
  if (!lb.OwnerDrawn()) lb.fixedHeight = lb.fontHeight + 2;
}

void MoveSelectionByKey(HWND hwnd, ListBox& lb, UINT key) {
  const int count = lb.rows.Count();
  if (count == 0) return;
  // A page is one row fewer than fit, so page keys keep one row of overlap.
  const int page = std::max(1, RowsInView(hwnd, lb) - 1);
  const int from = lb.selection;
  int to = from;
  switch (key) {
    // With no selection, Up and PgUp go to row 0, Down goes to row 0 (-1 + 1), and PgDn goes to
    // page - 1 before the clamp.
    case VK_UP: to = from < 0 ? 0 : from - 1; break;
    case VK_DOWN: to = from + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    case VK_PRIOR: to = from < 0 ? 0 : from - page; break;
    case VK_NEXT: to = from + page; break;
    default: return;
  }
  Select(hwnd, lb, std::clamp(to, 0, count - 1), true);
}

void Scroll(HWND hwnd, ListBox& lb, int code) {
  const int page = std::max(1, RowsInView(hwnd, lb) - 1);
  switch (code) {
    case SB_LINEUP: SetTop(hwnd, lb, lb.top - 1); break;
    case SB_LINEDOWN: SetTop(hwnd, lb, lb.top + 1); break;
    case SB_PAGEUP: SetTop(hwnd, lb, lb.top - page); break;
    case SB_PAGEDOWN: SetTop(hwnd, lb, lb.top + page); break;
    case SB_TOP: SetTop(hwnd, lb, 0); break;
    case SB_BOTTOM: SetTop(hwnd, lb, MaxTop(hwnd, lb)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The 32-bit track position, not wParam's 16 bits.
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = SIF_TRACKPOS;
      GetScrollInfo(hwnd, SB_VERT, &si);
      SetTop(hwnd, lb, si.nTrackPos);
      break;
    }
    default: break;
  }
}

// Dragging with the button held moves the selection, scrolling a row at
// a time when the pointer is above or below the list.
void SelectAtPointer(HWND hwnd, ListBox& lb, int y) {
  const int count = lb.rows.Count();
  if (count == 0) return;
  int index;
  // Above the list it aims at the row before the top, and below the list at the row after the last
  // one in view. Select then scrolls one row through EnsureVisible on each mouse move.
  if (y < 0)
    index = lb.top - 1;
  else if (y >= ClientHeight(hwnd))
    index = std::min(RowAt(lb, ClientHeight(hwnd) - 1), count - 1) + 1;
  else
    index = std::min(RowAt(lb, y), count - 1);
  Select(hwnd, lb, std::clamp(index, 0, count - 1), true);
}

// The box is made at WM_NCCREATE, before anything else can reach it.
LRESULT OnNcCreate(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
  // The record must exist before DefWindowProcA, which can send further messages that ListBoxProc
  // looks up.
  ListBox& lb = Boxes()[hwnd];
  lb.style = static_cast<DWORD>(cs->style);
  lb.parent = cs->hwndParent;
  // For a child window, hMenu carries its control id, which is echoed in notifications and
  // owner-draw structures.
  lb.id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(cs->hMenu));
  return DefWindowProcA(hwnd, WM_NCCREATE, wParam, lParam);
}

LRESULT OnCreate(HWND hwnd, ListBox& lb) {
  SetFont(hwnd, lb, nullptr);
  // A fixed owner-drawn list asks its owner once, for row 0, and uses that height for every row.
  if (lb.style & LBS_OWNERDRAWFIXED) {
    MEASUREITEMSTRUCT mis{ODT_LISTBOX, lb.id, 0, static_cast<UINT>(ClientWidth(hwnd)),
                          static_cast<UINT>(lb.fontHeight), 0};
    SendMessageA(lb.parent, WM_MEASUREITEM, lb.id, reinterpret_cast<LPARAM>(&mis));
    lb.fixedHeight = std::clamp<int>(static_cast<int>(mis.itemHeight), 1, kMaxListBoxItemHeight);
  } else if (lb.Variable()) {
    // For variable lists, fixedHeight only sizes the empty list's focus rectangle.
    lb.fixedHeight = lb.fontHeight;
  }
  return 0;
}

LRESULT OnNcDestroy(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // After this, Find returns null and later messages go straight to DefWindowProcA.
  Boxes().erase(hwnd);
  return DefWindowProcA(hwnd, WM_NCDESTROY, wParam, lParam);
}

void SetRedraw(HWND hwnd, ListBox& lb, bool on) {
  // redraw is set before the calls that follow, because Held and UpdateScrollBar do nothing while
  // it is false.
  if (on && !lb.redraw) {
    lb.redraw = true;
    UpdateScrollBar(hwnd, lb);
    // A changed top row moves every row in view.
    if (lb.top != lb.topWhenHeld) lb.staleFrom = 0;
    // Both paths call UpdateScrollBar first, so the top is clamped before it is compared with
    // topWhenHeld. Staleness from row 0 then covers the whole client area. The min handles a stale
    // row that deletions have pushed past the end.
    if (lb.staleFrom >= 0) InvalidateFrom(hwnd, lb, std::min(lb.staleFrom, lb.rows.Count()));
    lb.staleFrom = -1;
  } else if (!on && lb.redraw) {
    lb.redraw = false;
    lb.topWhenHeld = lb.top;
  }
}

// Size, font, painting and redrawing.
LRESULT OnDisplay(HWND hwnd, ListBox& lb, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      UpdateScrollBar(hwnd, lb);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_PAINT:
      Paint(hwnd, lb);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // rows are drawn whole and the rest is erased in WM_PAINT
    case WM_SETFONT:
      SetFont(hwnd, lb, reinterpret_cast<HFONT>(wParam));
      // The low word of lParam asks for an immediate redraw.
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(lb.font);
    case WM_SETREDRAW:
      SetRedraw(hwnd, lb, wParam != 0);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

LRESULT ResetContent(HWND hwnd, ListBox& lb) {
  // The old count is taken before the clear, for the accessibility event.
  const int count = lb.rows.Count();
  lb.rows.Clear();
  lb.top = 0;
  lb.selection = -1;
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateScrollBar(hwnd, lb);
  NotifyAccessibleEvent(hwnd, {AccessibleEventKind::kRowsChanged, 0, count, 0});
  return LB_OKAY;
}

LRESULT ReplaceRows(HWND hwnd, ListBox& lb, WPARAM first, LPARAM lParam) {
  const auto* change = reinterpret_cast<const ListBoxRowChange*>(lParam);
  const int at = static_cast<int>(first);
  // Only lists without texts take replacements. The range must lie inside the list, and it may
  // start at Count() to append.
  if (!change || lb.KeepsTexts() || at < 0 || change->count < 0 || change->count > lb.rows.Count() - at ||
      change->newCount < 0 || (change->newCount > 0 && !change->rows))
    return LB_ERR;
  lb.rows.Replace(at, change->count, {change->rows, static_cast<std::size_t>(change->newCount)},
                  lb.Variable() ? 0 : lb.fixedHeight);
  // Example: at 10, count 3, newCount 5: selection 15 becomes 17, selection 11 (a replaced row)
  // becomes -1, and selection 9 stays.
  if (lb.selection >= at + change->count)
    lb.selection += change->newCount - change->count;
  else if (lb.selection >= at)
    lb.selection = -1;
  lb.top = std::min(lb.top, std::max(0, lb.rows.Count() - 1));
  // The min keeps an append at Count() on an existing row.
  InvalidateFrom(hwnd, lb, std::min(at, std::max(0, lb.rows.Count() - 1)));
  UpdateScrollBar(hwnd, lb);
  NotifyAccessibleEvent(hwnd, {AccessibleEventKind::kRowsChanged, at, change->count, change->newCount});
  return lb.rows.Count();
}

LRESULT SetItemHeight(HWND hwnd, ListBox& lb, WPARAM index, LPARAM lParam) {
  // Only the low word of lParam is the height.
  const int height = LOWORD(static_cast<DWORD_PTR>(lParam));
  if (height <= 0 || height > kMaxListBoxItemHeight) return LB_ERR;
  // A fixed-height list ignores the index and gives every row the new height.
  if (!lb.Variable()) {
    lb.fixedHeight = height;
    lb.rows.SetAllHeights(height);
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateScrollBar(hwnd, lb);
    return LB_OKAY;
  }
  if (!lb.Valid(index)) return LB_ERR;
  const int i = static_cast<int>(index);
  // An unchanged height returns at once, with no invalidation or event.
  if (lb.rows.Height(i) == height) return LB_OKAY;
  InvalidateFrom(hwnd, lb, i);
  lb.rows.SetHeight(i, height);
  UpdateScrollBar(hwnd, lb);
  NotifyAccessibleEvent(hwnd, AccessibleEventKind::kStates);
  return LB_OKAY;
}

// Rows added, removed, or given new data or heights.
LRESULT OnRowChange(HWND hwnd, ListBox& lb, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LB_ADDSTRING:
      return InsertRow(hwnd, lb, -1, lParam);
    case LB_INSERTSTRING:
      return InsertRow(hwnd, lb, static_cast<int>(wParam), lParam);
    case LB_DELETESTRING:
      return DeleteRow(hwnd, lb, wParam);
    case LB_RESETCONTENT:
      return ResetContent(hwnd, lb);
    case LB_REPLACEROWS:
      return ReplaceRows(hwnd, lb, wParam, lParam);
    case LB_SETITEMDATA:
      if (!lb.Valid(wParam)) return LB_ERR;
      lb.rows.SetData(static_cast<int>(wParam), lParam);
      return TRUE;
    case LB_SETITEMHEIGHT:
      return SetItemHeight(hwnd, lb, wParam, lParam);
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

LRESULT GetText(const ListBox& lb, WPARAM index, LPARAM lParam) {
  auto* buffer = reinterpret_cast<char*>(lParam);
  // The caller's buffer must hold the text plus its terminator (LB_GETTEXTLEN + 1), or
  // sizeof(LPARAM) bytes for a list without texts.
  if (!lb.Valid(index) || !buffer) return LB_ERR;
  const int i = static_cast<int>(index);
  if (!lb.KeepsTexts()) {  // owner-drawn rows without texts give their item data
    const LPARAM data = lb.rows.Data(i);
    std::memcpy(buffer, &data, sizeof data);
    return sizeof data;
  }
  const std::string& text = *lb.rows.Text(i);
  // The copy includes the terminating NUL; the returned length leaves it out.
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<LRESULT>(text.size());
}

// What the rows are and where they lie; nothing changes.
LRESULT OnRowQuery(HWND hwnd, const ListBox& lb, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LB_GETCOUNT:
      return lb.rows.Count();
    case LB_GETITEMRECT: {
      auto* rc = reinterpret_cast<RECT*>(lParam);
      if (!lb.Valid(wParam) || !rc) return LB_ERR;
      *rc = RowRect(hwnd, lb, static_cast<int>(wParam));
      return 1;
    }
    case LB_GETITEMDATA:
      return lb.Valid(wParam) ? lb.rows.Data(static_cast<int>(wParam)) : LB_ERR;
    case LB_GETITEMHEIGHT:
      // Fixed-height lists answer for any index, even an invalid one.
      if (!lb.Variable()) return lb.fixedHeight;
      return lb.Valid(wParam) ? lb.rows.Height(static_cast<int>(wParam)) : LB_ERR;
    case LB_ITEMFROMPOINT:
      return ItemFromPoint(hwnd, lb, lParam);
    case LB_GETTEXTLEN:
      if (!lb.Valid(wParam)) return LB_ERR;
      // Matches what LB_GETTEXT copies for such lists.
      if (!lb.KeepsTexts()) return sizeof(LPARAM);
      return static_cast<LRESULT>(lb.rows.Text(static_cast<int>(wParam))->size());
    case LB_GETTEXT:
      return GetText(lb, wParam, lParam);
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

LRESULT OnSelection(HWND hwnd, ListBox& lb, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LB_GETCURSEL:
      return lb.selection;
    case LB_SETCURSEL:
      // Both -1 and an out-of-range index clear the selection and return LB_ERR. No notification
      // is sent for either.
      if (static_cast<int>(wParam) != -1 && !lb.Valid(wParam)) {
        Select(hwnd, lb, -1, false);
        return LB_ERR;
      }
      Select(hwnd, lb, static_cast<int>(wParam), false);
      return lb.selection == -1 ? LB_ERR : lb.selection;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

void Wheel(HWND hwnd, ListBox& lb, short delta) {
  lb.wheel += delta;
  // Division truncates toward zero, so a partial delta of either sign stays in wheel. Example:
  // -250 gives -2 notches and leaves -10, moving the top down 6 rows; a positive delta moves it
  // up.
  const int notches = lb.wheel / WHEEL_DELTA;
  lb.wheel -= notches * WHEEL_DELTA;
  if (notches) SetTop(hwnd, lb, lb.top - notches * kWheelRows);
}

// The top row: asked for, set, scrolled by the bar or the wheel.
LRESULT OnScrolling(HWND hwnd, ListBox& lb, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LB_GETTOPINDEX:
      return lb.top;
    case LB_SETTOPINDEX:
      // An empty list still accepts 0.
      if (!lb.Valid(wParam) && !(wParam == 0 && lb.rows.Count() == 0)) return LB_ERR;
      SetTop(hwnd, lb, static_cast<int>(wParam));
      return LB_OKAY;
    case WM_VSCROLL:
      Scroll(hwnd, lb, LOWORD(wParam));
      return 0;
    case WM_MOUSEWHEEL:
      Wheel(hwnd, lb, GET_WHEEL_DELTA_WPARAM(wParam));
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

void ButtonDown(HWND hwnd, ListBox& lb, int y, bool doubleClick) {
  // Capture makes moves and the release outside the list arrive here. A click below the last row
  // selects nothing, but dragging from it still selects.
  if (GetFocus() != hwnd) SetFocus(hwnd);
  SetCapture(hwnd);
  lb.selecting = true;
  const int index = RowAt(lb, y);
  if (index < lb.rows.Count()) {
    Select(hwnd, lb, index, true);
    if (doubleClick) Notify(hwnd, lb, LBN_DBLCLK);
  }
}

// The left button selects, and dragging with it held moves the selection.
LRESULT OnMouse(HWND hwnd, ListBox& lb, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      ButtonDown(hwnd, lb, GET_Y_LPARAM(lParam), message == WM_LBUTTONDBLCLK);
      return 0;
    case WM_MOUSEMOVE:
      // The capture check stops the drag once another window has taken the capture.
      if (lb.selecting && GetCapture() == hwnd) SelectAtPointer(hwnd, lb, GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
      if (lb.selecting) {
        lb.selecting = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      lb.selecting = false;
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

// Keys move the selection; the focus redraws it and tells the owner.
LRESULT OnKeyboard(HWND hwnd, ListBox& lb, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Redrawing the selected row updates its ODS_FOCUS state.
      InvalidateRow(hwnd, lb, lb.selection);
      DrawEmptyFocus(hwnd, lb);
      Notify(hwnd, lb, message == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN:
      MoveSelectionByKey(hwnd, lb, static_cast<UINT>(wParam));
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled before the lookup, because the record does not exist yet.
  if (message == WM_NCCREATE) return OnNcCreate(hwnd, wParam, lParam);
  ListBox* found = Find(hwnd);
  if (!found) return DefWindowProcA(hwnd, message, wParam, lParam);
  ListBox& lb = *found;
  switch (message) {
    case WM_CREATE:
      return OnCreate(hwnd, lb);
    case WM_NCDESTROY:
      return OnNcDestroy(hwnd, wParam, lParam);
    case WM_SIZE:
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_SETFONT:
    case WM_GETFONT:
    case WM_SETREDRAW:
      return OnDisplay(hwnd, lb, message, wParam, lParam);
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
    case LB_RESETCONTENT:
    case LB_REPLACEROWS:
    case LB_SETITEMDATA:
    case LB_SETITEMHEIGHT:
      return OnRowChange(hwnd, lb, message, wParam, lParam);
    case LB_GETCOUNT:
    case LB_GETITEMRECT:
    case LB_GETITEMDATA:
    case LB_GETITEMHEIGHT:
    case LB_ITEMFROMPOINT:
    case LB_GETTEXTLEN:
    case LB_GETTEXT:
      return OnRowQuery(hwnd, lb, message, wParam, lParam);
    case LB_GETCURSEL:
    case LB_SETCURSEL:
      return OnSelection(hwnd, lb, message, wParam, lParam);
    case LB_GETTOPINDEX:
    case LB_SETTOPINDEX:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
      return OnScrolling(hwnd, lb, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      return OnMouse(hwnd, lb, message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_KEYDOWN:
      return OnKeyboard(hwnd, lb, message, wParam, lParam);
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterListBoxClass() {
  WNDCLASSA wc{};
  // Returns if a "ListBox" class is already registered for the whole process, so a repeated call
  // does nothing.
  if (GetClassInfoA(nullptr, "ListBox", &wc)) return;
  // CS_DBLCLKS is what makes the system send the WM_LBUTTONDBLCLK messages that OnMouse handles.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ListBoxProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = "ListBox";
  RegisterClassA(&wc);
}
