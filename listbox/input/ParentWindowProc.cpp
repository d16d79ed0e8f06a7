// The parent window's procedure: it draws the list's rows, keeps the list
// as large as itself and erases the list's background.
#include <unordered_map>

#include "listbox/core/ListRegistry.h"
#include "listbox/input/WindowProcs.h"
#include "listbox/render/PaintRow.h"
#include "platform/controls/ListBox.h"

namespace {

// The brush that erases a list's background belongs to the list: made
// when first asked for, made again only when the colour changed, deleted
// with the list window.
struct BackgroundBrush {
  COLORREF colour;
  HBRUSH brush;
};

std::unordered_map<HWND, BackgroundBrush>& Brushes() {
  static std::unordered_map<HWND, BackgroundBrush> brushes;
  return brushes;
}

HBRUSH BrushOf(const ListState& state) {
  auto& brushes = Brushes();
  auto it = brushes.find(state.listWindow);
  if (it != brushes.end() && it->second.colour == state.backgroundColour) return it->second.brush;
  if (it != brushes.end()) DeleteObject(it->second.brush);
  HBRUSH brush = CreateSolidBrush(state.backgroundColour);
  brushes[state.listWindow] = {state.backgroundColour, brush};
  return brush;
}

// A record whose saved procedure is this one (its parent was already
// subclassed when it was made) must not call itself for ever.
LRESULT PassToParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (ListState* state = FindListStateByParent(hwnd); state && state->savedParentProc != ParentWindowProc)
    return CallWindowProcA(state->savedParentProc, hwnd, message, wParam, lParam);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void ForgetListBackground(HWND listWindow) {
  auto it = Brushes().find(listWindow);
  if (it == Brushes().end()) return;
  DeleteObject(it->second.brush);
  Brushes().erase(it);
}

LRESULT CALLBACK ParentWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM: {
      const DRAWITEMSTRUCT dis = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (dis.CtlType != ODT_LISTBOX) break;
      // PaintRow itself ignores windows without a list and rows without
      // an element (the -1 of an empty list's focus drawing).
      PaintRow(dis.hwndItem, static_cast<std::int32_t>(dis.itemID), &dis.rcItem, dis.hDC);
      return TRUE;
    }
    case WM_SIZE: {
      ListState* state = FindListStateByParent(hwnd);
      if (!state) break;
      const HWND list = state->listWindow;
      const LRESULT result = PassToParentProc(hwnd, message, wParam, lParam);
      // The list takes the parent's whole window size, border included.
      RECT outer{};
      GetWindowRect(hwnd, &outer);
      MoveWindow(list, 0, 0, outer.right - outer.left, outer.bottom - outer.top, TRUE);
      return result;
    }
    case WM_CTLCOLORLISTBOX: {
      ListState* state = FindListStateByParent(hwnd);
      if (!state) break;
      return reinterpret_cast<LRESULT>(BrushOf(*state));
    }
    default:
      break;
  }
  return PassToParentProc(hwnd, message, wParam, lParam);
}
