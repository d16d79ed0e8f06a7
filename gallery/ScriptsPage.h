// The gallery's "Scripts" page: a grouped list created for UTF-8, with
// channel names in a dozen scripts, right to left and left to right,
// joined, reordered and stacked, and emoji.
#pragma once

#include "gallery/ListBoxPage.h"

HWND CreateScriptsPage(LogLine log);
// The page's list.
HWND ListOfScriptsPage();
