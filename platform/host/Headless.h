/// \file
/// The headless host: windows with no desktop, for tests and snapshots.
/// Input goes in through the injection calls of the window system; this
/// adds running the loop until nothing is left and reading what was drawn.
/// A program without the GTK host calls StartWindowSystem() before its
/// windows paint.
#pragma once

#include <string>

#include "platform/win/WinUser.h"

/// Handles every pending message, paints and due timers included; false
/// when WM_QUIT came (it is posted again for the main loop).
bool RunUntilIdle();

/// A pixel of a top-level window's surface, CLR_INVALID outside it.
COLORREF SurfacePixel(HWND topLevel, int x, int y);
/// Writes a top-level window's surface to a PNG file; false for a window
/// that is not top-level or a file that cannot be written.
bool WriteSurfacePng(HWND topLevel, const std::string& path);

/// A press and a release at one screen point, handled at once.
void Click(MouseButton button, int x, int y);
