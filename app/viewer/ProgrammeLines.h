// What is on now, under the playlist channels' names. Once a playlist's
// channels are in the list, a job shows what the store keeps of its guides
// at once, then fetches each guide that is due (twelve hours after it was
// last fetched, asking whether it changed) into the store and shows the
// fresh copy; each channel's line shows the programme on and when it ends,
// changing as programmes change, and a channel picked shows what is on and
// what comes next.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "app/jobs/Jobs.h"
#include "app/model/ChannelModel.h"
#include "app/model/GuideChoice.h"
#include "app/readers/Guide.h"
#include "app/store/GuideStore.h"
#include "app/viewer/ChannelRows.h"
#include "platform/net/Http.h"

// The line under a channel's name for the programme on: "新闻联播（至 19:30）",
// the time in the user's own zone.
std::string ProgrammeLine(const GuideProgramme& programme);

class ProgrammeLines {
 public:
  ProgrammeLines(Jobs& jobs, GuideStore& store, const ChannelModel& model, ChannelRows& rows)
      : jobs_(jobs), store_(store), model_(model), rows_(rows) {}
  ~ProgrammeLines();
  ProgrammeLines(const ProgrammeLines&) = delete;
  ProgrammeLines& operator=(const ProgrammeLines&) = delete;

  // Shows what is on for `channels` (of one playlist) from the guides at
  // `addresses`, kept and fetched. `told` hears, on the window's thread,
  // how each guide went, in the user's words.
  using Told = std::function<void(const std::string& outcome)>;
  // A channel with a guide channel chosen by hand (`choices`) takes that
  // one, from its guide alone.
  void Load(std::vector<std::string> addresses, std::shared_ptr<const Playlist> playlist, std::vector<ChannelId> channels,
            const HttpOptions& options, Told told, const std::map<ChannelId, GuideChoice>& choices = {});
  // Every guide loaded shown again (from the store, unless due) with the
  // guide channels chosen by hand now.
  void ChooseAgain(const std::map<ChannelId, GuideChoice>& choices);
  // The guides of a source's channels, in their order.
  std::vector<std::string> AddressesOf(std::uint32_t source) const;
  // Forgets every guide read, and the reads still going end unheard: the
  // list is about to be emptied.
  void Forget();
  // Called on the window's thread each time a guide is shown or shown anew.
  void SetGuideShown(std::function<void()> shown) { guideShown_ = std::move(shown); }
  // The window whose timer changes the lines as programmes change: the
  // list's parent.
  void SetTimerWindow(HWND window) { timerWindow_ = window; }
  // How much later than their guides say each source's channels show
  // their programmes, on top of their tvg-shift (the guide settings'
  // offsets), by source; the lines follow at once.
  void SetOffsets(std::vector<std::int32_t> minutesBySource);
  // How long each source's guides are kept before they are fetched again,
  // by the source's index, in seconds; others take twelve hours.
  void SetRefreshIntervals(std::vector<GuideTime> secondsBySource) { refreshSeconds_ = std::move(secondsBySource); }
  // Writes the lines as they are now on every row (a favourite's copy too).
  void ShowLines();
  // Where the channel's programmes are kept: its guide's address and the
  // guide channel's id, and how much later it shows them (its tvg-shift
  // and offsets); none when no guide has it.
  struct GuideChannel {
    std::string address, id;
    std::int32_t shiftMinutes = 0;
  };
  std::optional<GuideChannel> GuideChannelOf(ChannelId channel) const;
  // What is on the channel now and what comes next: "正在播出：新闻联播（19:00–19:30）；
  // 下一个：天气预报（19:30）"; empty when no guide has it.
  std::string NowAndNext(ChannelId channel) const;
  // The line under the channel's name: what is on now; empty when nothing.
  std::string LineOf(ChannelId channel) const;

 private:
  struct Shown {
    std::size_t guide;  // its slot
    Guide::Channel channel;
    std::int32_t shiftMinutes;  // the playlist's tvg-shift
    std::uint32_t source;
  };
  // A guide in the order guides are taken in, and the channels it shows.
  struct Slot {
    std::string address;
    std::shared_ptr<const Guide> guide;
    std::vector<std::pair<ChannelId, Shown>> shown;
  };
  // What a job loading one playlist's guides works from.
  struct GuideLoad {
    struct Entry {
      ChannelId id;
      std::uint32_t entry;  // in the playlist
    };
    std::shared_ptr<const Playlist> playlist;
    std::uint32_t source = 0;
    std::shared_ptr<const std::vector<Entry>> entries;
    std::vector<std::string> addresses;
    std::size_t firstSlot = 0;
    // Of one reading of the guides:
    bool quiet = false;  // shown again: how each guide went was said
    std::map<ChannelId, GuideChoice> choices;  // the entries' guide channels chosen by hand
    GuideRequest request;
    GuideTime now = 0;
    GuideTime refreshSeconds = 0;
    HttpOptions fetching;
    Told told;
  };
  UINT_PTR TimerId() const { return reinterpret_cast<UINT_PTR>(this); }
  void Dispatch(const GuideLoad& load, const std::map<ChannelId, GuideChoice>& choices, bool quiet);
  static void Ask(GuideLoad& load, std::int32_t offset);
  void LoadGuide(const CancelToken& token, const GuideLoad& load, std::size_t slot, const std::string& address);
  void ToWindow(const CancelToken& token, const GuideLoad& load, std::size_t slot, const std::string& address,
                std::shared_ptr<const Guide> guide, const std::string& failure, std::optional<std::string> outcome);
  void ShowGuide(std::size_t slot, std::string address, std::shared_ptr<const Guide> guide,
                 std::vector<std::pair<ChannelId, Shown>> shown);
  std::int32_t ShiftOf(const Shown& shown) const {
    return shown.shiftMinutes + (shown.source < offsets_.size() ? offsets_[shown.source] : 0);
  }
  void FindShifts();
  // What is on the channel at `time`, at the times it shows it.
  std::optional<GuideProgramme> On(const Shown& shown, GuideTime time) const;

  Jobs& jobs_;
  GuideStore& store_;
  const ChannelModel& model_;
  ChannelRows& rows_;
  HWND timerWindow_ = nullptr;
  CancelToken token_;
  std::vector<Slot> slots_;
  std::vector<std::shared_ptr<GuideLoad>> loads_;  // as made, for choosing again
  absl::flat_hash_map<ChannelId, Shown> byChannel_;  // the guide each channel takes its programmes from
  std::set<std::pair<std::size_t, std::int32_t>> shifts_;  // each guide's shifts its channels take
  std::vector<GuideTime> refreshSeconds_;
  std::vector<std::int32_t> offsets_;  // by source
  std::function<void()> guideShown_;
};
