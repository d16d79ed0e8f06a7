// The small menu commands: the maker's three sites and the about box.
#pragma once

#include <string>

#include "app/desktop/Desktop.h"

// The maker's sites.
const std::string& HomeSite();
const std::string& ForumHost();
const std::string& DownloadSite();

void OpenHomeSite(const DesktopServices& desktop);
void OpenForumSite(const DesktopServices& desktop);
void OpenDownloadSite(const DesktopServices& desktop);
void ShowAbout(const DesktopServices& desktop);
