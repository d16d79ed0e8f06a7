// The channel list in the main window: made when the window is created,
// filled from the directory without blocking the window, refreshed on
// request, and a double-clicked channel played in the embedded browser.
#pragma once

#include <cstdint>

#include "platform/net/Http.h"
#include "platform/win/WinUser.h"

// Creates the list in the picture box (small view), registers PlayChannel
// for double clicks and starts loading the directory.
void OnMainWindowCreated(HWND pictureBox, const HttpOptions& options = {});

// Loading runs the fetch on a worker thread and adds the channels on the
// window's thread (through the desktop's runOnWindowThread). While it
// runs, and when it fails, the list shows a hint that says so. Starting
// again while a load runs does nothing. Call on the window's thread.
void StartLoadingChannels(const HttpOptions& options = {});
// The list emptied and loaded again (F5, 刷新频道列表).
void RefreshChannels();
bool ChannelsLoading();
// Cancels a running load and waits for its worker; for exit.
void StopLoadingChannels();

// Shows DirectorySiteRoot followed by the channel's link address, names the
// channel in the window's title and marks its row.
void PlayChannel(std::int32_t itemHandle, std::int32_t x, std::int32_t y);
