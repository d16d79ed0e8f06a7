/*
 * Keeps the programme guides read for playlist channels and writes each matched item's current
 * programme into its list line. LoadProgrammes starts a worker thread that fetches each guide
 * address in turn, matches the playlist's channels against it and posts the result to the window's
 * thread. There ShowGuide stores the guide and its item mappings, and ShowLines rewrites every
 * line and sets a timer for the next programme change. Favourite copies map to their originals and
 * take the same line. A shared cancel flag, swapped for a fresh one when the list is emptied or at
 * exit, silences reads started before then.
 */
#include "app/channels/Programmes.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <optional>
#include <thread>
#include <unordered_map>

#include "app/commands/Commands.h"
#include "app/desktop/Desktop.h"
#include "app/guide/GuideFetch.h"

namespace {

// Timer id for SetTimer and KillTimer on the list's parent window; setting it again from ShowLines
// replaces the pending wait rather than adding a second one.
constexpr UINT_PTR kProgrammeTimer = 0x5047;

// A guide being read, and whether it is done (so it can be joined at once).
struct GuideRead {
  std::thread thread;
  // Set by the worker as its last step, so JoinFinishedReads joins only threads that are about to
  // return and never waits on a fetch.
  std::shared_ptr<std::atomic<bool>> done;
};

// Only the window's thread reads and writes this record.
struct Programmes {
  std::vector<std::shared_ptr<const Guide>> guides;
  // Shown.guide indexes guides, which only grows until cleared, so the index stays valid as long
  // as the entry does.
  struct Shown {
    std::size_t guide;
    Guide::Channel channel;
  };
  std::unordered_map<std::int32_t, Shown> byItem;  // each item takes the first guide that has it
  // Copy item to original item; copies are not in byItem and use the original's entry each time
  // lines are drawn.
  std::unordered_map<std::int32_t, std::int32_t> originalOfCopy;
  std::vector<GuideRead> reads;
  // Each read captures the flag current when it started; swapping in a new flag cancels the old
  // reads without touching later ones.
  std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};

Programmes& TheProgrammes() {
  static Programmes programmes;
  return programmes;
}

// Eight bytes hold "HH:MM" and its terminator.
std::string ClockText(GuideTime time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm local{};
  localtime_r(&t, &local);
  char text[8];
  std::strftime(text, sizeof text, "%H:%M", &local);
  return text;
}

// Unfinished reads stay in the list for a later call or for StopLoadingProgrammes.
void JoinFinishedReads(Programmes& programmes) {
  std::erase_if(programmes.reads, [](GuideRead& read) {
    if (!*read.done) return false;
    read.thread.join();
    return true;
  });
}

// The item's line as the programme on `now` makes it; `info` is scratch
// space, reused across a whole list's lines.
void ShowLine(std::int32_t item, const Programmes::Shown& shown, GuideTime now, ItemInfo& info) {
  const std::optional<GuideProgramme> on = TheProgrammes().guides[shown.guide]->ProgrammeAt(shown.channel, now);
  const std::string line = on ? ProgrammeLine(*on) : std::string();
  QQListBox& list = TheChannelList();
  // Skips the write when the item is gone or already shows this line, so a full redraw touches
  // only rows whose programme changed; with no programme on, the line is empty.
  if (!list.GetItemInfo(item, info) || info.signature == line) return;
  info.signature = line;
  list.SetItemInfo(info);
}

void ShowLines();

void CALLBACK ProgrammesChange(HWND, UINT, UINT_PTR, DWORD) { ShowLines(); }

// Writes each channel's line as it is now, and looks again when the next
// programme starts or ends.
void ShowLines() {
  Programmes& programmes = TheProgrammes();
  QQListBox& list = TheChannelList();
  const GuideTime now = std::time(nullptr);
  ItemInfo info;
  for (const auto& [item, shown] : programmes.byItem) ShowLine(item, shown, now, info);
  // A copy whose original has no guide keeps whatever line it has.
  for (const auto& [copy, original] : programmes.originalOfCopy)
    if (const auto shown = programmes.byItem.find(original); shown != programmes.byItem.end())
      ShowLine(copy, shown->second, now, info);
  // The earliest change across all guides decides the wait; with no further change known the timer
  // stops.
  std::optional<GuideTime> next;
  for (const auto& guide : programmes.guides)
    if (const std::optional<GuideTime> change = guide->NextChange(now); change && (!next || *change < *next))
      next = change;
  if (!next) {
    KillTimer(list.parentWindow(), kProgrammeTimer);
    return;
  }
  // A little after the change, so that the programme starting is on; at
  // least every hour, in case the clock was set meanwhile.
  const GuideTime wait = std::clamp<GuideTime>((*next - now) * 1000 + 500, 1000, 3600 * 1000);
  SetTimer(list.parentWindow(), kProgrammeTimer, static_cast<UINT>(wait), ProgrammesChange);
}

void ShowGuide(std::shared_ptr<const Guide> guide, const std::vector<std::pair<std::int32_t, Guide::Channel>>& shown) {
  Programmes& programmes = TheProgrammes();
  // The index is the size before the push; try_emplace leaves an item already matched by an
  // earlier guide on that guide.
  const std::size_t index = programmes.guides.size();
  programmes.guides.push_back(std::move(guide));
  for (const auto& [item, channel] : shown) programmes.byItem.try_emplace(item, Programmes::Shown{index, channel});
  ShowLines();
}

std::string GuideOutcome(const FetchedGuide& fetched, std::size_t matched) {
  // A failure with no programmes at all reads as unreadable; a failure after some programmes
  // reports the match count and notes the failure as a partial read.
  if (!fetched.failure.empty() && fetched.guide.programmeCount() == 0) return "节目单无法读取：" + fetched.failure;
  std::string outcome = "节目单：" + std::to_string(matched) + " 个频道有节目";
  if (!fetched.failure.empty()) outcome += "（读到一半：" + fetched.failure + "）";
  return outcome;
}

}  // namespace

std::string ProgrammeLine(const GuideProgramme& programme) {
  return std::string(programme.title) + "（至 " + ClockText(programme.stop.time) + "）";
}

void LoadProgrammes(std::vector<std::string> addresses, std::shared_ptr<const Playlist> playlist,
                    std::vector<std::pair<std::int32_t, std::uint32_t>> items, const HttpOptions& options,
                    std::function<void(const std::string& outcome)> told) {
  // With nothing to match or nowhere to read, no thread starts and told is never called.
  if (addresses.empty() || items.empty()) return;
  Programmes& programmes = TheProgrammes();
  JoinFinishedReads(programmes);
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([addresses = std::move(addresses), playlist = std::move(playlist), items = std::move(items),
                      fetching = GuideFetchOptions(options), told = std::move(told), cancelled = programmes.cancelled,
                      done] {
    GuideRequest request;
    request.from = std::time(nullptr);
    // The request names every channel of the playlist, not just the shown items, and asks from the
    // current time.
    for (const PlaylistChannel& channel : playlist->channels) request.Want(channel.tvgId, channel.tvgName, channel.name);
    for (const std::string& address : addresses) {
      // A cancel stops the loop before the next fetch; the flag is also handed to FetchGuide.
      if (*cancelled) break;
      auto fetched = std::make_shared<FetchedGuide>(FetchGuide(address, fetching, request, *cancelled));
      std::vector<std::pair<std::int32_t, Guide::Channel>> shown;
      for (const auto& [item, index] : items) {
        // Each index must lie within playlist->channels; items whose channel the guide lacks are
        // left out of shown.
        const PlaylistChannel& channel = playlist->channels[index];
        if (const auto found = fetched->guide.FindChannel(channel.tvgId, channel.tvgName, channel.name))
          shown.emplace_back(item, *found);
      }
      if (*cancelled) break;
      // Captures this read's flag: if the list was emptied after posting, that flag is set and the
      // guide is dropped on arrival.
      TheDesktop().runOnWindowThread([fetched, shown = std::move(shown), told, cancelled] {
        if (*cancelled) return;
        told(GuideOutcome(*fetched, shown.size()));
        // An aliasing pointer: it points at the guide but owns the whole FetchedGuide, keeping it
        // alive while guides holds it.
        ShowGuide(std::shared_ptr<const Guide>(fetched, &fetched->guide), shown);
      });
    }
    *done = true;
  });
  programmes.reads.push_back({std::move(thread), std::move(done)});
}

void ForgetProgrammes() {
  Programmes& programmes = TheProgrammes();
  *programmes.cancelled = true;
  programmes.cancelled = std::make_shared<std::atomic<bool>>(false);
  programmes.guides.clear();
  programmes.byItem.clear();
  programmes.originalOfCopy.clear();
  KillTimer(TheChannelList().parentWindow(), kProgrammeTimer);
  JoinFinishedReads(programmes);
}

void StopLoadingProgrammes() {
  Programmes& programmes = TheProgrammes();
  *programmes.cancelled = true;
  // Joins every read, finished or not, after setting the flag so their loops stop between guides;
  // callbacks still queued see that flag and do nothing.
  for (GuideRead& read : programmes.reads) read.thread.join();
  programmes.reads.clear();
  programmes.cancelled = std::make_shared<std::atomic<bool>>(false);
  programmes.guides.clear();
  programmes.byItem.clear();
  programmes.originalOfCopy.clear();
}

void MirrorProgrammes(std::int32_t copy, std::int32_t original) {
  Programmes& programmes = TheProgrammes();
  // Replaces any earlier original for the same copy; the line is drawn now only when the original
  // has a guide, otherwise ShowLines draws it once one arrives.
  programmes.originalOfCopy[copy] = original;
  if (const auto shown = programmes.byItem.find(original); shown != programmes.byItem.end()) {
    ItemInfo info;
    ShowLine(copy, shown->second, std::time(nullptr), info);
  }
}

void StopMirroring(std::int32_t copy) { TheProgrammes().originalOfCopy.erase(copy); }

std::string NowAndNext(std::int32_t item) {
  const Programmes& programmes = TheProgrammes();
  const auto found = programmes.byItem.find(item);
  // Only items matched to a guide answer, so a copy's handle gives empty text.
  if (found == programmes.byItem.end()) return {};
  const Guide& guide = *programmes.guides[found->second.guide];
  const GuideTime now = std::time(nullptr);
  std::string text;
  if (const auto on = guide.ProgrammeAt(found->second.channel, now))
    text = "正在播出：" + std::string(on->title) + "（" + ClockText(on->start.time) + "–" + ClockText(on->stop.time) + "）";
  // The separator goes in only when a current programme was found, so either part can stand alone.
  if (const auto next = guide.ProgrammeAfter(found->second.channel, now))
    text += (text.empty() ? "" : "；") + std::string("下一个：") + std::string(next->title) + "（" +
            ClockText(next->start.time) + "）";
  return text;
}
