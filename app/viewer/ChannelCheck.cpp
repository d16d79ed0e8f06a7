// The channel check: playlist channels' streams checked by a job
// (StreamCheck.h), each verdict shown as it comes and kept in the store
// when the check ends.
#include <ctime>

#include "app/media/StreamCheck.h"
#include "app/viewer/LocalTime.h"
#include "app/viewer/Viewer.h"

namespace {

std::string CheckProgress(std::size_t checked, std::size_t total, std::size_t dead) {
  return "已检查 " + std::to_string(checked) + " / " + std::to_string(total) + "，" + std::to_string(dead) + " 个无法播放";
}

}  // namespace

bool Viewer::StartChannelCheck(std::int32_t group) {
  if (group != 0 && group == favourites_.group) {
    std::vector<std::int32_t> copies;
    for (const Favourites::Copy& copy : favourites_.copies) copies.push_back(copy.row);
    return StartChannelCheckOf(copies);
  }
  if (!CheckPossible()) return false;
  std::vector<ChannelId> channels;
  if (group == 0) {
    // Every playlist channel shown, each once, in the list's order.
    for (const std::int32_t shown : list_.GetGroups())
      if (const std::optional<std::uint32_t> category = rows_.CategoryOf(shown))
        for (const std::int32_t row : list_.GetGroupItems(shown))
          if (const Channel* channel = model_.Find(rows_.ChannelOf(row));
              channel && channel->fromPlaylist && rows_.RowsOf(channel->id).front() == row)
            channels.push_back(channel->id);
  } else {
    for (const std::int32_t row : list_.GetGroupItems(group))
      if (const Channel* channel = model_.Find(rows_.ChannelOf(row)); channel && channel->fromPlaylist)
        channels.push_back(channel->id);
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
  std::vector<StreamRequest> requests;
  requests.reserve(channels.size());
  for (ChannelId id : channels) {
    const Channel& channel = *model_.Find(id);
    requests.push_back({std::string(channel.address), {std::string(channel.userAgent), std::string(channel.referrer)}});
  }
  check_ = {};
  check_.running = true;
  check_.total = requests.size();
  ShowStatus(CheckProgress(0, check_.total, 0));
  jobs_.RunBlocking(check_.token, [this, requests = std::move(requests), channels = std::move(channels),
                                   options = loading_.options](const CancelToken& token) {
    CheckStreams(requests, options, kStreamChecksAtOnce, token.flag(),
                 [&](std::size_t index, const StreamVerdict& verdict) {
                   jobs_.ToWindow(token, [this, id = channels[index], request = requests[index], verdict] {
                     const KeptVerdict kept = {verdict.live, verdict.reason, std::int64_t(std::time(nullptr))};
                     const std::string key =
                         VerdictKey(request.address, request.headers.userAgent, request.headers.referrer);
                     verdicts_[key] = kept;
                     check_.found[key] = kept;
                     rows_.SetPlayable(id, verdict.live);
                     ++check_.checked;
                     if (!verdict.live) ++check_.dead;
                     ShowStatus(CheckProgress(check_.checked, check_.total, check_.dead));
                   });
                 });
    // The check's last word reaches the window even when it was stopped.
    jobs_.ToWindow(CancelToken(), [this, token] { EndChannelCheck(token); });
  });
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
  if (!channel) return {};
  const auto verdict = verdicts_.find(VerdictKey(channel->address, channel->userAgent, channel->referrer));
  if (verdict == verdicts_.end() || verdict->second.live) return {};
  return "无法播放：" + verdict->second.reason + "（检查于 " + DayAndClock(verdict->second.checkedAt) + "）";
}
