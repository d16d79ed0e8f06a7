// The gallery's grouped-list page: real lists made with CreateList, one
// per view mode and one with a look of its own.
#pragma once

#include "gallery/ListBoxPage.h"

HWND CreateQQListBoxPage(LogLine log);
// The first list of the page (large view).
HWND FirstListOfPage(HWND page);
