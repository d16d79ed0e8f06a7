// The viewer's program-wide objects, its start and exit, and the small
// menu commands: the maker's three sites and the about box.
#pragma once

#include <string>

#include "listbox/QQListBox.h"

// The one list object of the program.
QQListBox& TheChannelList();

// Start: the list control's program-wide state; exit: the same released.
void StartViewer();
void ExitViewer();

// The maker's sites.
const std::string& HomeSite();
const std::string& ForumHost();
const std::string& DownloadSite();

void OpenHomeSite();
void OpenForumSite();
void OpenDownloadSite();
void ShowAbout();
