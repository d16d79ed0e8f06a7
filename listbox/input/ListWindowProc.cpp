// The list window's procedure: hover, clicks, double clicks, right
// clicks, leaving, keys, the focus, the private repaint message and the
// accessibility messages.
// Everything else goes to the list box's own procedure.
//
// The list's record is found once per message, and again only after
// foreign code has run (the list box's own procedure, an event handler),
// which may have changed the control's state.
#include "listbox/core/ListRegistry.h"
#include "listbox/core/Rows.h"
#include "listbox/input/Interaction.h"
#include "listbox/input/WindowProcs.h"
#include "listbox/render/PaintRow.h"
#include "platform/controls/ListBox.h"

namespace {

// The list window for which a leave notification is requested; one for
// all lists. It is also the window the pointer is known to be in.
HWND trackedListWindow = nullptr;

// The list window whose last left press was a double click, until the
// release that ends it; one mouse for all lists.
HWND doubleClickedListWindow = nullptr;

// The list window that has a hover search waiting in its queue, so that a
// burst of row changes asks for one.
HWND hoverSearchPosted = nullptr;

// Finds the row under the pointer again; posted by the list to itself.
constexpr UINT WM_FIND_HOVER_AGAIN = WM_USER + 2;

struct Hit {
  bool onRow;
  std::int32_t row;
};

// A point for which the list box sets the high word of its answer
// (outside the client area, below the last row, an empty list) is on no
// row. The list box answers rows in 16 bits; rows beyond 65,535 are found
// again from the top row, which is never that far from a visible one.
Hit HitTestRow(HWND list, LPARAM lParam, std::int32_t y) {
  const auto answer = static_cast<DWORD>(SendMessageA(list, LB_ITEMFROMPOINT, 1, lParam));
  if (HIWORD(answer)) return {false, -1};
  const auto top = static_cast<std::int32_t>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
  const std::int32_t row = top + ((static_cast<std::int32_t>(LOWORD(answer)) - top) & 0xFFFF);
  RECT rect{};
  SendMessageA(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
  return {y <= rect.bottom, row};
}

// x is the low word unsigned, y the high word signed.
std::int32_t MouseX(LPARAM lParam) { return static_cast<std::int32_t>(LOWORD(static_cast<DWORD_PTR>(lParam))); }
std::int32_t MouseY(LPARAM lParam) {
  return static_cast<std::int32_t>(static_cast<std::int16_t>(HIWORD(static_cast<DWORD_PTR>(lParam))));
}

LRESULT PassToListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (ListState* state = FindListState(hwnd); state && state->savedListProc != ListWindowProc)
    return CallWindowProcA(state->savedListProc, hwnd, message, wParam, lParam);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The hovered row stops being hovered: repaint it, then say so.
void LeaveHoveredRow(ListState& state, std::int32_t x, std::int32_t y) {
  const std::int32_t old = state.hoveredRow;
  state.hoveredRow = -1;
  PaintRow(state, old);
  Raise(state.handlers.onRowLeave, RowHandle(state, old), x, y);
}

void EnterRow(HWND hwnd, std::int32_t row, std::int32_t x, std::int32_t y) {
  ListState* state = FindListState(hwnd);
  if (!state) return;
  state->hoveredRow = row;
  PaintRow(*state, row);
  Raise(state->handlers.onRowEnter, RowHandle(*state, row), x, y);
}

// Leave tracking is asked once per entry into the window.
void TrackLeaving(HWND hwnd) {
  if (trackedListWindow == hwnd) return;
  trackedListWindow = hwnd;
  TRACKMOUSEEVENT tme{16, TME_LEAVE, hwnd, 0};
  TrackMouseEvent(&tme);
}

// The hover goes to the row at the point in lParam, as a mouse move there
// would take it.
void HoverAt(HWND hwnd, LPARAM lParam) {
  const std::int32_t x = MouseX(lParam), y = MouseY(lParam);
  const Hit hit = HitTestRow(hwnd, lParam, y);
  ListState* state = FindListState(hwnd);
  if (!state) return;
  if (!hit.onRow) {
    if (state->hoveredRow != -1) LeaveHoveredRow(*state, x, y);
    return;
  }
  if (hit.row == state->hoveredRow) {
    TrackServiceIconHover(*state, hit.row, x, y);
    return;
  }
  if (state->hoveredRow != -1) LeaveHoveredRow(*state, x, y);
  EnterRow(hwnd, hit.row, x, y);
}

void MouseMove(HWND hwnd, LPARAM lParam) {
  TrackLeaving(hwnd);
  HoverAt(hwnd, lParam);
}

// Rows that move under a pointer standing still (scrolled, opened,
// closed, added, removed, resized) leave the hover on a row the pointer is
// no longer over. The row under the pointer is found again once the
// change is complete, through the queue: the operation that moved the
// rows finishes before any handler hears of the new hover.
void HoverFollowsRows(HWND hwnd) {
  if (trackedListWindow != hwnd || hoverSearchPosted == hwnd) return;
  hoverSearchPosted = hwnd;
  PostMessageA(hwnd, WM_FIND_HOVER_AGAIN, 0, 0);
}

// Only while the pointer is in the list: after it left, nothing is hovered.
void FindHoverAgain(HWND hwnd) {
  if (hoverSearchPosted == hwnd) hoverSearchPosted = nullptr;
  if (trackedListWindow != hwnd) return;
  POINT pointer{};
  GetCursorPos(&pointer);
  ScreenToClient(hwnd, &pointer);
  HoverAt(hwnd, MAKELPARAM(pointer.x, pointer.y));
}

// The list box changes or moves its rows, and then the hover follows.
LRESULT ChangeRows(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = PassToListProc(hwnd, message, wParam, lParam);
  HoverFollowsRows(hwnd);
  return result;
}

void MouseLeave(HWND hwnd) {
  trackedListWindow = nullptr;
  if (ListState* state = FindListState(hwnd); state && state->hoveredRow != -1) LeaveHoveredRow(*state, 0, 0);
}

// True for the release that ends a double click in `hwnd`; any release
// ends the double click.
bool EndsDoubleClick(HWND hwnd, UINT message) {
  if (message == WM_LBUTTONDBLCLK) doubleClickedListWindow = hwnd;
  if (message != WM_LBUTTONUP || doubleClickedListWindow != hwnd) return false;
  doubleClickedListWindow = nullptr;
  return true;
}

// A release below the last row clears the selection; a button on a row
// lets the list box finish its own handling (and let go of the mouse)
// before the control selects, toggles and raises its events.
LRESULT ButtonOnRow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool secondRelease = EndsDoubleClick(hwnd, message);
  const std::int32_t x = MouseX(lParam), y = MouseY(lParam);
  const Hit hit = HitTestRow(hwnd, lParam, y);
  if (!hit.onRow) {
    if (message == WM_LBUTTONUP)
      if (ListState* state = FindListState(hwnd); state && state->selectedRow != -1) ClearSelection(*state);
    return PassToListProc(hwnd, message, wParam, lParam);
  }
  const LRESULT result = PassToListProc(hwnd, message, wParam, lParam);
  ListState* state = FindListState(hwnd);
  if (!state) return result;
  if (message == WM_RBUTTONDOWN) {
    const std::int32_t handle = RowHandle(*state, hit.row);
    Raise(IsGroupHandle(*state, handle) ? state->handlers.onGroupRightDown : state->handlers.onItemRightDown, handle,
          x, y);
    return result;
  }
  if (message == WM_LBUTTONUP && hit.row != state->selectedRow) MoveSelection(*state, hit.row);
  if (secondRelease)
    DispatchDoubleClickRelease(*state, hit.row, x, y);
  else
    DispatchClick(*state, message, hit.row, x, y);
  return result;
}

// The list box hears of the focus first; then the selected row is
// repainted with or without its focus frame.
LRESULT FocusChange(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = PassToListProc(hwnd, message, wParam, lParam);
  if (ListState* state = FindListState(hwnd); state && state->selectedRow != -1) PaintRow(*state, state->selectedRow);
  return result;
}

// Keys the control does not use, and characters it cannot match, go on to
// the list box.
LRESULT KeyPressed(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ListState* state = FindListState(hwnd);
  if (state && message == WM_KEYDOWN && KeyDown(*state, static_cast<UINT>(wParam))) return 0;
  if (state && message == WM_CHAR && CharTyped(*state, static_cast<char32_t>(wParam))) return 0;
  return PassToListProc(hwnd, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK ListWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_REPAINT_ROW:
      PaintRow(hwnd, static_cast<std::int32_t>(wParam));
      return 1;
    case WM_MOUSEMOVE:
      MouseMove(hwnd, lParam);
      break;
    case WM_MOUSELEAVE:
      MouseLeave(hwnd);
      break;
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      return ButtonOnRow(hwnd, message, wParam, lParam);
    case WM_KEYDOWN:
    case WM_CHAR:
      return KeyPressed(hwnd, message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      return FocusChange(hwnd, message, wParam, lParam);
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
    case LB_RESETCONTENT:
    case LB_REPLACEROWS:
    case LB_SETITEMHEIGHT:
    case LB_SETTOPINDEX:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
    case WM_SIZE:
      return ChangeRows(hwnd, message, wParam, lParam);
    case WM_ACC_DESCRIBE:
    case WM_ACC_DESCRIBEROW:
    case WM_ACC_FINDROW:
    case WM_ACC_DOACTION:
      return AnswerAccessibility(hwnd, message, wParam, lParam);
    case WM_FIND_HOVER_AGAIN:
      FindHoverAgain(hwnd);
      return 0;
    case WM_NCDESTROY:
      // The list's background brush goes with the list window.
      ForgetListBackground(hwnd);
      if (trackedListWindow == hwnd) trackedListWindow = nullptr;
      if (doubleClickedListWindow == hwnd) doubleClickedListWindow = nullptr;
      if (hoverSearchPosted == hwnd) hoverSearchPosted = nullptr;
      break;
    default:
      break;
  }
  return PassToListProc(hwnd, message, wParam, lParam);
}
