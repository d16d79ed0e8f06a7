// What is on now, under the playlist channels' names. Once a playlist's
// channels are in the list, its guides (the one its source names, else
// those its header names) are read off the window's thread; then each
// channel's line shows the programme on and when it ends, changing as
// programmes change, and a channel picked shows what is on and what
// comes next.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/guide/Guide.h"
#include "app/playlist/Playlist.h"
#include "platform/net/Http.h"

// The line under a channel's name for the programme on: "新闻联播（至 19:30）",
// the time in the user's own zone.
std::string ProgrammeLine(const GuideProgramme& programme);

// Reads the guides at `addresses` for the playlist's channels shown as
// `items` (each item with the index of its channel in the playlist), and
// shows what is on once each is read. `told` hears, on the window's
// thread, how each guide went, in the user's words. Call on the window's
// thread.
void LoadProgrammes(std::vector<std::string> addresses, std::shared_ptr<const Playlist> playlist,
                    std::vector<std::pair<std::int32_t, std::uint32_t>> items, const HttpOptions& options,
                    std::function<void(const std::string& outcome)> told);
// Forgets every guide read, and lets the reads still going end on their
// own, unheard: the list is about to be emptied.
void ForgetProgrammes();
// Ends the reads and waits for them; for exit.
void StopLoadingProgrammes();

// A copy of a channel (a favourite's) shows the same line as the channel,
// now and as programmes change, until it stops or the list is emptied.
void MirrorProgrammes(std::int32_t copy, std::int32_t original);
void StopMirroring(std::int32_t copy);

// What is on `item` now and what comes next: "正在播出：新闻联播（19:00–19:30）；
// 下一个：天气预报（19:30）"; empty when no guide has it.
std::string NowAndNext(std::int32_t item);
