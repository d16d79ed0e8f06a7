// The channel check: playlist channels' streams checked by a job
// (StreamCheck.h), each verdict shown as it comes and kept in the store
// when the check ends.
#include <chrono>
#include <ctime>

#include "app/media/StreamCheck.h"
#include "app/viewer/LocalTime.h"
#include "app/viewer/Viewer.h"

namespace {

constexpr auto kProgressEvery = std::chrono::milliseconds(100);

std::string CheckProgress(std::size_t checked, std::size_t total, std::size_t dead) {
  return "已检查 " + std::to_string(checked) + " / " + std::to_string(total) + "，" + std::to_string(dead) + " 个无法播放";
}

}  // namespace

bool Viewer::StartChannelCheck(std::int32_t group) {
  // A group's rows, the favourites' copies among them.
  if (group != 0) return StartChannelCheckOf(list_.GetGroupItems(group));
  if (!CheckPossible()) return false;
  // Every playlist channel the list shows, each once.
  std::vector<ChannelId> channels;
  std::vector<bool> taken(model_.channelCount() + 1, false);
  for (const Category& category : model_.categories())
    for (ChannelId id : category.channels)
      if (!taken[id] && model_.Find(id)->fromPlaylist && rows_.Shows(id)) {
        taken[id] = true;
        channels.push_back(id);
      }
  CheckChannels(std::move(channels));
  return true;
}

bool Viewer::StartChannelCheckOf(std::span<const std::int32_t> rows) {
  if (!CheckPossible()) return false;
  std::vector<ChannelId> channels;
  for (std::int32_t row : rows)
    if (const Channel* channel = model_.Find(rows_.ChannelOf(row)); channel && channel->fromPlaylist)
      channels.push_back(channel->id);
  CheckChannels(std::move(channels));
  return true;
}

void Viewer::StopChannelCheck() { check_.token.Cancel(); }

void Viewer::CheckChannels(std::vector<ChannelId> channels) {
  // What the job asks for, read there: views into the playlists, which it
  // keeps while it runs whatever the model forgets meanwhile.
  struct Asked {
    ChannelId id;
    std::string_view address, userAgent, referrer;
  };
  std::vector<Asked> asked;
  asked.reserve(channels.size());
  for (ChannelId id : channels) {
    const Channel& channel = *model_.Find(id);
    asked.push_back({id, channel.address, channel.userAgent, channel.referrer});
  }
  std::vector<std::shared_ptr<const Playlist>> playlists;
  for (std::uint32_t source = 0; source < model_.sources().size(); ++source)
    if (auto playlist = model_.PlaylistOf(source)) playlists.push_back(std::move(playlist));
  check_ = {};
  check_.running = true;
  check_.total = asked.size();
  ShowStatus(CheckProgress(0, check_.total, 0));
  jobs_.RunBlocking(check_.token, [this, asked = std::move(asked), playlists = std::move(playlists),
                                   options = loading_.options](const CancelToken& token) {
    std::vector<StreamRequest> requests;
    requests.reserve(asked.size());
    for (const Asked& channel : asked)
      requests.push_back({std::string(channel.address), {std::string(channel.userAgent), std::string(channel.referrer)}});
    CheckStreams(requests, options, kStreamChecksAtOnce, token.flag(),
                 [&](std::size_t index, const StreamVerdict& verdict) {
                   jobs_.ToWindow(token, [this, id = asked[index].id, request = requests[index], verdict] {
                     ShowVerdict(id, request, verdict);
                   });
                 });
    // The check's last word reaches the window even when it was stopped.
    jobs_.ToWindow(CancelToken(), [this, token] { EndChannelCheck(token); });
  });
}

// A verdict as it comes: kept, the channel's rows shown playable or not,
// and the progress in the status area, a few times a second at most.
void Viewer::ShowVerdict(ChannelId id, const StreamRequest& request, const StreamVerdict& verdict) {
  const KeptVerdict kept = {verdict.live, verdict.reason, std::int64_t(std::time(nullptr))};
  const std::string key = VerdictKey(request.address, request.headers.userAgent, request.headers.referrer);
  verdicts_[key] = kept;
  check_.found[key] = kept;
  rows_.SetPlayable(id, verdict.live);
  ++check_.checked;
  if (!verdict.live) ++check_.dead;
  const auto now = std::chrono::steady_clock::now();
  if (now - check_.progressShown < kProgressEvery && check_.checked < check_.total) return;
  check_.progressShown = now;
  ShowStatus(CheckProgress(check_.checked, check_.total, check_.dead));
}

// The check is over: what it found kept, and unless it was stopped the
// groups put their playable channels first.
void Viewer::EndChannelCheck(const CancelToken& token) {
  if (!(check_.token == token)) return;
  check_.running = false;
  if (!check_.found.empty())
    Keep([found = check_.found](Store& store) { return store.WriteVerdicts(found); }, storePath_);
  const std::string progress = CheckProgress(check_.checked, check_.total, check_.dead);
  if (token.cancelled()) return ShowStatus("已停止检查：" + progress);
  list_.SortAllGroups();
  ShowStatus("检查完成：" + progress);
}

// Why a channel the check found dead does not play, and when that was
// found; empty when it plays or was never checked.
std::string Viewer::WhyDead(ChannelId id) const {
  const Channel* channel = model_.Find(id);
  const KeptVerdict* kept = channel ? KeptVerdictOf(*channel) : nullptr;
  if (!kept || kept->live) return {};
  return "无法播放：" + kept->reason + "（检查于 " + DayAndClock(kept->checkedAt) + "）";
}
