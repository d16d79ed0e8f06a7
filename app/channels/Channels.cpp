#include "app/channels/Channels.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "app/channels/Programmes.h"
#include "app/check/CheckResults.h"
#include "app/check/StreamCheck.h"
#include "app/commands/Commands.h"
#include "app/desktop/Desktop.h"
#include "app/directory/ChannelDirectory.h"
#include "app/favourites/Favourites.h"
#include "app/guide/GuideFetch.h"
#include "app/logos/LetterTile.h"
#include "app/logos/Logos.h"
#include "app/playlist/Playlist.h"
#include "app/settings/Settings.h"
#include "platform/controls/ListBox.h"
#include "platform/text/Gbk.h"
#include "resources/Resources.h"

namespace {

constexpr char kLoadingHint[] = "正在加载频道列表…";
constexpr char kRetryHint[] = "按 F5 或选择“选项 → 刷新频道列表”重试";
constexpr char kWindowTitle[] = "Vardo.网络电视(ZNV)";
constexpr char kFavouritesGroup[] = "收藏";
constexpr char kUnsaved[] = "无法保存到 ";
constexpr COLORREF kDeadChannelName = RGB(150, 150, 150);
// A medium row has no room for the programme on: the selected one grows
// to a large row, which shows it.
constexpr std::int32_t kEnlargeSelectedInMediumView = 1;

// What a source's worker brings back to the window's thread.
struct Arrival {
  bool fetched = false;
  std::string failure;       // in the user's words, when not fetched
  DirectoryListing listing;  // the directory's listing page, read on the worker
  Playlist playlist;         // a playlist, read on the worker
};

// One load of every source at a time. Workers only fetch and read;
// everything else happens on the window's thread, which alone reads and
// writes this record.
struct Loading {
  std::vector<Source> sources = DefaultSources();
  std::filesystem::path savedIn;
  // The workers of this load and of loads given up (F5 while loading),
  // each saying when it is over, so that the window joins only those.
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> over;
  };
  std::vector<Worker> workers;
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
  // The state files' lines this version could not read (they stay in the
  // files), said once in the status after the next load.
  std::vector<std::string> unreadable;
};

// One channel check at a time, run by a worker that hands each verdict to
// the window's thread; only that thread reads and writes this record.
struct ChannelCheck {
  std::thread worker;
  std::shared_ptr<std::atomic<bool>> cancelled;
  bool running = false;
  std::size_t total = 0, checked = 0, dead = 0;
  KeptVerdicts found;  // by this check, kept when it ends
};

ChannelCheck& TheCheck() {
  static ChannelCheck check;
  return check;
}

Loading& TheLoading() {
  static Loading loading;
  return loading;
}

// The favourites, and their group in the list; only the window's thread
// reads and writes this record.
struct Favourites {
  std::vector<Favourite> kept;  // in the order added
  std::filesystem::path keptIn;
  // The open group holding a copy of each favourite whose channel is in
  // the list; 0 while there is none. It is there while it holds a copy,
  // or a load that may bring one runs.
  std::int32_t group = 0;
  // The channel each favourite was found as in this load (of a playlist
  // channel in several groups, the first), and the copies, in the order
  // the favourites were added.
  std::map<Favourite, std::int32_t> originals;
  struct Copy {
    Favourite favourite;
    std::int32_t item = 0;
  };
  std::vector<Copy> copies;
  std::unordered_map<std::int32_t, std::int32_t> originalOfCopy, copyOfOriginal;
};

Favourites& TheFavourites() {
  static Favourites favourites;
  return favourites;
}

// The channel a favourite's copy stands for; any other handle itself.
std::int32_t OriginalOf(std::int32_t item) {
  const auto& originals = TheFavourites().originalOfCopy;
  const auto original = originals.find(item);
  return original == originals.end() ? item : original->second;
}

// The index of a playlist channel's source (a copy's: its original's);
// none for a directory channel or a handle that names no channel.
std::optional<std::size_t> PlaylistSourceOf(std::int32_t item) {
  const Loading& loading = TheLoading();
  ItemInfo info;
  if (!TheChannelList().GetItemInfo(OriginalOf(item), info)) return std::nullopt;
  const auto source = loading.sourceOfGroup.find(info.groupHandle);
  if (source == loading.sourceOfGroup.end()) return std::nullopt;
  return source->second;
}

// What playing a channel opens: a playlist channel's stream, a directory
// channel's page. A directory link is joined as it is: a leading "/" or a
// full address is not corrected.
std::string OpenedAddress(std::int32_t item) {
  return PlaylistSourceOf(item) ? ChannelAddress(item) : DirectorySiteRoot() + ChannelAddress(item);
}

// A channel's row shown playable or not, and with it its favourite's copy,
// or a copy's original.
void ShowPlayable(std::int32_t item, bool live) {
  const Favourites& favourites = TheFavourites();
  std::int32_t twin = 0;
  if (const auto copy = favourites.copyOfOriginal.find(item); copy != favourites.copyOfOriginal.end())
    twin = copy->second;
  else if (const auto original = favourites.originalOfCopy.find(item); original != favourites.originalOfCopy.end())
    twin = original->second;
  QQListBox& list = TheChannelList();
  for (const std::int32_t row : {item, twin}) {
    if (row == 0) continue;
    if (live)
      list.SetItemOnline(row);
    else
      list.SetItemOffline(row);
  }
}

// The hint of the loading (or its failures); a search that finds nothing
// says so over it, looked at again whenever the hint changes, as a load
// may bring what was not there.
std::string& LoadingHint() {
  static std::string hint;
  return hint;
}

void ShowCurrentHint() {
  QQListBox& list = TheChannelList();
  const std::string searched = list.GetFilter();
  // A list with no rows shows no group and no channel.
  const bool foundNone = !searched.empty() && list.GetRowHandle(0) == -1;
  if (TheDesktop().showListHint)
    TheDesktop().showListHint(foundNone ? "没有名称含“" + searched + "”的频道" : LoadingHint());
}

void ShowHint(const std::string& hint) {
  LoadingHint() = hint;
  ShowCurrentHint();
}

void ShowStatus(const std::string& status) {
  if (TheDesktop().showStatus) TheDesktop().showStatus(status);
}

// "12-13 18:20", in local time.
std::string DayAndClock(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  char when[32] = "";
  std::strftime(when, sizeof when, "%m-%d %H:%M", &local);
  return when;
}

// What the kept verdicts shown say, and when the oldest of them was found.
std::string KeptVerdictsOutcome(const Loading& loading) {
  std::string outcome = "上次检查（" + DayAndClock(loading.keptSince) + "）：" + std::to_string(loading.keptDead) + " 个无法播放";
  if (std::time(nullptr) - loading.keptSince > kVerdictGoesOldAfterSeconds) outcome += "，结果已超过一天";
  return outcome;
}

// A playlist's channels as the last check found them: grey when dead.
void ShowKeptVerdicts(const std::vector<std::int32_t>& items) {
  Loading& loading = TheLoading();
  if (loading.verdicts.empty()) return;
  QQListBox& list = TheChannelList();
  for (std::int32_t item : items) {
    const auto verdict = loading.verdicts.find(ChannelAddress(item));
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
  if (playlist.localAddressesRefused > 0) outcome += "，" + LocalAddressesRefused(playlist);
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
  for (const std::string& unreadable : loading.unreadable) status += "；" + unreadable;
  TheLoading().unreadable.clear();
  ShowStatus(status);
  if (loading.failures.empty()) {
    ShowHint("");
    return;
  }
  std::string hint;
  for (const std::string& failure : loading.failures) hint += failure + "\n";
  ShowHint(hint + kRetryHint);
}

// ---- favourites ----

bool IsKept(const Favourite& favourite) {
  const std::vector<Favourite>& kept = TheFavourites().kept;
  return std::find(kept.begin(), kept.end(), favourite) != kept.end();
}

// The favourite a channel is, or would be: its source and its address.
std::optional<Favourite> FavouriteOf(std::int32_t item) {
  std::string address = ChannelAddress(item);
  if (address.empty()) return std::nullopt;
  const std::optional<std::size_t> source = PlaylistSourceOf(item);
  return Favourite{source ? TheLoading().sources[*source].address : std::string(), std::move(address)};
}

// A change of a state file that could not be written says so, rather
// than look kept until the next start.
void ShowWhetherSaved(const std::filesystem::path& file, bool saved) {
  if (!saved) ShowStatus(kUnsaved + file.string());
}

// Only this change goes to the file: what another window of the viewer
// changed there stays.
void KeepFavouriteChange(const Favourite& favourite, bool kept) {
  const std::filesystem::path& file = TheFavourites().keptIn;
  if (file.empty()) return;
  ShowWhetherSaved(file, kept ? AddFavouriteTo(file, favourite) : RemoveFavouriteFrom(file, favourite));
}

// A copy of the favourite's channel as it is now (grey when it does not
// play) at the end of the group; its logo, when it has one, joins `logos`.
void AddFavouriteCopy(const Favourite& favourite, std::vector<LogoRequest>& logos) {
  Favourites& favourites = TheFavourites();
  const std::int32_t original = favourites.originals.at(favourite);
  ItemInfo info;
  if (!TheChannelList().GetItemInfo(original, info)) return;
  info.groupHandle = favourites.group;
  info.avatarPicture.assign(resources::DefaultAvatar().begin(), resources::DefaultAvatar().end());
  if (!TheChannelList().AddItem(info)) return;
  favourites.copies.push_back({favourite, info.itemHandle});
  favourites.originalOfCopy[info.itemHandle] = original;
  MirrorProgrammes(info.itemHandle, original);
  favourites.copyOfOriginal[original] = info.itemHandle;
  const Loading& loading = TheLoading();
  if (const auto logo = loading.logoOfItem.find(original); logo != loading.logoOfItem.end())
    logos.push_back({info.itemHandle, logo->second});
}

void RemoveFavouriteCopy(const Favourites::Copy& copy) {
  Favourites& favourites = TheFavourites();
  TheChannelList().RemoveItem(copy.item);
  StopMirroring(copy.item);
  const auto original = favourites.originalOfCopy.find(copy.item);
  if (original == favourites.originalOfCopy.end()) return;
  favourites.copyOfOriginal.erase(original->second);
  favourites.originalOfCopy.erase(original);
}

// The group's copies in the order the favourites were added, whatever
// order their channels came in: a list only appends, so from the first
// copy out of place on they are made again. Their logos join `logos`.
void PlaceFavouriteCopies(std::vector<LogoRequest>& logos) {
  Favourites& favourites = TheFavourites();
  if (favourites.group == 0) return;
  std::vector<Favourite> shown;
  for (const Favourite& favourite : favourites.kept)
    if (favourites.originals.contains(favourite)) shown.push_back(favourite);
  std::size_t inPlace = 0;
  while (inPlace < favourites.copies.size() && inPlace < shown.size() &&
         favourites.copies[inPlace].favourite == shown[inPlace])
    ++inPlace;
  for (std::size_t i = inPlace; i < favourites.copies.size(); ++i) RemoveFavouriteCopy(favourites.copies[i]);
  favourites.copies.resize(inPlace);
  for (std::size_t i = inPlace; i < shown.size(); ++i) AddFavouriteCopy(shown[i], logos);
}

// The channel (a copy: the channel it stands for) kept as a favourite and
// copied into the group; false when it is one already or names none.
bool AddFavourite(std::int32_t item) {
  Favourites& favourites = TheFavourites();
  const std::optional<Favourite> favourite = FavouriteOf(item);
  if (!favourite || IsKept(*favourite)) return false;
  favourites.kept.push_back(*favourite);
  favourites.originals.emplace(*favourite, OriginalOf(item));
  // A load makes the group first; a list only appends groups, so a group
  // made here stands last until the next load.
  if (favourites.group == 0) favourites.group = TheChannelList().AddGroup(kFavouritesGroup, 1);
  std::vector<LogoRequest> logos;
  PlaceFavouriteCopies(logos);
  if (!logos.empty()) LoadLogos(std::move(logos), TheLoading().options);
  KeepFavouriteChange(*favourite, true);
  return true;
}

// An empty group goes, unless a load may still fill it: favourites whose
// sources are gone or failed leave no empty group behind.
void DropEmptyFavouritesGroup() {
  Favourites& favourites = TheFavourites();
  if (favourites.group == 0 || !favourites.copies.empty() || ChannelsLoading()) return;
  TheChannelList().DeleteGroup(favourites.group);
  favourites.group = 0;
}

// The favourite a channel or its copy is, no longer kept, its copy gone,
// and the group too with the last copy; false when it is none.
bool RemoveFavourite(std::int32_t item) {
  Favourites& favourites = TheFavourites();
  const std::optional<Favourite> favourite = FavouriteOf(item);
  const auto kept =
      favourite ? std::find(favourites.kept.begin(), favourites.kept.end(), *favourite) : favourites.kept.end();
  if (kept == favourites.kept.end()) return false;
  favourites.kept.erase(kept);
  favourites.originals.erase(*favourite);
  const auto copy = std::find_if(favourites.copies.begin(), favourites.copies.end(),
                                 [&](const Favourites::Copy& c) { return c.favourite == *favourite; });
  if (copy != favourites.copies.end()) {
    RemoveFavouriteCopy(*copy);
    favourites.copies.erase(copy);
  }
  DropEmptyFavouritesGroup();
  KeepFavouriteChange(*favourite, false);
  return true;
}

// The last channel played, found again: selected, and played when the
// settings say so.
void ComeBackToLastChannel(std::int32_t item) {
  QQListBox& list = TheChannelList();
  ItemInfo info;
  if (item == 0 || !list.GetItemInfo(item, info)) return;
  // Only a row shown can be selected.
  list.ExpandGroup(info.groupHandle);
  list.SelectItem(item);
  if (TheLoading().settings.playLastChannelAtStart) PlayChannel(item, 0, 0);
}

// A source's channels are in (none when it failed): the favourites among
// them get their copies, their logos joining `logos`, and the last
// channel, when it is of this source, comes back. One pass over the
// channels, ended once nothing is looked for.
void FindKeptChannels(const Source& source, const std::vector<std::int32_t>& items,
                      std::vector<LogoRequest>& logos) {
  Loading& loading = TheLoading();
  Favourites& favourites = TheFavourites();
  std::unordered_set<std::string> wanted;
  for (const Favourite& favourite : favourites.kept)
    if (favourite.source == source.address && !favourites.originals.contains(favourite))
      wanted.insert(favourite.address);
  const bool lastHere = loading.lastChannelPending && source.address == loading.settings.lastSource;
  std::int32_t last = 0;
  for (auto item = items.begin(); item != items.end() && (!wanted.empty() || (lastHere && last == 0)); ++item) {
    const std::string address = ChannelAddress(*item);
    if (wanted.erase(address) > 0) favourites.originals.emplace(Favourite{source.address, address}, *item);
    if (lastHere && last == 0 && address == loading.settings.lastChannel) last = *item;
  }
  PlaceFavouriteCopies(logos);
  if (!lastHere) return;
  loading.lastChannelPending = false;
  ComeBackToLastChannel(last);
}

// ---- loading ----

// Reads the guides of a playlist that has arrived, for its channels in the
// list; how each went joins the source's outcome in the status area.
void LoadProgrammesOf(std::size_t index, const Source& source, const std::shared_ptr<const Arrival>& arrival,
                      const AddedPlaylist& added) {
  std::vector<std::string> guides =
      source.guide.empty() ? PlaylistGuideAddresses(arrival->playlist, source.address) : std::vector{source.guide};
  std::vector<std::pair<std::int32_t, std::uint32_t>> items;
  items.reserve(added.items.size());
  for (std::size_t i = 0; i < added.items.size(); ++i) items.emplace_back(added.items[i], added.itemChannels[i]);
  Loading& loading = TheLoading();
  LoadProgrammes(std::move(guides), std::shared_ptr<const Playlist>(arrival, &arrival->playlist), std::move(items),
                 loading.options, [index, cancelled = loading.cancelled](const std::string& outcome) {
                   if (*cancelled) return;
                   TheLoading().outcomes[index] += "；" + outcome;
                   ShowOutcome();
                 });
}

// Each playlist channel starts with the tile of its name's first letter,
// which its logo, when it has one that loads, takes the place of.
void ShowLetterTiles(const Playlist& playlist, const AddedPlaylist& added) {
  QQListBox& list = TheChannelList();
  for (std::size_t i = 0; i < added.items.size(); ++i)
    if (HBITMAP tile = LetterTile(playlist.channels[added.itemChannels[i]].name);
        tile && !list.SetItemAvatar(added.items[i], tile))
      DeleteObject(tile);
}

// A source's arrival: its channels added (a playlist's guides asked for),
// or its failure noted; then what was kept of them found again, and their
// logos asked for.
void AddArrival(std::size_t index, const Source& source, const std::shared_ptr<const Arrival>& shared) {
  const Arrival& arrival = *shared;
  Loading& loading = TheLoading();
  QQListBox& list = TheChannelList();
  const std::string label = GroupLabel(source, loading.sources.size());
  std::string failure = arrival.failure;
  std::string& outcome = loading.outcomes[index];
  std::vector<std::int32_t> items;
  std::vector<LogoRequest> logos;
  if (source.kind == Source::Kind::kDirectory) {
    const bool added = arrival.fetched && AddDirectoryListing(list, arrival.listing, failure, label, &items);
    if (!added) loading.failures.push_back(failure);
    outcome = source.name + (added ? "：已载入" : "：无法读取");
  } else if (!arrival.fetched) {
    loading.failures.push_back("无法读取" + source.name + "：" + failure);
    outcome = source.name + "：无法读取";
  } else {
    outcome = PlaylistOutcome(source, arrival.playlist);
    ChannelShown shown;
    if (loading.settings.hideDeadChannels)
      shown = [&verdicts = loading.verdicts](const PlaylistChannel& channel) {
        const auto verdict = verdicts.find(std::string(channel.address));
        return verdict == verdicts.end() || verdict->second.live;
      };
    AddedPlaylist added = AddPlaylist(list, arrival.playlist, label, shown);
    ShowLetterTiles(arrival.playlist, added);
    if (added.hidden > 0) outcome += "，隐藏 " + std::to_string(added.hidden) + " 个无法播放的频道";
    LoadProgrammesOf(index, source, shared, added);
    for (std::int32_t group : added.groups) loading.sourceOfGroup[group] = index;
    loading.playlistItems.insert(loading.playlistItems.end(), added.items.begin(), added.items.end());
    ShowKeptVerdicts(added.items);
    loading.streamHeaders.merge(added.streamHeaders);
    for (const LogoRequest& logo : added.logos) loading.logoOfItem.emplace(logo.item, logo.address);
    items = std::move(added.items);
    logos = std::move(added.logos);
  }
  FindKeptChannels(source, items, logos);
  if (!logos.empty()) LoadLogos(std::move(logos), loading.options);
}

Arrival Fetch(const Source& source, const HttpOptions& options) {
  Arrival arrival;
  if (source.kind == Source::Kind::kDirectory) {
    ListingPage listing = FetchListingPage(options);
    arrival.fetched = listing.fetched;
    arrival.failure = std::move(listing.failure);
    if (listing.fetched) arrival.listing = ReadListingPage(listing.page);
    return arrival;
  }
  PlaylistBytes bytes = ReadPlaylistBytes(source.address, PlaylistFetchOptions(options));
  arrival.fetched = bytes.read;
  arrival.failure = std::move(bytes.failure);
  if (bytes.read) arrival.playlist = ReadPlaylist(bytes.bytes, bytes.address);
  return arrival;
}

// On a worker: a source fetched and read, then handed to the window's
// thread, unless the load was given up meanwhile.
void FetchAndHandOver(std::size_t index, const Source& source, const HttpOptions& options,
                      const std::shared_ptr<std::atomic<bool>>& cancelled) {
  auto arrival = std::make_shared<Arrival>(Fetch(source, options));
  if (*cancelled) return;
  TheDesktop().runOnWindowThread([index, source, arrival, cancelled] {
    if (*cancelled) return;
    AddArrival(index, source, arrival);
    --TheLoading().pending;
    DropEmptyFavouritesGroup();
    ShowOutcome();
  });
}

void JoinWorkers() {
  for (Loading::Worker& worker : TheLoading().workers) worker.thread.join();
  TheLoading().workers.clear();
}

// Joins the workers that are over, without waiting for the others.
void JoinFinishedWorkers() {
  std::erase_if(TheLoading().workers, [](Loading::Worker& worker) {
    if (!*worker.over) return false;
    worker.thread.join();
    return true;
  });
}

}  // namespace

void SetChannelSources(std::vector<Source> sources, std::filesystem::path savedIn) {
  TheLoading().sources = std::move(sources);
  TheLoading().savedIn = std::move(savedIn);
}

const std::vector<Source>& ChannelSources() { return TheLoading().sources; }

namespace {

void NoteUnreadableLines(const std::filesystem::path& file, std::size_t count) {
  if (count > 0)
    TheLoading().unreadable.push_back(file.string() + " 中有 " + std::to_string(count) + " 行无法读取，已原样保留");
}

// The setting as it is now goes to the file, the others there stay as
// they are.
void KeepSetting(Setting changed) {
  const Loading& loading = TheLoading();
  if (!loading.settingsIn.empty())
    ShowWhetherSaved(loading.settingsIn, WriteSetting(loading.settingsIn, loading.settings, changed));
}

}  // namespace

void LoadSavedChannelSources(std::filesystem::path file) {
  std::size_t unreadable = 0;
  SetChannelSources(ReadSources(file, &unreadable), file);
  NoteUnreadableLines(file, unreadable);
}

void SetCheckResultsFile(std::filesystem::path file) {
  Loading& loading = TheLoading();
  std::size_t unreadable = 0;
  loading.verdicts = file.empty() ? KeptVerdicts() : ReadCheckResults(file, &unreadable);
  NoteUnreadableLines(file, unreadable);
  loading.verdictsIn = std::move(file);
}

void SetSettingsFile(std::filesystem::path file) {
  Loading& loading = TheLoading();
  std::size_t unreadable = 0;
  loading.settings = ReadSettings(file, &unreadable);
  NoteUnreadableLines(file, unreadable);
  loading.settingsIn = std::move(file);
  loading.lastChannelPending = !loading.settings.lastChannel.empty();
}

void SetFavouritesFile(std::filesystem::path file) {
  Favourites& favourites = TheFavourites();
  std::size_t unreadable = 0;
  favourites.kept = file.empty() ? std::vector<Favourite>() : ReadFavourites(file, &unreadable);
  NoteUnreadableLines(file, unreadable);
  favourites.keptIn = std::move(file);
}

bool PlayLastChannelAtStart() { return TheLoading().settings.playLastChannelAtStart; }

void SetPlayLastChannelAtStart(bool play) {
  TheLoading().settings.playLastChannelAtStart = play;
  KeepSetting(Setting::kPlayLastChannelAtStart);
}

std::int32_t ChannelListView() { return TheLoading().settings.listView; }

void SetChannelListView(std::int32_t view) {
  Loading& loading = TheLoading();
  if (view == loading.settings.listView) return;
  loading.settings.listView = view;
  QQListBox& list = TheChannelList();
  if (view == kLargeView)
    list.SetLargeView();
  else if (view == kMediumView)
    list.SetMediumView(kEnlargeSelectedInMediumView);
  else
    list.SetSmallView();
  KeepSetting(Setting::kListView);
}

bool HideDeadChannels() { return TheLoading().settings.hideDeadChannels; }

void SetHideDeadChannels(bool hide) {
  Loading& loading = TheLoading();
  if (hide == loading.settings.hideDeadChannels) return;
  loading.settings.hideDeadChannels = hide;
  KeepSetting(Setting::kHideDeadChannels);
  RefreshChannels();
}

std::int32_t ChannelListWidth() { return TheLoading().settings.listWidth; }

void SetChannelListWidth(std::int32_t width) {
  Loading& loading = TheLoading();
  width = std::clamp(width, kNarrowestList, kWidestList);
  if (width == loading.settings.listWidth) return;
  loading.settings.listWidth = width;
  KeepSetting(Setting::kListWidth);
}

double PlayerVolume() { return TheLoading().settings.volume; }

void SetPlayerVolume(double volume) {
  TheLoading().settings.volume = volume;
  KeepSetting(Setting::kVolume);
}

namespace {

// The sources changed: the change kept (what another window of the viewer
// changed in the file stays), and the list loaded from them again.
bool ChangeSources(std::vector<Source> sources, const std::function<bool(const std::filesystem::path&)>& keep) {
  Loading& loading = TheLoading();
  if (!loading.savedIn.empty() && !keep(loading.savedIn)) return false;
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
  return ChangeSources(std::move(sources), [&source](const std::filesystem::path& file) {
    return AddSourceTo(file, source);
  });
}

bool RemoveChannelSource(std::size_t index) {
  const Loading& loading = TheLoading();
  if (ChannelsLoading() || index >= loading.sources.size()) return false;
  std::vector<Source> sources = loading.sources;
  const Source removed = sources[index];
  sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(index));
  return ChangeSources(std::move(sources), [&removed](const std::filesystem::path& file) {
    return RemoveSourceFrom(file, removed);
  });
}

namespace {

bool CheckPossible() { return !ChannelCheckRunning() && !ChannelsLoading(); }

// Why a channel the check found dead does not play, and when that was
// found; empty when it plays or was never checked.
std::string WhyDead(std::int32_t item) {
  const KeptVerdicts& verdicts = TheLoading().verdicts;
  const auto verdict = verdicts.find(ChannelAddress(item));
  if (verdict == verdicts.end() || verdict->second.live) return {};
  return "无法播放：" + verdict->second.reason + "（检查于 " + DayAndClock(verdict->second.checkedAt) + "）";
}

// The status area speaks of the channel picked, and of no other: why it
// does not play, else what is on and what comes next, else its name.
void ShowChannelStatus(std::int32_t item) {
  if (const std::string dead = WhyDead(item); !dead.empty()) return ShowStatus(dead);
  if (const std::string text = NowAndNext(OriginalOf(item)); !text.empty()) return ShowStatus(text);
  ItemInfo info;
  if (TheChannelList().GetItemInfo(item, info)) ShowStatus(info.name);
}

// A channel row's tooltip: the whole name however narrow the list, why it
// is dead, what is on with its times. A header has none.
void ShowRowTooltip(std::int32_t row, std::int32_t, std::int32_t) {
  DesktopServices& desktop = TheDesktop();
  if (!desktop.showListTooltip) return;
  ItemInfo info;
  if (!TheChannelList().GetItemInfo(row, info) || info.groupHandle == 0) return desktop.showListTooltip("");
  std::string tooltip = info.name;
  for (const std::string& line : {WhyDead(row), NowAndNext(OriginalOf(row))})
    if (!line.empty()) tooltip += "\n" + line;
  desktop.showListTooltip(tooltip);
}

// A channel's right-click menu. Its commands run after it closes, when the
// channel may have gone with a reload: a handle that names none does nothing.
void ShowChannelMenu(std::int32_t item, std::int32_t, std::int32_t) {
  DesktopServices& desktop = TheDesktop();
  if (!desktop.popupMenu) return;
  // The row the menu acts on is the one selected, as the keys would leave it.
  TheChannelList().SelectItem(item);
  ShowChannelStatus(item);
  const std::optional<Favourite> favourite = FavouriteOf(item);
  const MenuEntry favouriteEntry = favourite && IsKept(*favourite)
                                       ? MenuEntry{"从收藏中移除", [item] { RemoveFavourite(item); }}
                                       : MenuEntry{"添加到收藏", [item] { AddFavourite(item); }, favourite.has_value()};
  const bool checkable = PlaylistSourceOf(item) && CheckPossible();
  desktop.popupMenu({{"播放", [item] { PlayChannel(item, 0, 0); }},
                     favouriteEntry,
                     {"复制地址", [item] {
                        if (TheDesktop().copyText && !ChannelAddress(item).empty())
                          TheDesktop().copyText(OpenedAddress(item));
                      }},
                     {"检查此频道", [item] { StartChannelCheckOf({&item, 1}); }, checkable}});
}

// A group's right-click menu: every group opened or closed, or its
// playlist channels checked (the favourites': those of their originals).
void ShowGroupMenu(std::int32_t group, std::int32_t, std::int32_t) {
  DesktopServices& desktop = TheDesktop();
  if (!desktop.popupMenu) return;
  const std::vector<Favourites::Copy>& copies = TheFavourites().copies;
  const bool playlistChannels =
      TheLoading().sourceOfGroup.contains(group) ||
      (group == TheFavourites().group && std::any_of(copies.begin(), copies.end(), [](const Favourites::Copy& copy) {
         return PlaylistSourceOf(copy.item).has_value();
       }));
  desktop.popupMenu({{"全部展开", [] { TheChannelList().ExpandAllGroups(); }},
                     {"全部折叠", [] { TheChannelList().CollapseAllGroups(); }},
                     {"检查本组频道", [group] { StartChannelCheck(group); }, playlistChannels && CheckPossible()}});
}

// What a load learnt of the list's rows, forgotten with them.
void ForgetLoadedChannels() {
  ForgetProgrammes();
  Loading& loading = TheLoading();
  loading.playlistItems.clear();
  loading.streamHeaders.clear();
  loading.sourceOfGroup.clear();
  loading.logoOfItem.clear();
  Favourites& favourites = TheFavourites();
  favourites.group = 0;
  favourites.originals.clear();
  favourites.copies.clear();
  favourites.originalOfCopy.clear();
  favourites.copyOfOriginal.clear();
}

}  // namespace

void ShowWhatIsOnSelected() {
  ItemInfo info;
  if (TheChannelList().GetSelectedItemInfo(info) && info.groupHandle != 0) ShowChannelStatus(info.itemHandle);
}

void OnMainWindowCreated(HWND pictureBox, const HttpOptions& options) {
  QQListBox& list = TheChannelList();
  // UTF-8, so that channels of any source and script can share it.
  list.CreateList(pictureBox, {}, ChannelListView(), ChannelListView() == kMediumView ? kEnlargeSelectedInMediumView : 0,
                  {}, TextEncoding::kUtf8);
  // What a screen reader calls the list.
  SetWindowTextA(list.listWindow(), "频道列表"_gbk.c_str());
  // A dead channel's name is grey in every view, the small one included.
  list.SetItemStyle({.offlineName = kDeadChannelName});
  list.SetEventHandlers({.onItemClick = [](std::int32_t item, std::int32_t, std::int32_t) { ShowChannelStatus(item); },
                         .onItemDoubleClick = PlayChannel,
                         .onItemRightDown = ShowChannelMenu,
                         .onRowEnter = ShowRowTooltip,
                         .onRowLeave = [](std::int32_t, std::int32_t, std::int32_t) { ShowRowTooltip(0, 0, 0); },
                         .onGroupRightDown = ShowGroupMenu});
  ForgetLoadedChannels();
  StartLoadingChannels(options);
}

void StartLoadingChannels(const HttpOptions& options) {
  Loading& loading = TheLoading();
  if (loading.pending > 0) return;
  JoinFinishedWorkers();
  loading.options = options;
  loading.failures.clear();
  loading.outcomes.assign(loading.sources.size(), {});
  loading.keptShown = loading.keptDead = 0;
  loading.cancelled = std::make_shared<std::atomic<bool>>(false);
  loading.pending = loading.sources.size();
  // The favourites' group comes first: a list only appends groups.
  Favourites& favourites = TheFavourites();
  if (!favourites.kept.empty() && favourites.group == 0)
    favourites.group = TheChannelList().AddGroup(kFavouritesGroup, 1);
  ShowStatus("");
  if (loading.pending == 0) return ShowHint("");
  ShowHint(kLoadingHint);
  HttpOptions fetching = options;
  fetching.progress = [cancelled = loading.cancelled](std::uint64_t, std::uint64_t) { return !*cancelled; };
  for (std::size_t index = 0; index < loading.sources.size(); ++index) {
    auto over = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([fetching, index, source = loading.sources[index], cancelled = loading.cancelled, over] {
      FetchAndHandOver(index, source, fetching, cancelled);
      *over = true;
    });
    loading.workers.push_back({std::move(worker), std::move(over)});
  }
}

void RefreshChannels() {
  // A load that runs is given up: its workers end on their own and are
  // joined once they have.
  Loading& loading = TheLoading();
  if (ChannelsLoading()) {
    *loading.cancelled = true;
    loading.pending = 0;
  }
  StopLoadingLogos();
  QQListBox& list = TheChannelList();
  list.DeleteGroup();
  list.SetMarkedItem(0);
  StopChannelCheck();
  ForgetLoadedChannels();
  StartLoadingChannels(TheLoading().options);
}

bool ChannelsLoading() { return TheLoading().pending > 0; }

void StopLoadingChannels() {
  Loading& loading = TheLoading();
  if (loading.cancelled) *loading.cancelled = true;
  JoinWorkers();
  loading.pending = 0;
  StopLoadingProgrammes();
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
  const std::filesystem::path& file = TheLoading().verdictsIn;
  const bool saved = file.empty() || check.found.empty() || WriteCheckResults(file, check.found);
  const std::string unsaved = saved ? "" : std::string("；") + kUnsaved + file.string();
  if (*cancelled) return ShowStatus("已停止检查：" + CheckProgress(check) + unsaved);
  TheChannelList().SortAllGroups();
  ShowStatus("检查完成：" + CheckProgress(check) + unsaved);
}

// The check of these channels, every one a playlist channel (or its copy).
void CheckPlaylistChannels(std::vector<std::int32_t> items) {
  ChannelCheck& check = TheCheck();
  const Loading& loading = TheLoading();
  if (check.worker.joinable()) check.worker.join();
  std::vector<StreamRequest> requests;
  requests.reserve(items.size());
  for (std::int32_t item : items) {
    std::string address = ChannelAddress(item);
    StreamHeaders headers = HeadersOf(loading.streamHeaders, address);
    requests.push_back({std::move(address), std::move(headers)});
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
                     const KeptVerdict kept = {live, verdict.reason, std::int64_t(std::time(nullptr))};
                     TheLoading().verdicts[address] = kept;
                     check.found[address] = kept;
                     ShowPlayable(item, live);
                     ++check.checked;
                     if (!live) ++check.dead;
                     ShowStatus(CheckProgress(check));
                   });
                 });
    TheDesktop().runOnWindowThread([cancelled] { EndChannelCheck(cancelled); });
  });
}

}  // namespace

bool StartChannelCheck(std::int32_t group) {
  const Favourites& favourites = TheFavourites();
  if (group != 0 && group == favourites.group) {
    std::vector<std::int32_t> copies;
    for (const Favourites::Copy& copy : favourites.copies) copies.push_back(copy.item);
    return StartChannelCheckOf(copies);
  }
  if (!CheckPossible()) return false;
  const std::vector<std::int32_t>& items = TheLoading().playlistItems;
  if (group == 0) {
    CheckPlaylistChannels(items);
    return true;
  }
  std::vector<std::int32_t> ofGroup;
  ItemInfo info;
  for (std::int32_t item : items)
    if (TheChannelList().GetItemInfo(item, info) && info.groupHandle == group) ofGroup.push_back(item);
  CheckPlaylistChannels(std::move(ofGroup));
  return true;
}

bool StartChannelCheckOf(std::span<const std::int32_t> channels) {
  if (!CheckPossible()) return false;
  std::vector<std::int32_t> items;
  for (std::int32_t item : channels)
    if (PlaylistSourceOf(item)) items.push_back(item);
  CheckPlaylistChannels(std::move(items));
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
StreamToPlay StreamOf(std::int32_t item, const std::string& address, const std::string& name) {
  const Loading& loading = TheLoading();
  const auto logo = loading.logoOfItem.find(item);
  return {address, HeadersOf(loading.streamHeaders, address),
          logo == loading.logoOfItem.end() ? std::vector<std::uint8_t>() : KeptLogo(logo->second), name};
}

}  // namespace

void PlayChannel(std::int32_t itemHandle, std::int32_t, std::int32_t) {
  QQListBox& list = TheChannelList();
  ItemInfo info;
  const bool found = list.GetItemInfo(itemHandle, info);
  Loading& loading = TheLoading();
  const std::optional<std::size_t> source = PlaylistSourceOf(itemHandle);
  const std::string address = ChannelAddress(itemHandle);
  DesktopServices& desktop = TheDesktop();
  if (source) {
    if (desktop.playStream) desktop.playStream(StreamOf(OriginalOf(itemHandle), address, info.name));
  } else if (desktop.showInBrowser) {
    desktop.showInBrowser(OpenedAddress(itemHandle));
  }
  if (!found) return;
  loading.settings.lastSource = source ? loading.sources[*source].address : "";
  loading.settings.lastChannel = address;
  KeepSetting(Setting::kLastChannel);
  list.SetMarkedItem(itemHandle);
  if (desktop.setTitle) desktop.setTitle(info.name + " - " + kWindowTitle);
  ShowChannelStatus(itemHandle);
}

std::string ChannelAddress(std::int32_t item) {
  ItemInfo info;
  const std::int32_t original = OriginalOf(item);
  if (!TheChannelList().GetItemInfo(original, info)) return {};
  // A playlist channel keeps its address in the remark, its line showing
  // what is on; a directory channel keeps its link in the line.
  return PlaylistSourceOf(original) ? info.remark : info.signature;
}

void FilterChannels(const std::string& text) {
  QQListBox& list = TheChannelList();
  if (text.empty())
    list.ClearFilter();
  else
    list.SetFilter(text, kFilterName);
  ShowCurrentHint();
}

std::int32_t FirstChannelShown() {
  QQListBox& list = TheChannelList();
  for (std::int32_t row = 0;; ++row) {
    const std::int32_t handle = list.GetRowHandle(row);
    if (handle == -1) return 0;
    // A group's header reads back without a group of its own.
    ItemInfo info;
    if (list.GetItemInfo(handle, info) && info.groupHandle != 0) return handle;
  }
}

std::int32_t ShowFirstPlaylistChannel() {
  QQListBox& list = TheChannelList();
  const Loading& loading = TheLoading();
  for (const std::int32_t group : list.GetGroups()) {
    if (!loading.sourceOfGroup.contains(group)) continue;
    const std::vector<std::int32_t> items = list.GetGroupItems(group);
    if (items.empty()) continue;
    list.ExpandGroup(group);
    list.SelectItem(items.front());
    for (std::int32_t row = 0, handle; (handle = list.GetRowHandle(row)) != -1; ++row)
      if (handle == group) {
        SendMessageA(list.listWindow(), LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
        break;
      }
    return items.front();
  }
  return 0;
}
