#include "app/viewer/ProgrammeLines.h"

#include <algorithm>
#include <ctime>
#include <optional>

#include "app/model/Settings.h"
#include "app/net/GuideFetch.h"
#include "app/store/GuideStore.h"
#include "app/viewer/LocalTime.h"

namespace {

// How long a guide kept is taken as current before it is fetched again.

std::string GuideOutcome(const std::string& failure, const Guide& guide, std::size_t matched) {
  if (!failure.empty() && guide.programmeCount() == 0) return "节目单无法读取：" + failure;
  std::string outcome = "节目单：" + std::to_string(matched) + " 个频道有节目";
  if (!failure.empty()) outcome += "（读到一半：" + failure + "）";
  return outcome;
}

}  // namespace

std::string ProgrammeLine(const GuideProgramme& programme) {
  return std::string(programme.title) + "（至 " + ClockText(programme.stop.time) + "）";
}

void ProgrammeLines::Load(std::vector<std::string> addresses, std::shared_ptr<const Playlist> playlist,
                          std::vector<ChannelId> channels, const HttpOptions& options, Told told,
                          const std::map<ChannelId, GuideChoice>& choices) {
  if (addresses.empty() || channels.empty()) return;
  // Each channel with its entry in the playlist, which the job reads: the
  // model may forget the channel meanwhile, the job keeps the playlist.
  auto load = std::make_shared<GuideLoad>();
  load->playlist = std::move(playlist);
  auto entries = std::make_shared<std::vector<GuideLoad::Entry>>();
  entries->reserve(channels.size());
  for (ChannelId id : channels)
    if (const Channel* channel = model_.Find(id)) {
      entries->push_back({id, channel->entry});
      load->source = channel->source;
    }
  load->entries = std::move(entries);
  load->fetching = GuideFetchOptions(options);
  load->told = std::move(told);
  load->addresses = std::move(addresses);
  // Each guide has its place in the order guides are taken in.
  load->firstSlot = slots_.size();
  slots_.resize(load->firstSlot + load->addresses.size());
  loads_.push_back(load);
  Dispatch(*load, choices, false);
}

// A job reads the load's guides as they are now, with the guide channels
// chosen by hand. What it asks of the guides is worked out there too: for
// a large playlist that is a long while for the window's thread.
void ProgrammeLines::Dispatch(const GuideLoad& made, const std::map<ChannelId, GuideChoice>& choices, bool quiet) {
  auto load = std::make_shared<GuideLoad>(made);
  load->quiet = quiet;
  load->now = std::time(nullptr);
  const std::int32_t offset = load->source < offsets_.size() ? offsets_[load->source] : 0;
  load->refreshSeconds = load->source < refreshSeconds_.size() ? refreshSeconds_[load->source]
                                                               : GuideTime{kDefaultGuideRefreshHours} * 60 * 60;
  load->choices = choices;
  jobs_.RunBlocking(token_, [this, load, offset](const CancelToken& token) {
    Ask(*load, offset);
    for (std::size_t i = 0; i < load->addresses.size() && !token.cancelled(); ++i)
      LoadGuide(token, *load, load->firstSlot + i, load->addresses[i]);
  });
}

// What a load asks of its guides: every playlist channel's names, and the
// guide channels chosen by hand, from early enough for the most shifted.
void ProgrammeLines::Ask(GuideLoad& load, std::int32_t offset) {
  load.request = GuideRequest();
  load.request.from = load.now;
  load.request.language = kInterfaceLanguage;
  // A shifted channel looks at the guide that much earlier.
  for (const PlaylistChannel& channel : load.playlist->channels) {
    load.request.Want(channel.tvgId, channel.tvgName, channel.name);
    load.request.from = std::min(load.request.from, load.now - std::int64_t{channel.shiftMinutes + offset} * 60);
  }
  std::map<ChannelId, GuideChoice> ours;
  for (const GuideLoad::Entry& entry : *load.entries)
    if (const auto chosen = load.choices.find(entry.id); chosen != load.choices.end()) {
      load.request.Want(chosen->second.channel, "", "");
      ours.insert(*chosen);
    }
  load.choices = std::move(ours);
}

void ProgrammeLines::ChooseAgain(const std::map<ChannelId, GuideChoice>& choices) {
  for (const std::shared_ptr<GuideLoad>& load : loads_) Dispatch(*load, choices, true);
}

std::vector<std::string> ProgrammeLines::AddressesOf(std::uint32_t source) const {
  std::vector<std::string> addresses;
  for (const std::shared_ptr<GuideLoad>& load : loads_)
    if (load->source == source) addresses.insert(addresses.end(), load->addresses.begin(), load->addresses.end());
  return addresses;
}

// On a job: what is kept of the guide shows at once; a fresh copy, when
// it is due, is imported and shown in its place. A copy that cannot be
// had leaves the one kept, and says so.
void ProgrammeLines::LoadGuide(const CancelToken& token, const GuideLoad& load, std::size_t slot,
                               const std::string& address) {
  std::shared_ptr<const Guide> kept;
  if (std::optional<Guide> window = store_.Window(address, load.request))
    kept = std::make_shared<const Guide>(std::move(*window));
  const std::optional<GuideStore::Fetched> last = store_.LastFetch(address);
  const auto show = [&](std::shared_ptr<const Guide> guide, const std::string& failure,
                        std::optional<std::string> outcome = std::nullopt) {
    ToWindow(token, load, slot, address, std::move(guide), failure, std::move(outcome));
  };
  if (kept && last && last->at > 0 && load.now - last->at < load.refreshSeconds) return show(kept, {});
  // How it went is said once the fresh copy is known.
  if (kept) show(kept, {}, "");
  std::unique_ptr<GuideStore::Import> import = store_.BeginImport(address, load.now, kDefaultCatchupDays);
  if (!import) {
    // The store cannot keep it: read what the list shows, as it comes.
    FetchedGuide fetched = FetchGuide(address, load.fetching, load.request, token.flag());
    return show(std::make_shared<const Guide>(std::move(fetched.guide)), fetched.failure);
  }
  const GuideValidators validators = last ? GuideValidators{last->etag, last->lastModified} : GuideValidators{};
  const GuideFetchEnd end = FetchGuideInto(address, load.fetching, *import, load.request.language, token.flag(),
                                           kept ? &validators : nullptr);
  if (token.cancelled()) return;
  if (end.unchanged) {
    import.reset();
    store_.NoteUnchanged(address, load.now);
    return show(kept, {});
  }
  const bool whole = end.failure.empty();
  if (!whole && kept) {
    import.reset();
    return show(nullptr, {}, "节目单更新失败：" + end.failure + "，仍用已存的节目单");
  }
  // A guide read in part is better than none, until one is read whole.
  if ((whole || import->programmes() > 0) &&
      import->Commit({whole ? load.now : 0, end.validators.etag, end.validators.lastModified})) {
    import.reset();
    if (std::optional<Guide> fresh = store_.Window(address, load.request))
      return show(std::make_shared<const Guide>(std::move(*fresh)), end.failure);
  }
  import.reset();
  show(std::make_shared<const Guide>(), end.failure);
}

// From a job: the guide's channels found, then the guide shown in its
// place on the window's thread, and how it went said: as usual, or
// `outcome` in its place (nothing when empty).
void ProgrammeLines::ToWindow(const CancelToken& token, const GuideLoad& load, std::size_t slot,
                              const std::string& address, std::shared_ptr<const Guide> guide,
                              const std::string& failure, std::optional<std::string> outcome) {
  std::vector<std::pair<ChannelId, Shown>> shown;
  if (guide)
    for (const GuideLoad::Entry& entry : *load.entries) {
      const PlaylistChannel& channel = load.playlist->channels[entry.entry];
      const auto chosen = load.choices.find(entry.id);
      const GuideChoice* choice = chosen == load.choices.end() ? nullptr : &chosen->second;
      // A guide channel chosen by hand is taken from its guide alone.
      if (choice && choice->guide != address) continue;
      const auto found = choice ? guide->FindChannel(choice->channel, "", "")
                                : guide->FindChannel(channel.tvgId, channel.tvgName, channel.name);
      if (found) shown.emplace_back(entry.id, Shown{slot, *found, channel.shiftMinutes, load.source});
    }
  if (!outcome) outcome = guide ? GuideOutcome(failure, *guide, shown.size()) : std::string();
  if (load.quiet) outcome->clear();
  jobs_.ToWindow(token, [this, slot, address, guide = std::move(guide), shown = std::move(shown),
                         outcome = std::move(*outcome), told = load.told]() mutable {
    if (!outcome.empty()) told(outcome);
    if (guide) ShowGuide(slot, std::move(address), std::move(guide), std::move(shown));
  });
}

void ProgrammeLines::ShowGuide(std::size_t slot, std::string address, std::shared_ptr<const Guide> guide,
                               std::vector<std::pair<ChannelId, Shown>> shown) {
  if (slot >= slots_.size()) return;
  slots_[slot] = {std::move(address), std::move(guide), std::move(shown)};
  // Each channel takes the first guide that has programmes for it, else
  // the first that names it.
  absl::flat_hash_map<ChannelId, Shown> before = std::move(byChannel_);
  byChannel_.clear();
  const auto hasProgrammes = [this](const Shown& shown) {
    return slots_[shown.guide].guide->HasProgrammes(shown.channel);
  };
  for (const Slot& each : slots_)
    for (const auto& [channel, inGuide] : each.shown) {
      const auto [taken, added] = byChannel_.try_emplace(channel, inGuide);
      if (!added && !hasProgrammes(taken->second) && hasProgrammes(inGuide)) taken->second = inGuide;
    }
  FindShifts();
  for (const auto& [channel, shown] : before)
    if (!byChannel_.contains(channel)) rows_.SetLine(channel, std::string());
  ShowLines();
  if (guideShown_) guideShown_();
}

void ProgrammeLines::FindShifts() {
  shifts_.clear();
  for (const auto& [channel, shown] : byChannel_) shifts_.emplace(shown.guide, ShiftOf(shown));
}

void ProgrammeLines::SetOffsets(std::vector<std::int32_t> minutesBySource) {
  offsets_ = std::move(minutesBySource);
  FindShifts();
  ShowLines();
}

std::optional<GuideProgramme> ProgrammeLines::On(const Shown& shown, GuideTime time) const {
  const std::int32_t shift = ShiftOf(shown);
  const std::optional<GuideProgramme> on =
      slots_[shown.guide].guide->ProgrammeAt(shown.channel, time - std::int64_t{shift} * 60);
  if (!on) return std::nullopt;
  return ShiftedBy(*on, shift);
}

void ProgrammeLines::ShowLines() {
  const GuideTime now = std::time(nullptr);
  for (const auto& [channel, shown] : byChannel_) {
    const std::optional<GuideProgramme> on = On(shown, now);
    rows_.SetLine(channel, on ? ProgrammeLine(*on) : std::string());
  }
  // A guide's programmes change for each shift its channels take at times
  // of their own.
  std::optional<GuideTime> next;
  for (const auto& [guide, minutes] : shifts_) {
    const std::int64_t shift = std::int64_t{minutes} * 60;
    if (std::optional<GuideTime> change = slots_[guide].guide->NextChange(now - shift)) {
      *change += shift;
      if (!next || *change < *next) next = change;
    }
  }
  if (!timerWindow_) return;
  if (!next) {
    KillTimer(timerWindow_, TimerId());
    return;
  }
  // A little after the change, so that the programme starting is on; at
  // least every hour, in case the clock was set meanwhile.
  const GuideTime wait = std::clamp<GuideTime>((*next - now) * 1000 + 500, 1000, 3600 * 1000);
  // The timer's id is this object, which its call finds again by it.
  SetTimer(timerWindow_, TimerId(), static_cast<UINT>(wait), [](HWND, UINT, UINT_PTR id, DWORD) {
    reinterpret_cast<ProgrammeLines*>(id)->ShowLines();
  });
}

ProgrammeLines::~ProgrammeLines() {
  if (timerWindow_ && IsWindow(timerWindow_)) KillTimer(timerWindow_, TimerId());
}

void ProgrammeLines::Forget() {
  token_.Cancel();
  token_ = CancelToken();
  slots_.clear();
  loads_.clear();
  byChannel_.clear();
  shifts_.clear();
  if (timerWindow_) KillTimer(timerWindow_, TimerId());
}

std::string ProgrammeLines::LineOf(ChannelId channel) const {
  const auto found = byChannel_.find(channel);
  if (found == byChannel_.end()) return {};
  const std::optional<GuideProgramme> on = On(found->second, std::time(nullptr));
  return on ? ProgrammeLine(*on) : std::string();
}

std::string ProgrammeLines::NowAndNext(ChannelId channel) const {
  const auto found = byChannel_.find(channel);
  if (found == byChannel_.end()) return {};
  const Shown& shown = found->second;
  const GuideTime now = std::time(nullptr);
  std::string text;
  if (const auto on = On(shown, now))
    text = "正在播出：" + std::string(on->title) + "（" + ClockText(on->start.time) + "–" + ClockText(on->stop.time) + "）";
  const std::int64_t shift = std::int64_t{ShiftOf(shown)} * 60;
  if (const auto next = slots_[shown.guide].guide->ProgrammeAfter(shown.channel, now - shift))
    text += (text.empty() ? "" : "；") + std::string("下一个：") + std::string(next->title) + "（" +
            ClockText(next->start.time + shift) + "）";
  return text;
}

std::optional<ProgrammeLines::GuideChannel> ProgrammeLines::GuideChannelOf(ChannelId channel) const {
  const auto found = byChannel_.find(channel);
  if (found == byChannel_.end()) return std::nullopt;
  const Slot& slot = slots_[found->second.guide];
  return GuideChannel{slot.address, std::string(slot.guide->IdOf(found->second.channel)), ShiftOf(found->second)};
}
