// The two window procedures the control puts in place: one for the list
// box, one for the window that holds it.
#pragma once

#include "platform/win/WinUser.h"

// The control's private message: repaint the row in wParam at once and
// answer 1. The control's own code calls the painting directly; the list
// window still answers the message for programs that send it.
constexpr UINT WM_REPAINT_ROW = WM_USER + 1;

LRESULT CALLBACK ListWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ParentWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The flash timer's routine: moves every flashing avatar of the program.
void CALLBACK FlashTick(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

// Deletes the background brush that the parent procedure made for a list.
void ForgetListBackground(HWND listWindow);
