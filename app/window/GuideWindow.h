// The programme guide's windows: the grid (节目指南) in a window of its own
// with a bar of buttons over it, and the guide settings (节目单设置).
#pragma once

#include <gtk/gtk.h>

#include "app/viewer/Viewer.h"

// Opens the grid on now over `owner`, or brings it forward when it is open.
void OpenGuideWindow(Viewer& viewer, GtkWindow* owner);
// Closes it, as the main window does when it goes.
void CloseGuideWindow();

// The guide settings: the offset of every channel and of each source,
// whether a reminder plays its channel, and whether the search looks in
// descriptions.
void ShowGuideSettings(Viewer& viewer, GtkWindow* owner);
