// MainWindow: the viewer's one window. A GTK window with the menu bar, the
// label, the picture box (a platform window shown through the GTK host,
// into which the channel list is created) and the embedded web browser
// (a WebKitGTK view).
#pragma once

#include <string>

#include "app/desktop/Desktop.h"
#include "app/viewer/Viewer.h"
#include "platform/net/Http.h"

struct MainWindowOptions {
  // How long the directory's listing and the update notice may take.
  HttpOptions pageOptions;
  // When set: open the first category, wait for the window to settle,
  // write the window to this PNG and end the program.
  std::string screenshot;
};

// The desktop's services as the window gives them: GTK's dialogs, the
// window's browser, player, labels and menus, GLib's loop for the window's
// thread. For the viewer the window shows.
DesktopServices GtkDesktop();

// Builds the window, raises the creation event on the viewer and runs
// until the window closes; the viewer's jobs are stopped then. Returns the
// exit status.
int RunMainWindow(Viewer& viewer, const MainWindowOptions& options);
