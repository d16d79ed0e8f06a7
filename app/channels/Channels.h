// The channel list in the main window: made when the window is created,
// filled from its sources (the directory site, playlists) without blocking
// the window, refreshed on request, a double-clicked channel played in
// the embedded browser or the player, right-click menus on channels and
// groups, and the favourites.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "app/sources/Sources.h"
#include "platform/net/Http.h"
#include "platform/win/WinUser.h"

// The sources the list is filled from, in order; the directory site alone
// until set. Takes effect at the next load. With a `savedIn` file, the
// sources added and removed below are written there as well; without one
// (playlists named on the command line) they change this run only.
void SetChannelSources(std::vector<Source> sources, std::filesystem::path savedIn = {});
// The sources saved in `file` (Sources.h), added to and removed from there.
void LoadSavedChannelSources(std::filesystem::path file);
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
// The list's view (kLargeView, kMediumView, kSmallView), kept with the
// settings; the large view shows what is on under each name, the medium
// view under the selected one, whose row grows for it.
std::int32_t ChannelListView();
void SetChannelListView(std::int32_t view);
// Whether the channels the check found dead are left out of the list,
// kept with the settings; a change loads the list again.
bool HideDeadChannels();
void SetHideDeadChannels(bool hide);
// The list's width in the window, kept with the settings.
std::int32_t ChannelListWidth();
void SetChannelListWidth(std::int32_t width);
// The player's volume, 0 … 1, kept with the settings.
double PlayerVolume();
void SetPlayerVolume(double volume);

// Where the favourites are read from now and written to as they change
// (Favourites.h); without a file they are kept for this run only. A load
// makes the group 收藏 first, when there are favourites, and puts in it a
// copy of each favourite channel as its source arrives (name, address,
// logo and headers of the original, which it plays as), in the order the
// favourites were added. A favourite whose channel is not in the list
// stays kept. The group goes when it holds no copy (once the load is
// over); since a list only appends groups, a group made again for a
// favourite added then stands last until the next load.
void SetFavouritesFile(std::filesystem::path file);

// The menu's source commands: a source added at the end, or the one at
// `index` removed, then the list loaded again. False, nothing changed,
// when a load runs, the source is there already or the index names none;
// or when the saved sources cannot be written.
bool AddChannelSource(const Source& source);
bool RemoveChannelSource(std::size_t index);

// Creates the list in the picture box (small view), registers PlayChannel
// for double clicks and the right-click menus, and starts loading the
// sources. A channel's menu: 播放, 添加到收藏 or 从收藏中移除, 复制地址 (what
// playing it opens: a stream, or a directory channel's page), 检查此频道
// (a playlist channel's); a group's: 全部展开, 全部折叠, 检查本组频道.
void OnMainWindowCreated(HWND pictureBox, const HttpOptions& options = {});

// Loading runs each source's fetch (and a playlist's reading) on a worker
// thread of its own and adds its channels on the window's thread (through
// the desktop's runOnWindowThread), as each arrives. While any runs, and
// when any fails, the list shows a hint that says so; a failing source
// never empties another. Starting again while a load runs does nothing.
// Call on the window's thread.
void StartLoadingChannels(const HttpOptions& options = {});
// The list emptied and loaded again (F5, 刷新频道列表); a load that runs
// (a source that never finishes, say) is given up for the new one.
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
// A favourite's copy and its original show the same verdict.
bool StartChannelCheck(std::int32_t group = 0);
// The same for these channels, those of them that are playlist channels
// (a channel's menu checks one).
bool StartChannelCheckOf(std::span<const std::int32_t> channels);
void StopChannelCheck();
bool ChannelCheckRunning();

// Shows the channel (a directory channel: DirectorySiteRoot followed by its
// link address, in the browser; a playlist channel: its stream, with its
// request headers and logo, in the player), names it in the window's
// title, marks its row and keeps it as the last channel.
void PlayChannel(std::int32_t itemHandle, std::int32_t x, std::int32_t y);

// A channel's address: a playlist channel's stream, a directory channel's
// link (relative to DirectorySiteRoot); a favourite's copy gives its
// original's. Empty for a handle that names no channel. The list reads
// every channel's address through here alone.
std::string ChannelAddress(std::int32_t item);

// The search above the list: only the channels whose names contain
// `text`, in any case of any script, each group with one shown open over
// them; empty text shows the list as it was before, groups, selection and
// scroll. The filter stays on as the list loads or changes. While it
// finds nothing, the list's hint says so.
void FilterChannels(const std::string& text);
// The status area speaks of the selected channel: why it does not play
// and when that was found, else what is on and what comes next, else its
// name. A click on a channel, its menu and playing it do the same.
void ShowWhatIsOnSelected();

// The first channel the list shows, 0 when it shows none.
std::int32_t FirstChannelShown();

// The first playlist channel in the list's order, shown: its group opened
// at the top of the list, itself selected. 0 when the list has none.
std::int32_t ShowFirstPlaylistChannel();

