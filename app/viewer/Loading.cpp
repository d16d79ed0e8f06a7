// Loading the sources: each fetched and read by a job, added to the model
// and the list on the window's thread as it arrives.
#include <ctime>

#include "app/logos/LetterTile.h"
#include "app/net/GuideFetch.h"
#include "app/net/ListingFetch.h"
#include "app/net/PlaylistFetch.h"
#include "app/readers/ListingPage.h"
#include "app/viewer/LocalTime.h"
#include "app/viewer/Viewer.h"

namespace {

constexpr char kLoadingHint[] = "正在加载频道列表…";
constexpr char kRetryHint[] = "按 F5 或选择“选项 → 刷新频道列表”重试";
// Rows added in one turn of the window's loop: a few milliseconds' work.
constexpr std::size_t kRowsPerSlice = 2000;

// A source's bytes as its fetch left them, for reading.
struct Fetched {
  bool read = false;
  std::string bytes;
  std::string address;  // a playlist's, after redirects: what its relative entries mean
  std::string failure;  // in the user's words, when not read
};

std::string PlaylistOutcome(const Source& source, const Playlist& playlist) {
  std::string outcome = source.name + "：" + std::to_string(playlist.channels.size()) + " 个频道";
  if (playlist.skippedLines > 0) outcome += "，跳过 " + std::to_string(playlist.skippedLines) + " 行无法读取的内容";
  if (playlist.localAddressesRefused > 0) outcome += "，" + LocalAddressesRefused(playlist);
  return outcome;
}

}  // namespace

void Viewer::ShowCurrentHint() {
  const std::string searched = list_.GetFilter();
  // A list with no rows shows no group and no channel.
  const bool foundNone = !searched.empty() && list_.GetRowHandle(0) == -1;
  if (desktop_.showListHint) desktop_.showListHint(foundNone ? "没有名称含“" + searched + "”的频道" : loading_.hint);
}

// The hint of the loading (or its failures); a search that finds nothing
// says so over it, looked at again whenever the hint changes, as a load
// may bring what was not there.
void Viewer::ShowHint(const std::string& hint) {
  loading_.hint = hint;
  ShowCurrentHint();
}

void Viewer::StartLoadingChannels(const HttpOptions& options) {
  if (loading_.pending > 0) return;
  jobs_.JoinFinished();
  const std::vector<Source>& sources = model_.sources();
  loading_.options = options;
  loading_.failures.clear();
  loading_.outcomes.assign(sources.size(), {});
  loading_.keptShown = loading_.keptDead = 0;
  loading_.token = CancelToken();
  loading_.pending = sources.size();
  ApplyGuideOffsets();
  ApplyGuideRefresh();
  // The favourites' group comes first: a list only appends groups.
  if (!favourites_.kept.empty()) MakeFavouritesGroup();
  ShowStatus("");
  if (loading_.pending == 0) return ShowHint("");
  ShowHint(kLoadingHint);
  HttpOptions fetching = options;
  const CancelToken token = loading_.token;
  fetching.progress = [token](std::uint64_t, std::uint64_t) { return !token.cancelled(); };
  for (std::uint32_t index = 0; index < sources.size(); ++index)
    jobs_.RunBlocking(token, [this, index, source = sources[index], fetching](const CancelToken& token) {
      // Fetched here, where the wait is; read on the pool, a few at a time.
      auto fetched = std::make_shared<Fetched>();
      if (source.kind == Source::Kind::kDirectory) {
        ListingPage listing = FetchListingPage(fetching);
        *fetched = {listing.fetched, std::move(listing.page), {}, std::move(listing.failure)};
      } else {
        PlaylistBytes bytes = ReadPlaylistBytes(source.address, PlaylistFetchOptions(fetching));
        *fetched = {bytes.read, std::move(bytes.bytes), std::move(bytes.address), std::move(bytes.failure)};
      }
      jobs_.Run(token, [this, index, directory = source.kind == Source::Kind::kDirectory,
                        fetched](const CancelToken& token) {
        Arrival arrival{fetched->read, std::move(fetched->failure), nullptr, nullptr};
        if (fetched->read && directory)
          arrival.listing = std::make_shared<const DirectoryListing>(ReadListingPage(fetched->bytes));
        else if (fetched->read)
          arrival.playlist = std::make_shared<const Playlist>(ReadPlaylist(fetched->bytes, fetched->address));
        jobs_.ToWindow(token, [this, index, arrival = std::move(arrival)] { AddArrival(index, arrival); });
      });
    });
}

void Viewer::RefreshChannels() {
  // A load that runs is given up: its jobs end on their own.
  if (ChannelsLoading()) {
    loading_.token.Cancel();
    loading_.pending = 0;
  }
  logos_.Stop();
  list_.DeleteGroup();
  list_.SetMarkedItem(0);
  StopChannelCheck();
  ForgetLoadedChannels();
  StartLoadingChannels(loading_.options);
}

// What a load learnt of the list's rows, forgotten with them.
void Viewer::ForgetLoadedChannels() {
  ForgetProgrammesFound();
  programmes_.Forget();
  rows_.Clear();
  model_.Clear();
  favourites_.group = 0;
  favourites_.found.clear();
  favourites_.copies.clear();
}

// A source's arrival: its channels added (a playlist's a slice at a time),
// or its failure noted; then what was kept of them found again.
void Viewer::AddArrival(std::uint32_t index, const Arrival& arrival) {
  const Source& source = model_.sources()[index];
  std::string& outcome = loading_.outcomes[index];
  if (source.kind == Source::Kind::kDirectory) {
    const bool added = arrival.fetched && arrival.listing->hasBox;
    if (added) {
      rows_.AddCategories(model_.AddListing(index, arrival.listing));
    } else {
      loading_.failures.push_back(arrival.fetched ? "频道列表页面中没有频道" : arrival.failure);
    }
    outcome = source.name + (added ? "：已载入" : "：无法读取");
  } else if (!arrival.fetched) {
    loading_.failures.push_back("无法读取" + source.name + "：" + arrival.failure);
    outcome = source.name + "：无法读取";
  } else {
    outcome = PlaylistOutcome(source, *arrival.playlist);
    return AddPlaylistArrival(index, arrival.playlist);
  }
  SourceIn(index);
}

// Every row of the source is in: the favourites and the last channel
// among them found, and once the last source is in, the outcome said.
void Viewer::SourceIn(std::uint32_t index) {
  FindKeptChannels(index);
  --loading_.pending;
  DropEmptyFavouritesGroup();
  ShowOutcome();
}

void Viewer::AddPlaylistArrival(std::uint32_t index, const std::shared_ptr<const Playlist>& playlist) {
  ChannelRows::Shown shown;
  if (settings_.hideDeadChannels)
    shown = [this](const Channel& channel) {
      const KeptVerdict* kept = KeptVerdictOf(channel);
      return !kept || kept->live;
    };
  auto filling = std::make_shared<ChannelRows::Filling>(rows_.StartFilling(model_.AddPlaylist(index, playlist), shown));
  FillPlaylistRows(index, playlist, filling);
}

// A slice of a playlist's rows, each with the tile of its name's first
// letter (which its logo, when it has one that loads, takes the place of),
// grey when the last check found its channel dead; then the next slice, on a
// later turn of the window's loop. Once every row is in, the playlist's
// guides are read.
void Viewer::FillPlaylistRows(std::uint32_t index, const std::shared_ptr<const Playlist>& playlist,
                              const std::shared_ptr<ChannelRows::Filling>& filling) {
  const std::size_t rowsBefore = filling->rows.size(), channelsBefore = filling->added.channels.size();
  const bool done = rows_.FillSome(*filling, kRowsPerSlice);
  std::vector<LogoRequest> logos;
  for (std::size_t i = rowsBefore; i < filling->rows.size(); ++i) {
    const auto [row, id] = filling->rows[i];
    const Channel& channel = *model_.Find(id);
    if (HBITMAP tile = LetterTile(channel.name); tile && !list_.SetItemAvatar(row, tile)) DeleteObject(tile);
    if (!channel.logo.empty()) logos.push_back({row, std::string(channel.logo)});
    if (const KeptVerdict* kept = KeptVerdictOf(channel); kept && !kept->live) rows_.SetPlayable(id, false);
  }
  CountKeptVerdicts(std::span(filling->added.channels).subspan(channelsBefore));
  if (!logos.empty()) logos_.Load(std::move(logos), loading_.options);
  if (!done)
    return jobs_.ToWindow(loading_.token, [this, index, playlist, filling] { FillPlaylistRows(index, playlist, filling); });
  const ChannelRows::Added& added = filling->added;
  if (added.hidden > 0) loading_.outcomes[index] += "，隐藏 " + std::to_string(added.hidden) + " 个无法播放的频道";
  // The guides: the one the user gave for the source first, then those
  // the playlist names; how each went joins the source's outcome.
  const Source& source = model_.sources()[index];
  std::vector<std::string> guides = PlaylistGuideAddresses(*playlist, source.address);
  if (!source.guide.empty()) {
    std::erase(guides, source.guide);
    guides.insert(guides.begin(), source.guide);
  }
  programmes_.Load(
      std::move(guides), playlist, added.channels, loading_.options,
      [this, index](const std::string& outcome) {
        loading_.outcomes[index] += "；" + outcome;
        ShowOutcome();
      },
      GuideChoicesOf(added.channels));
  SourceIn(index);
}

// What the last check found of the channel; none when it was not checked.
const KeptVerdict* Viewer::KeptVerdictOf(const Channel& channel) const {
  if (verdicts_.empty()) return nullptr;
  const auto verdict = verdicts_.find(VerdictKey(channel.address, channel.userAgent, channel.referrer));
  return verdict == verdicts_.end() ? nullptr : &verdict->second;
}

// How many of these channels the last check found dead, and when the
// oldest of those verdicts was found: for the status once the load is over.
void Viewer::CountKeptVerdicts(std::span<const ChannelId> channels) {
  for (ChannelId id : channels) {
    const KeptVerdict* kept = KeptVerdictOf(*model_.Find(id));
    if (!kept) continue;
    if (!kept->live) ++loading_.keptDead;
    loading_.keptSince = loading_.keptShown++ == 0 ? kept->checkedAt : std::min(loading_.keptSince, kept->checkedAt);
  }
}

// Once the last source is in: what each source gave in the status area,
// and as the hint nothing, or every failure and how to try again.
void Viewer::ShowOutcome() {
  if (loading_.pending > 0) return;
  std::string status;
  for (const std::string& outcome : loading_.outcomes) status += (status.empty() ? "" : "；") + outcome;
  if (loading_.keptShown > 0) {
    status += "；上次检查（" + DayAndClock(loading_.keptSince) + "）：" + std::to_string(loading_.keptDead) + " 个无法播放";
    if (std::time(nullptr) - loading_.keptSince > kVerdictGoesOldAfterSeconds) status += "，结果已超过一天";
    list_.SortAllGroups();
  }
  for (const std::string& notice : notices_) status += "；" + notice;
  notices_.clear();
  ShowStatus(status);
  if (loading_.failures.empty()) return ShowHint("");
  std::string hint;
  for (const std::string& failure : loading_.failures) hint += failure + "\n";
  ShowHint(hint + kRetryHint);
}
