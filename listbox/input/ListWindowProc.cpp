// The list window's procedure: hover, clicks, double clicks, right
// clicks, leaving, and the private repaint message. Everything else goes
// to the list box's own procedure.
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
// all lists.
HWND trackedListWindow = nullptr;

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

void MouseMove(HWND hwnd, LPARAM lParam) {
  TrackLeaving(hwnd);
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

void MouseLeave(HWND hwnd) {
  trackedListWindow = nullptr;
  if (ListState* state = FindListState(hwnd); state && state->hoveredRow != -1) LeaveHoveredRow(*state, 0, 0);
}

// A release below the last row clears the selection; a button on a row
// lets the list box finish its own handling (and let go of the mouse)
// before the control selects, toggles and raises its events.
LRESULT ButtonOnRow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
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
  DispatchClick(*state, message, hit.row, x, y);
  return result;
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
    case WM_NCDESTROY:
      // The list's background brush goes with the list window.
      ForgetListBackground(hwnd);
      if (trackedListWindow == hwnd) trackedListWindow = nullptr;
      break;
    default:
      break;
  }
  return PassToListProc(hwnd, message, wParam, lParam);
}
