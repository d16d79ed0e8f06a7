#include "app/viewer/ProgrammeLines.h"

#include <algorithm>
#include <ctime>
#include <optional>

#include "app/model/Settings.h"
#include "app/net/GuideFetch.h"
#include "app/viewer/LocalTime.h"

namespace {

std::string GuideOutcome(const FetchedGuide& fetched, std::size_t matched) {
  if (!fetched.failure.empty() && fetched.guide.programmeCount() == 0) return "节目单无法读取：" + fetched.failure;
  std::string outcome = "节目单：" + std::to_string(matched) + " 个频道有节目";
  if (!fetched.failure.empty()) outcome += "（读到一半：" + fetched.failure + "）";
  return outcome;
}

}  // namespace

std::string ProgrammeLine(const GuideProgramme& programme) {
  return std::string(programme.title) + "（至 " + ClockText(programme.stop.time) + "）";
}

void ProgrammeLines::Load(std::vector<std::string> addresses, std::shared_ptr<const Playlist> playlist,
                          std::vector<ChannelId> channels, const HttpOptions& options,
                          std::function<void(const std::string& outcome)> told) {
  if (addresses.empty() || channels.empty()) return;
  // Each channel with its entry in the playlist, which the job reads: the
  // model may forget the channel meanwhile, the job keeps the playlist.
  std::vector<std::pair<ChannelId, std::uint32_t>> entries;
  entries.reserve(channels.size());
  for (ChannelId id : channels)
    if (const Channel* channel = model_.Find(id)) entries.emplace_back(id, channel->entry);
  jobs_.RunBlocking(token_, [this, addresses = std::move(addresses), playlist = std::move(playlist),
                             entries = std::move(entries), fetching = GuideFetchOptions(options),
                             told = std::move(told)](const CancelToken& token) {
    const GuideTime now = std::time(nullptr);
    GuideRequest request;
    request.from = now;
    request.language = kInterfaceLanguage;
    // A shifted channel looks at the guide that much earlier.
    for (const PlaylistChannel& channel : playlist->channels) {
      request.Want(channel.tvgId, channel.tvgName, channel.name);
      request.from = std::min(request.from, now - std::int64_t{channel.shiftMinutes} * 60);
    }
    for (const std::string& address : addresses) {
      if (token.cancelled()) return;
      auto fetched = std::make_shared<FetchedGuide>(FetchGuide(address, fetching, request, token.flag()));
      std::vector<std::pair<ChannelId, Shown>> shown;
      for (const auto& [id, entry] : entries) {
        const PlaylistChannel& channel = playlist->channels[entry];
        if (const auto found = fetched->guide.FindChannel(channel.tvgId, channel.tvgName, channel.name))
          shown.emplace_back(id, Shown{0, *found, channel.shiftMinutes});
      }
      jobs_.ToWindow(token, [this, fetched, shown = std::move(shown), told] {
        told(GuideOutcome(*fetched, shown.size()));
        ShowGuide(std::shared_ptr<const Guide>(fetched, &fetched->guide), shown);
      });
    }
  });
}

void ProgrammeLines::ShowGuide(std::shared_ptr<const Guide> guide, std::vector<std::pair<ChannelId, Shown>> shown) {
  const std::size_t index = guides_.size();
  guides_.push_back(std::move(guide));
  for (auto& [channel, inGuide] : shown) {
    inGuide.guide = index;
    byChannel_.try_emplace(channel, inGuide);
    shifts_.emplace(index, inGuide.shiftMinutes);
  }
  ShowLines();
}

std::optional<GuideProgramme> ProgrammeLines::On(const Shown& shown, GuideTime time) const {
  const std::optional<GuideProgramme> on =
      guides_[shown.guide]->ProgrammeAt(shown.channel, time - std::int64_t{shown.shiftMinutes} * 60);
  if (!on) return std::nullopt;
  return ShiftedBy(*on, shown.shiftMinutes);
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
    if (std::optional<GuideTime> change = guides_[guide]->NextChange(now - shift)) {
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
  guides_.clear();
  byChannel_.clear();
  shifts_.clear();
  if (timerWindow_) KillTimer(timerWindow_, TimerId());
}

std::string ProgrammeLines::NowAndNext(ChannelId channel) const {
  const auto found = byChannel_.find(channel);
  if (found == byChannel_.end()) return {};
  const Shown& shown = found->second;
  const GuideTime now = std::time(nullptr);
  std::string text;
  if (const auto on = On(shown, now))
    text = "正在播出：" + std::string(on->title) + "（" + ClockText(on->start.time) + "–" + ClockText(on->stop.time) + "）";
  const std::int64_t shift = std::int64_t{shown.shiftMinutes} * 60;
  if (const auto next = guides_[shown.guide]->ProgrammeAfter(shown.channel, now - shift))
    text += (text.empty() ? "" : "；") + std::string("下一个：") + std::string(next->title) + "（" +
            ClockText(next->start.time + shift) + "）";
  return text;
}
