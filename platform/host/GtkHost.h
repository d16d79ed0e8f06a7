/// \file
/// The GTK host: our top-level windows as GTK widgets on a real desktop.
///
/// StartGtkHost() joins the platform's message loop to GLib's main loop
/// (one thread serves both: platform messages, paints and timers run from
/// a GSource; PostMessageA from another thread wakes the loop; nested
/// loops of either kind keep the other running). CreateHostWidget() gives
/// a widget that shows one top-level platform window, sized to it and
/// repainting only what changed, and feeds it the pointer, wheel, keys and
/// focus in the platform's screen coordinates. The widget's ATK object
/// shows the windows in it that serve rows (platform/win/Accessible.h) to
/// screen readers, through GTK's AT-SPI bridge.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/win/WinUser.h"

/// Call after gtk_init, before the first window paints; it starts the
/// window system too, and calls after the first do nothing. The desktop's
/// double-click time and distance come from GtkSettings.
void StartGtkHost();

/// A widget showing `topLevel` (a window without a parent), asking for the
/// window's size at least; given more by its container, the window grows
/// to it. The platform's screen coordinates are the widget's, moved by the
/// window's position. NULL for a window that is not top-level.
GtkWidget* CreateHostWidget(HWND topLevel);

/// Runs `task` on GTK's thread soon; callable from any thread. Tasks run in
/// the order given, a few milliseconds' worth at a turn of the loop, so
/// that a flood of them never holds up the window's own events for long.
void RunOnGtkThread(std::function<void()> task);
/// The tasks not run yet go unrun: for the end of a window whose tasks
/// they are.
void DropGtkThreadTasks();
