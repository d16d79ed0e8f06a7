// The channel list in the main window: made and filled when the window is
// created, and a double-clicked channel played in the embedded browser.
#pragma once

#include <cstdint>

#include "platform/net/Http.h"
#include "platform/win/WinUser.h"

// Creates the list in the picture box (small view), fills it from the
// directory and registers PlayChannel for double clicks.
void OnMainWindowCreated(HWND pictureBox, const HttpOptions& options = {});

// Shows DirectorySiteRoot followed by the channel's link address.
void PlayChannel(std::int32_t itemHandle, std::int32_t x, std::int32_t y);
