#include "app/channels/Channels.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <thread>
#include <unordered_map>

#include "app/check/CheckResults.h"
#include "app/check/StreamCheck.h"
#include "app/commands/Commands.h"
#include "app/desktop/Desktop.h"
#include "app/directory/ChannelDirectory.h"
#include "app/logos/Logos.h"
#include "app/playlist/Playlist.h"
#include "app/settings/Settings.h"

namespace {

constexpr char kLoadingHint[] = "正在加载频道列表…";
constexpr char kRetryHint[] = "按 F5 或选择“选项 → 刷新频道列表”重试";
constexpr char kWindowTitle[] = "Vardo.网络电视(ZNV)";
// The item attribute that keeps a channel's link.
constexpr char kLinkAttribute[] = "个性签名";

// What a source's worker brings back to the window's thread.
struct Arrival {
  bool fetched = false;
  std::string failure;   // in the user's words, when not fetched
  std::string page;      // the directory's listing page
  Playlist playlist;     // a playlist, read on the worker
};

// One load of every source at a time. Workers only fetch and read;
// everything else happens on the window's thread, which alone reads and
// writes this record.
struct Loading {
  std::vector<Source> sources = DefaultSources();
  std::filesystem::path savedIn;
  std::vector<std::thread> workers;
  std::shared_ptr<std::atomic<bool>> cancelled;
  std::size_t pending = 0;
  std::vector<std::string> failures;
  std::vector<std::string> outcomes;  // a few words for each source, in their order
  HttpOptions options;
  // The groups of playlist sources, whose items' links are whole
  // addresses, each with the index of its source.
  std::unordered_map<std::int32_t, std::size_t> sourceOfGroup;
  std::vector<std::int32_t> playlistItems;
  StreamHeadersByAddress streamHeaders;
  // The logo address of each playlist channel that names one, for the
  // player to show with a stream that has no picture.
  std::unordered_map<std::int32_t, std::string> logoOfItem;
  // The settings and where they are kept (nowhere when empty); the last
  // channel is looked for until its source has loaded once.
  Settings settings;
  std::filesystem::path settingsIn;
  bool lastChannelPending = false;
  // The channel check's verdicts by address, kept in a file when there is
  // one, and what a load showed of them.
  KeptVerdicts verdicts;
  std::filesystem::path verdictsIn;
  std::size_t keptShown = 0, keptDead = 0;
  std::int64_t keptSince = 0;  // the oldest verdict shown
};

// One channel check at a time, run by a worker that hands each verdict to
// the window's thread; only that thread reads and writes this record.
struct ChannelCheck {
  std::thread worker;
  std::shared_ptr<std::atomic<bool>> cancelled;
  bool running = false;
  std::size_t total = 0, checked = 0, dead = 0;
};

ChannelCheck& TheCheck() {
  static ChannelCheck check;
  return check;
}

Loading& TheLoading() {
  static Loading loading;
  return loading;
}

void ShowHint(const std::string& hint) {
  if (TheDesktop().showListHint) TheDesktop().showListHint(hint);
}

void ShowStatus(const std::string& status) {
  if (TheDesktop().showStatus) TheDesktop().showStatus(status);
}

// What the kept verdicts shown say, and when the oldest of them was found.
std::string KeptVerdictsOutcome(const Loading& loading) {
  const std::time_t since = static_cast<std::time_t>(loading.keptSince);
  char when[32] = "";
  std::strftime(when, sizeof when, "%m-%d %H:%M", std::localtime(&since));
  std::string outcome = std::string("上次检查（") + when + "）：" + std::to_string(loading.keptDead) + " 个无法播放";
  if (std::time(nullptr) - loading.keptSince > kVerdictGoesOldAfterSeconds) outcome += "，结果已超过一天";
  return outcome;
}

// A playlist's channels as the last check found them: grey when dead.
void ShowKeptVerdicts(const std::vector<std::int32_t>& items) {
  Loading& loading = TheLoading();
  if (loading.verdicts.empty()) return;
  QQListBox& list = TheChannelList();
  ItemInfo info;
  for (std::int32_t item : items) {
    if (!list.GetItemInfo(item, info)) continue;
    const auto verdict = loading.verdicts.find(info.signature);
    if (verdict == loading.verdicts.end()) continue;
    if (!verdict->second.live) {
      list.SetItemOffline(item);
      ++loading.keptDead;
    }
    const std::int64_t at = verdict->second.checkedAt;
    loading.keptSince = loading.keptShown++ == 0 ? at : std::min(loading.keptSince, at);
  }
}

std::string PlaylistOutcome(const Source& source, const Playlist& playlist) {
  std::string outcome = source.name + "：" + std::to_string(playlist.channels.size()) + " 个频道";
  if (playlist.skippedLines > 0) outcome += "，跳过 " + std::to_string(playlist.skippedLines) + " 行无法读取的内容";
  return outcome;
}

// Once the last source is in: what each source gave in the status area,
// and as the hint nothing, or every failure and how to try again.
void ShowOutcome() {
  const Loading& loading = TheLoading();
  if (loading.pending > 0) return;
  std::string status;
  for (const std::string& outcome : loading.outcomes) status += (status.empty() ? "" : "；") + outcome;
  if (loading.keptShown > 0) {
    status += "；" + KeptVerdictsOutcome(loading);
    TheChannelList().SortAllGroups();
  }
  ShowStatus(status);
  if (loading.failures.empty()) {
    ShowHint("");
    return;
  }
  std::string hint;
  for (const std::string& failure : loading.failures) hint += failure + "\n";
  ShowHint(hint + kRetryHint);
}

void AddArrival(std::size_t index, const Source& source, Arrival& arrival) {
  Loading& loading = TheLoading();
  QQListBox& list = TheChannelList();
  const std::string label = GroupLabel(source, loading.sources.size());
  std::string failure = arrival.failure;
  std::string& outcome = loading.outcomes[index];
  if (source.kind == Source::Kind::kDirectory) {
    const bool added = arrival.fetched && AddListingPage(list, arrival.page, failure, label);
    if (!added) loading.failures.push_back(failure);
    outcome = source.name + (added ? "：已载入" : "：无法读取");
    return;
  }
  if (!arrival.fetched) {
    loading.failures.push_back("无法读取" + source.name + "：" + failure);
    outcome = source.name + "：无法读取";
    return;
  }
  outcome = PlaylistOutcome(source, arrival.playlist);
  AddedPlaylist added = AddPlaylist(list, arrival.playlist, label);
  for (std::int32_t group : added.groups) loading.sourceOfGroup[group] = index;
  loading.playlistItems.insert(loading.playlistItems.end(), added.items.begin(), added.items.end());
  ShowKeptVerdicts(added.items);
  loading.streamHeaders.merge(added.streamHeaders);
  for (const LogoRequest& logo : added.logos) loading.logoOfItem.emplace(logo.item, logo.address);
  if (!added.logos.empty()) LoadLogos(std::move(added.logos), loading.options);
}

// Once the last channel's source is in: the channel selected, and played
// when the settings say so.
void ComeBackToLastChannel(const Source& source) {
  Loading& loading = TheLoading();
  if (!loading.lastChannelPending || source.address != loading.settings.lastSource) return;
  loading.lastChannelPending = false;
  QQListBox& list = TheChannelList();
  const std::int32_t item = list.FindItemByAttribute(kLinkAttribute, loading.settings.lastChannel);
  ItemInfo info;
  if (item <= 0 || !list.GetItemInfo(item, info)) return;
  // Only a row shown can be selected.
  list.ExpandGroup(info.groupHandle);
  list.SelectItem(item);
  if (loading.settings.playLastChannelAtStart) PlayChannel(item, 0, 0);
}

Arrival Fetch(const Source& source, const HttpOptions& options) {
  Arrival arrival;
  if (source.kind == Source::Kind::kDirectory) {
    ListingPage listing = FetchListingPage(options);
    arrival.fetched = listing.fetched;
    arrival.failure = std::move(listing.failure);
    arrival.page = std::move(listing.page);
    return arrival;
  }
  PlaylistBytes bytes = ReadPlaylistBytes(source.address, PlaylistFetchOptions(options));
  arrival.fetched = bytes.read;
  arrival.failure = std::move(bytes.failure);
  if (bytes.read) arrival.playlist = ReadPlaylist(bytes.bytes, bytes.address);
  return arrival;
}

void JoinWorkers() {
  for (std::thread& worker : TheLoading().workers)
    if (worker.joinable()) worker.join();
  TheLoading().workers.clear();
}

}  // namespace

void SetChannelSources(std::vector<Source> sources, std::filesystem::path savedIn) {
  TheLoading().sources = std::move(sources);
  TheLoading().savedIn = std::move(savedIn);
}

const std::vector<Source>& ChannelSources() { return TheLoading().sources; }

void SetCheckResultsFile(std::filesystem::path file) {
  Loading& loading = TheLoading();
  loading.verdicts = file.empty() ? KeptVerdicts() : ReadCheckResults(file);
  loading.verdictsIn = std::move(file);
}

void SetSettingsFile(std::filesystem::path file) {
  Loading& loading = TheLoading();
  loading.settings = ReadSettings(file);
  loading.settingsIn = std::move(file);
  loading.lastChannelPending = !loading.settings.lastChannel.empty();
}

bool PlayLastChannelAtStart() { return TheLoading().settings.playLastChannelAtStart; }

void SetPlayLastChannelAtStart(bool play) {
  Loading& loading = TheLoading();
  loading.settings.playLastChannelAtStart = play;
  if (!loading.settingsIn.empty()) WriteSettings(loading.settingsIn, loading.settings);
}

double PlayerVolume() { return TheLoading().settings.volume; }

void SetPlayerVolume(double volume) {
  Loading& loading = TheLoading();
  loading.settings.volume = volume;
  if (!loading.settingsIn.empty()) WriteSettings(loading.settingsIn, loading.settings);
}

namespace {

// The sources changed: kept, and the list loaded from them again.
bool ChangeSources(std::vector<Source> sources) {
  Loading& loading = TheLoading();
  if (!loading.savedIn.empty() && !WriteSources(loading.savedIn, sources)) return false;
  loading.sources = std::move(sources);
  RefreshChannels();
  return true;
}

}  // namespace

bool AddChannelSource(const Source& source) {
  const Loading& loading = TheLoading();
  if (ChannelsLoading() || std::find(loading.sources.begin(), loading.sources.end(), source) != loading.sources.end())
    return false;
  std::vector<Source> sources = loading.sources;
  sources.push_back(source);
  return ChangeSources(std::move(sources));
}

bool RemoveChannelSource(std::size_t index) {
  const Loading& loading = TheLoading();
  if (ChannelsLoading() || index >= loading.sources.size()) return false;
  std::vector<Source> sources = loading.sources;
  sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(index));
  return ChangeSources(std::move(sources));
}

namespace {

// A group's right-click menu: its playlist channels checked.
void ShowGroupMenu(std::int32_t group, std::int32_t, std::int32_t) {
  DesktopServices& desktop = TheDesktop();
  if (!desktop.popupMenu) return;
  const bool checkable = TheLoading().sourceOfGroup.contains(group) && !ChannelCheckRunning() && !ChannelsLoading();
  desktop.popupMenu({{"检查本组频道", [group] { StartChannelCheck(group); }, checkable}});
}

}  // namespace

void OnMainWindowCreated(HWND pictureBox, const HttpOptions& options) {
  QQListBox& list = TheChannelList();
  // UTF-8, so that channels of any source and script can share it.
  list.CreateList(pictureBox, {}, kSmallView, {}, {}, TextEncoding::kUtf8);
  list.SetEventHandlers({.onItemDoubleClick = PlayChannel, .onGroupRightDown = ShowGroupMenu});
  StartLoadingChannels(options);
}

void StartLoadingChannels(const HttpOptions& options) {
  Loading& loading = TheLoading();
  if (loading.pending > 0) return;
  JoinWorkers();
  loading.options = options;
  loading.failures.clear();
  loading.outcomes.assign(loading.sources.size(), {});
  loading.keptShown = loading.keptDead = 0;
  loading.cancelled = std::make_shared<std::atomic<bool>>(false);
  loading.pending = loading.sources.size();
  ShowStatus("");
  if (loading.pending == 0) return ShowHint("");
  ShowHint(kLoadingHint);
  HttpOptions fetching = options;
  fetching.progress = [cancelled = loading.cancelled](std::uint64_t, std::uint64_t) { return !*cancelled; };
  for (std::size_t index = 0; index < loading.sources.size(); ++index)
    loading.workers.emplace_back([fetching, index, source = loading.sources[index], cancelled = loading.cancelled] {
      auto arrival = std::make_shared<Arrival>(Fetch(source, fetching));
      if (*cancelled) return;
      TheDesktop().runOnWindowThread([index, source, arrival, cancelled] {
        if (*cancelled) return;
        AddArrival(index, source, *arrival);
        ComeBackToLastChannel(source);
        --TheLoading().pending;
        ShowOutcome();
      });
    });
}

void RefreshChannels() {
  if (ChannelsLoading()) return;
  StopLoadingLogos();
  QQListBox& list = TheChannelList();
  list.DeleteGroup();
  list.SetMarkedItem(0);
  StopChannelCheck();
  TheLoading().playlistItems.clear();
  TheLoading().streamHeaders.clear();
  TheLoading().sourceOfGroup.clear();
  TheLoading().logoOfItem.clear();
  StartLoadingChannels(TheLoading().options);
}

bool ChannelsLoading() { return TheLoading().pending > 0; }

void StopLoadingChannels() {
  Loading& loading = TheLoading();
  if (loading.cancelled) *loading.cancelled = true;
  JoinWorkers();
  loading.pending = 0;
  StopLoadingLogos();
  StopChannelCheck();
  if (TheCheck().worker.joinable()) TheCheck().worker.join();
}

namespace {

std::string CheckProgress(const ChannelCheck& check) {
  return "已检查 " + std::to_string(check.checked) + " / " + std::to_string(check.total) + "，" +
         std::to_string(check.dead) + " 个无法播放";
}

// The worker's last word: the check is over, and unless it was stopped the
// groups put their playable channels first.
void EndChannelCheck(const std::shared_ptr<std::atomic<bool>>& cancelled) {
  ChannelCheck& check = TheCheck();
  if (check.cancelled != cancelled) return;
  if (check.worker.joinable()) check.worker.join();
  check.running = false;
  const Loading& loading = TheLoading();
  if (!loading.verdictsIn.empty()) WriteCheckResults(loading.verdictsIn, loading.verdicts);
  if (*cancelled) return ShowStatus("已停止检查：" + CheckProgress(check));
  TheChannelList().SortAllGroups();
  ShowStatus("检查完成：" + CheckProgress(check));
}

}  // namespace

bool StartChannelCheck(std::int32_t group) {
  ChannelCheck& check = TheCheck();
  const Loading& loading = TheLoading();
  if (check.running || ChannelsLoading()) return false;
  if (check.worker.joinable()) check.worker.join();
  std::vector<StreamRequest> requests;
  std::vector<std::int32_t> items;
  ItemInfo info;
  for (std::int32_t item : loading.playlistItems) {
    if (!TheChannelList().GetItemInfo(item, info) || (group != 0 && info.groupHandle != group)) continue;
    requests.push_back({info.signature, HeadersOf(loading.streamHeaders, info.signature)});
    items.push_back(item);
  }
  check = {};
  check.running = true;
  check.total = requests.size();
  check.cancelled = std::make_shared<std::atomic<bool>>(false);
  ShowStatus(CheckProgress(check));
  check.worker = std::thread([requests = std::move(requests), items = std::move(items), options = loading.options,
                              cancelled = check.cancelled] {
    CheckStreams(requests, options, kStreamChecksAtOnce, *cancelled,
                 [&items, &requests, &cancelled](std::size_t index, const StreamVerdict& verdict) {
                   TheDesktop().runOnWindowThread([item = items[index], address = requests[index].address,
                                                   verdict, cancelled] {
                     ChannelCheck& check = TheCheck();
                     if (check.cancelled != cancelled || *cancelled) return;
                     const bool live = verdict.live;
                     TheLoading().verdicts[address] = {live, verdict.reason, std::int64_t(std::time(nullptr))};
                     if (live)
                       TheChannelList().SetItemOnline(item);
                     else
                       TheChannelList().SetItemOffline(item);
                     ++check.checked;
                     if (!live) ++check.dead;
                     ShowStatus(CheckProgress(check));
                   });
                 });
    TheDesktop().runOnWindowThread([cancelled] { EndChannelCheck(cancelled); });
  });
  return true;
}

void StopChannelCheck() {
  ChannelCheck& check = TheCheck();
  if (check.cancelled) *check.cancelled = true;
}

bool ChannelCheckRunning() { return TheCheck().running; }

namespace {

// A playlist channel's stream, with the headers and the logo its playlist
// gives it.
StreamToPlay StreamOf(std::int32_t item, const std::string& address) {
  const Loading& loading = TheLoading();
  const auto logo = loading.logoOfItem.find(item);
  return {address, HeadersOf(loading.streamHeaders, address),
          logo == loading.logoOfItem.end() ? std::vector<std::uint8_t>() : KeptLogo(logo->second)};
}

}  // namespace

void PlayChannel(std::int32_t itemHandle, std::int32_t, std::int32_t) {
  QQListBox& list = TheChannelList();
  ItemInfo info;
  const bool found = list.GetItemInfo(itemHandle, info);
  // A directory link is joined as it is: a leading "/" or a full address
  // is not corrected.
  Loading& loading = TheLoading();
  const auto source = found ? loading.sourceOfGroup.find(info.groupHandle) : loading.sourceOfGroup.end();
  const bool whole = source != loading.sourceOfGroup.end();
  DesktopServices& desktop = TheDesktop();
  if (whole) {
    if (desktop.playStream) desktop.playStream(StreamOf(itemHandle, info.signature));
  } else if (desktop.showInBrowser) {
    desktop.showInBrowser(DirectorySiteRoot() + info.signature);
  }
  if (!found) return;
  loading.settings.lastSource = whole ? loading.sources[source->second].address : "";
  loading.settings.lastChannel = info.signature;
  if (!loading.settingsIn.empty()) WriteSettings(loading.settingsIn, loading.settings);
  list.SetMarkedItem(itemHandle);
  if (desktop.setTitle) desktop.setTitle(info.name + " - " + kWindowTitle);
}
