#include "listbox/core/ListRegistry.h"
#include "listbox/input/WindowProcs.h"

LRESULT PassToParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A record whose saved procedure is this one (its parent was already
  // subclassed when it was made) must not call itself for ever.
  if (ListState* state = FindListStateByParent(hwnd); state && state->savedParentProc != ParentWindowProc)
    return CallWindowProcA(state->savedParentProc, hwnd, message, wParam, lParam);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK ParentWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return PassToParentProc(hwnd, message, wParam, lParam);
}
