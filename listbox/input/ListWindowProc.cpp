#include "listbox/core/ListRegistry.h"
#include "listbox/input/WindowProcs.h"

LRESULT PassToListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (ListState* state = FindListState(hwnd); state && state->savedListProc != ListWindowProc)
    return CallWindowProcA(state->savedListProc, hwnd, message, wParam, lParam);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK ListWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The list's background brush goes with the list window.
  if (message == WM_NCDESTROY) ForgetListBackground(hwnd);
  return PassToListProc(hwnd, message, wParam, lParam);
}
