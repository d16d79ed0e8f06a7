/*
 * Passes a window's accessibility announcements on to the host's listener, when it has one.
 */
#include "platform/win/Accessible.h"

#include "platform/win/detail/Windows.h"

void NotifyAccessibleEvent(HWND hwnd, const AccessibleEvent& event) {
  if (const auto& heard = win::Host().accessibleEvent) heard(hwnd, event);
}
