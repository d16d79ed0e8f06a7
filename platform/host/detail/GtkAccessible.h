// The GTK host's accessibility bridge: ATK objects for the platform
// windows that serve rows (platform/win/Accessible.h), under the host
// widget that shows their top-level window.
//
// The host widget's accessible has the serving windows as its children;
// a window's object has its rows as children, made only when asked for
// and kept while their rows live, found again by id as rows come and go.
// What windows announce is queued and turned into ATK signals once the
// loop is idle, after the change that caused it is complete.
#pragma once

#include <gtk/gtk.h>

#include "platform/win/Accessible.h"
#include "platform/win/WinUser.h"

// The accessible type of the host widget's class.
GType HostAreaAccessibleType();

// The host's accessibleEvent callback.
void HearAccessibleEvent(HWND hwnd, const AccessibleEvent& event);

// Kept by GtkHost.cpp: the widget showing a top-level window, null for none.
GtkWidget* HostWidgetOf(HWND topLevel);
// The top-level window a host widget shows.
HWND HostedWindowOf(GtkWidget* widget);
