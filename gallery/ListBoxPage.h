// The gallery's "ListBox" page: an owner-drawn list box with rows in the
// three heights the grouped list uses, its scroll bar, selection and
// keys, and a report of what the list and its parent receive.
#pragma once

#include <functional>
#include <string>

#include "platform/win/WinUser.h"

using LogLine = std::function<void(const std::string&)>;

// Creates the page as a top-level platform window; returns it.
HWND CreateListBoxPage(LogLine log);
// The list box of the page.
HWND ListBoxOfPage(HWND page);
