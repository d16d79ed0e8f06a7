// The channel list in the main window: made when the window is created,
// filled from its sources (the directory site, playlists) without blocking
// the window, refreshed on request, and a double-clicked channel played in
// the embedded browser.
#pragma once

#include <cstdint>
#include <vector>

#include "app/sources/Sources.h"
#include "platform/net/Http.h"
#include "platform/win/WinUser.h"

// The sources the list is filled from, in order; the directory site alone
// until set. Takes effect at the next load.
void SetChannelSources(std::vector<Source> sources);
const std::vector<Source>& ChannelSources();

// Creates the list in the picture box (small view), registers PlayChannel
// for double clicks and starts loading the sources.
void OnMainWindowCreated(HWND pictureBox, const HttpOptions& options = {});

// Loading runs each source's fetch (and a playlist's reading) on a worker
// thread of its own and adds its channels on the window's thread (through
// the desktop's runOnWindowThread), as each arrives. While any runs, and
// when any fails, the list shows a hint that says so; a failing source
// never empties another. Starting again while a load runs does nothing.
// Call on the window's thread.
void StartLoadingChannels(const HttpOptions& options = {});
// The list emptied and loaded again (F5, 刷新频道列表).
void RefreshChannels();
bool ChannelsLoading();
// Cancels a running load and waits for its worker; for exit.
void StopLoadingChannels();

// Shows the channel (a directory channel: DirectorySiteRoot followed by its
// link address; a playlist channel: its address), names it in the
// window's title and marks its row.
void PlayChannel(std::int32_t itemHandle, std::int32_t x, std::int32_t y);
