// What is on now, under the playlist channels' names. Once a playlist's
// channels are in the list, its guides are read by a job; then each
// channel's line shows the programme on and when it ends, changing as
// programmes change, and a channel picked shows what is on and what comes
// next.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "app/jobs/Jobs.h"
#include "app/model/ChannelModel.h"
#include "app/readers/Guide.h"
#include "app/viewer/ChannelRows.h"
#include "platform/net/Http.h"

// The line under a channel's name for the programme on: "新闻联播（至 19:30）",
// the time in the user's own zone.
std::string ProgrammeLine(const GuideProgramme& programme);

class ProgrammeLines {
 public:
  ProgrammeLines(Jobs& jobs, const ChannelModel& model, ChannelRows& rows) : jobs_(jobs), model_(model), rows_(rows) {}
  ~ProgrammeLines();
  ProgrammeLines(const ProgrammeLines&) = delete;
  ProgrammeLines& operator=(const ProgrammeLines&) = delete;

  // Reads the guides at `addresses` for `channels` (of one playlist), and
  // shows what is on once each is read. `told` hears, on the window's
  // thread, how each guide went, in the user's words.
  void Load(std::vector<std::string> addresses, std::shared_ptr<const Playlist> playlist, std::vector<ChannelId> channels,
            const HttpOptions& options, std::function<void(const std::string& outcome)> told);
  // Forgets every guide read, and the reads still going end unheard: the
  // list is about to be emptied.
  void Forget();
  // The window whose timer changes the lines as programmes change: the
  // list's parent.
  void SetTimerWindow(HWND window) { timerWindow_ = window; }
  // Writes the lines as they are now on every row (a favourite's copy too).
  void ShowLines();
  // What is on the channel now and what comes next: "正在播出：新闻联播（19:00–19:30）；
  // 下一个：天气预报（19:30）"; empty when no guide has it.
  std::string NowAndNext(ChannelId channel) const;

 private:
  struct Shown {
    std::size_t guide;
    Guide::Channel channel;
    std::int32_t shiftMinutes;  // the playlist's tvg-shift
  };
  UINT_PTR TimerId() const { return reinterpret_cast<UINT_PTR>(this); }
  void ShowGuide(std::shared_ptr<const Guide> guide, std::vector<std::pair<ChannelId, Shown>> shown);
  // What is on the channel at `time`, at the times it shows it.
  std::optional<GuideProgramme> On(const Shown& shown, GuideTime time) const;

  Jobs& jobs_;
  const ChannelModel& model_;
  ChannelRows& rows_;
  HWND timerWindow_ = nullptr;
  CancelToken token_;
  std::vector<std::shared_ptr<const Guide>> guides_;
  absl::flat_hash_map<ChannelId, Shown> byChannel_;  // each channel takes the first guide that has it
  std::set<std::pair<std::size_t, std::int32_t>> shifts_;  // each guide's shifts its channels take
};
