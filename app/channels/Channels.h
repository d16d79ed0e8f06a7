// The channel list in the main window: made when the window is created,
// filled from its sources (the directory site, playlists) without blocking
// the window, refreshed on request, and a double-clicked channel played in
// the embedded browser or the player.
#pragma once

#include <cstdint>
#include <vector>

#include "app/sources/Sources.h"
#include "platform/net/Http.h"
#include "platform/win/WinUser.h"

// The sources the list is filled from, in order; the directory site alone
// until set. Takes effect at the next load. With a `savedIn` file, the
// sources added and removed below are written there as well; without one
// (playlists named on the command line) they change this run only.
void SetChannelSources(std::vector<Source> sources, std::filesystem::path savedIn = {});
const std::vector<Source>& ChannelSources();

// Where the channel check's verdicts are read from now and written to
// after each check (CheckResults.h); without a file they are kept for this
// run only. Each load greys the channels found dead, says in the status
// area when they were checked and whether that is over a day ago, and puts
// the playable ones first.
void SetCheckResultsFile(std::filesystem::path file);

// Where the settings are read from now and written to as they change (the
// last channel played, the start option below); without a file they are
// kept for this run only. The last channel, when there is one, is selected
// once its source has loaded, and played when the option is on.
void SetSettingsFile(std::filesystem::path file);
bool PlayLastChannelAtStart();
void SetPlayLastChannelAtStart(bool play);
// The player's volume, 0 … 1, kept with the settings.
double PlayerVolume();
void SetPlayerVolume(double volume);

// The menu's source commands: a source added at the end, or the one at
// `index` removed, then the list loaded again. False, nothing changed,
// when a load runs, the source is there already or the index names none;
// or when the saved sources cannot be written.
bool AddChannelSource(const Source& source);
bool RemoveChannelSource(std::size_t index);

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

// The channel check: every playlist channel's stream (or those of one
// group) checked in the background (StreamCheck.h), each channel set
// online or offline as its verdict comes, the progress in the status area
// ("已检查 n / N，m 个无法播放"), and the groups sorted playable first when
// it ends. False when a check or a load runs. Stopping ends it soon,
// leaving what was found; loading the list again stops it. A group's
// right-click menu offers it for the group. Call on the window's thread.
bool StartChannelCheck(std::int32_t group = 0);
void StopChannelCheck();
bool ChannelCheckRunning();

// Shows the channel (a directory channel: DirectorySiteRoot followed by its
// link address, in the browser; a playlist channel: its stream, with its
// request headers and logo, in the player), names it in the window's
// title, marks its row and keeps it as the last channel.
void PlayChannel(std::int32_t itemHandle, std::int32_t x, std::int32_t y);
