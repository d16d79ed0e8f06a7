// The gallery's grouped-list page: real lists made with CreateList, one
// per view mode and one with a look of its own.
#pragma once

#include <string>
#include <vector>

#include "gallery/ListBoxPage.h"

HWND CreateQQListBoxPage(LogLine log);
// The first list of the page (large view).
HWND FirstListOfPage(HWND page);
// Puts every list of the page in view 0 (large), 1 (medium) or 2 (small),
// with or without the enlarged selected row.
void SetViewOfPage(int view, bool enlarge);
// Operations a button can run on every list of the page, on its selected
// item or its selected item's group.
const std::vector<std::string>& PageOperations();
void RunOnPage(const std::string& operation);
