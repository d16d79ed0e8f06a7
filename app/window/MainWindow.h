// MainWindow: the viewer's one window. A GTK window with the menu bar, the
// label, the picture box (a platform window shown through the GTK host,
// into which the channel list is created) and the embedded web browser
// (a WebKitGTK view).
#pragma once

#include <string>

#include "platform/net/Http.h"

struct MainWindowOptions {
  // How long the directory's listing and the update notice may take.
  HttpOptions pageOptions;
  // When set: open the first category, wait for the window to settle,
  // write the window to this PNG and end the program.
  std::string screenshot;
};

// Builds the window, installs the desktop services, raises the creation
// event and runs until the window closes. Returns the exit status.
int RunMainWindow(const MainWindowOptions& options);
