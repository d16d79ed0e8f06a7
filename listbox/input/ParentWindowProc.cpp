#include "listbox/core/ListRegistry.h"
#include "listbox/input/WindowProcs.h"

LRESULT PassToParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (ListState* state = FindListStateByParent(hwnd))
    return CallWindowProcA(state->savedParentProc, hwnd, message, wParam, lParam);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK ParentWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return PassToParentProc(hwnd, message, wParam, lParam);
}
