// The viewer: one object that owns what the window shows and works with,
// the channel model, the store of its state, its background jobs, the
// channel list on screen and the parts that fill it, and hands each part
// what it needs. The window makes one and gives it the desktop's services;
// tests make one with a recording desktop.
//
// The list on screen is a view of the model: rows map to channel ids, and
// what a row is, plays or shows is never read back out of the list. Everything here runs on the
// window's thread; the jobs bring their results there.
//
// What a user sees: channels loaded from their sources without blocking
// the window, refreshed on request; a double-clicked channel played (a
// directory channel's page in the embedded browser, a playlist channel's
// stream in the player); right-click menus on channels and groups;
// favourites; the channel check; what is on under each name, from the
// guides kept; the programme guide's grid, catch-up and reminders.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/desktop/Desktop.h"
#include "app/jobs/Jobs.h"
#include "app/logos/Logos.h"
#include "app/media/StreamCheck.h"
#include "app/model/ChannelModel.h"
#include "app/model/Favourite.h"
#include "app/model/Reminder.h"
#include "app/model/Settings.h"
#include "app/model/Source.h"
#include "app/model/Verdicts.h"
#include "app/store/GuideStore.h"
#include "app/store/Store.h"
#include "app/update/Updater.h"
#include "app/viewer/ChannelRows.h"
#include "app/viewer/GuideGrid.h"
#include "app/viewer/ProgrammeLines.h"
#include "listbox/QQListBox.h"
#include "platform/net/Http.h"

// Which channels the programme guide's grid shows.
struct GuideFilter {
  enum class Kind { kAll, kCategory, kFavourites } kind = Kind::kAll;
  std::size_t category = 0;  // of Viewer::GuideCategories()
};

class Viewer {
 public:
  // `store`: the database the state is kept in (Store::DefaultPath());
  // empty keeps it in memory for this run (a screenshot, tests). A new
  // database takes in what `oldFiles` hold, once.
  explicit Viewer(DesktopServices desktop, const std::filesystem::path& store = {}, const StateFiles& oldFiles = {});
  // Ends every job and waits for them; the list goes with its window.
  ~Viewer();
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  QQListBox& list() { return list_; }
  DesktopServices& desktop() { return desktop_; }
  Jobs& jobs() { return jobs_; }
  Store& store() { return store_; }
  const ChannelModel& model() const { return model_; }
  Updater& updater() { return updater_; }

  // ---- sources ----
  // This run's sources, not saved: the playlists named on the command line.
  void SetChannelSources(std::vector<Source> sources);
  // The saved sources (the directory site alone until any are saved);
  // those added and removed below are saved.
  void UseSavedSources();
  const std::vector<Source>& ChannelSources() const { return model_.sources(); }
  // The menu's source commands: a source added at the end, or the one at
  // `index` removed, then the list loaded again. False, nothing changed,
  // when a load runs, the source is there already or the index names none.
  bool AddChannelSource(const Source& source);
  bool RemoveChannelSource(std::size_t index);

  // ---- settings, kept in the store as they change ----
  bool PlayLastChannelAtStart() const { return settings_.playLastChannelAtStart; }
  void SetPlayLastChannelAtStart(bool play);
  // kLargeView, kMediumView or kSmallView; the large view shows what is on
  // under each name, the medium view under the selected one.
  std::int32_t ChannelListView() const { return settings_.listView; }
  void SetChannelListView(std::int32_t view);
  // Whether the channels the check found dead are left out of the list; a
  // change loads the list again.
  bool HideDeadChannels() const { return settings_.hideDeadChannels; }
  void SetHideDeadChannels(bool hide);
  std::int32_t ChannelListWidth() const { return settings_.listWidth; }
  void SetChannelListWidth(std::int32_t width);
  double PlayerVolume() const { return settings_.volume; }
  void SetPlayerVolume(double volume);

  // ---- the list ----
  // Creates the list in the picture box (the view the settings say),
  // registers the double click and the right-click menus, and starts
  // loading the sources. A channel's menu: 播放, 添加到收藏 or 从收藏中移除,
  // 复制地址 (what playing it opens), 检查此频道 (a playlist channel's); a
  // group's: 全部展开, 全部折叠, 检查本组频道.
  void OnMainWindowCreated(HWND pictureBox, const HttpOptions& options = {});
  // Each source is fetched and read by a job and added on the window's
  // thread as it arrives. While any runs, and when any fails, the list
  // shows a hint that says so; a failing source never empties another.
  // Starting again while a load runs does nothing.
  void StartLoadingChannels(const HttpOptions& options = {});
  // The list emptied and loaded again (F5); a load that runs is given up.
  void RefreshChannels();
  bool ChannelsLoading() const { return loading_.pending > 0; }
  bool LogosLoading() const { return logos_.loading(); }

  // ---- the channel check ----
  // Every playlist channel's stream (or those of one group) checked in the
  // background, each channel set online or offline as its verdict comes,
  // the progress in the status area ("已检查 n / N，m 个无法播放"), and the
  // groups sorted playable first when it ends. False when a check or a
  // load runs. A favourite's copy and its original show the same verdict.
  bool StartChannelCheck(std::int32_t group = 0);
  // The same for these rows, those of them that are playlist channels.
  bool StartChannelCheckOf(std::span<const std::int32_t> rows);
  void StopChannelCheck();
  bool ChannelCheckRunning() const { return check_.running; }

  // ---- playing ----
  // Shows the row's channel (a directory channel: the directory site's
  // root followed by its link, in the browser; a playlist channel: its
  // stream, with its request headers and logo, in the player), names it in
  // the window's title, marks its row and keeps it as the last channel.
  void PlayChannel(std::int32_t row, std::int32_t x = 0, std::int32_t y = 0);
  // A row's channel's address: a playlist channel's stream, a directory
  // channel's link. Empty for a row that shows no channel.
  std::string ChannelAddress(std::int32_t row) const;

  // ---- the programme guide ----
  // The grid (节目指南) as a child of `parent` over `area`, on now, its rows
  // the list's channels each once in the list's order, or those of one
  // category, or the favourites. On a programme on now, Enter plays its
  // channel; on a past one that can be watched again, plays it from its
  // start (回看) with a time bar of the programme; on one to come, sets a
  // reminder, kept in the store: at its start the viewer says so, and plays
  // the channel when the settings ask for that.
  GuideGrid& OpenGuideGrid(HWND parent, const RECT& area, GuideFilter filter = {});
  void FilterGuideGrid(GuideFilter filter);
  void CloseGuideGrid();
  GuideGrid* guideGrid() { return grid_.get(); }
  // The categories' names, in the list's order.
  std::vector<std::string> GuideCategories() const;
  const std::vector<Reminder>& reminders() const { return reminders_; }
  // A channel's guide channel chosen by hand (选择节目单… in its menu):
  // the user picks one of its source's guides' channels, or 自动匹配 to go
  // back to matching by id and name; kept in the store.
  void ChooseGuideChannel(ChannelId channel);
  // The guide settings (节目单设置): how much later than their guides say
  // every channel, and each source's, shows its programmes, in minutes on
  // top of its tvg-shift (within a day either way); the lines and the grid
  // follow at once.
  int GuideOffsetMinutes() const { return settings_.guideOffsetMinutes; }
  int SourceGuideOffsetMinutes(std::size_t source) const;
  void SetGuideOffset(int minutes);
  void SetSourceGuideOffset(std::size_t source, int minutes);
  // How many hours a source's guides are kept before they are fetched
  // again; a change applies from the next load.
  int SourceGuideRefreshHours(std::size_t source) const;
  void SetSourceGuideRefresh(std::size_t source, int hours);
  // Whether a reminder's channel plays at its programme's start.
  bool SwitchAtReminder() const { return settings_.switchAtReminder; }
  void SetSwitchAtReminder(bool on);
  // Whether the search box looks in programmes' descriptions too.
  bool SearchDescriptions() const { return settings_.searchDescriptions; }
  void SetSearchDescriptions(bool on);

  // The search above the list: only the channels whose names contain
  // `text`, in any case of any script, and under them the programmes of
  // the week before and the two weeks after whose titles (or descriptions,
  // as the settings say) hold it (Enter
  // plays, watches again or sets a reminder, as in the grid); empty text
  // shows the list as it was.
  // While it finds nothing, the list's hint says so.
  void FilterChannels(const std::string& text);
  // The status area speaks of the selected channel: why it does not play
  // and when that was found, else what is on and what comes next, else its
  // name.
  void ShowWhatIsOnSelected();
  // The first channel the list shows, 0 when it shows none.
  std::int32_t FirstChannelShown();
  // The first playlist channel in the list's order, shown: its group
  // opened at the top of the list, itself selected. 0 when there is none.
  std::int32_t ShowFirstPlaylistChannel();

 private:
  // What a source's job brings back to the window's thread.
  struct Arrival {
    bool fetched = false;
    std::string failure;  // in the user's words, when not fetched
    std::shared_ptr<const DirectoryListing> listing;
    std::shared_ptr<const Playlist> playlist;
  };
  // One load of every source at a time.
  struct Loading {
    CancelToken token;
    std::size_t pending = 0;
    std::vector<std::string> failures;
    std::vector<std::string> outcomes;  // a few words for each source, in their order
    HttpOptions options;
    bool lastChannelPending = false;
    std::size_t keptShown = 0, keptDead = 0;
    std::int64_t keptSince = 0;  // the oldest verdict shown
    std::string hint;            // the loading's hint, under a search's
  };
  // One channel check at a time.
  struct Check {
    CancelToken token;
    bool running = false;
    std::size_t total = 0, checked = 0, dead = 0;
    std::chrono::steady_clock::time_point progressShown{};
    KeptVerdicts found;  // by this check, written when it ends
  };
  // The favourites, and their group in the list.
  struct Favourites {
    std::vector<Favourite> kept;  // in the order added
    // The open group holding a copy of each favourite whose channel is in
    // the list; 0 while there is none.
    std::int32_t group = 0;
    std::map<Favourite, ChannelId> found;  // in this load
    struct Copy {
      Favourite favourite;
      std::int32_t row = 0;
    };
    std::vector<Copy> copies;  // in the order the favourites were added
  };

  // Loading.cpp
  void AddArrival(std::uint32_t source, const Arrival& arrival);
  void AddPlaylistArrival(std::uint32_t source, const std::shared_ptr<const Playlist>& playlist);
  void FillPlaylistRows(std::uint32_t source, const std::shared_ptr<const Playlist>& playlist,
                        const std::shared_ptr<ChannelRows::Filling>& filling);
  void SourceIn(std::uint32_t source);
  void ShowOutcome();
  const KeptVerdict* KeptVerdictOf(const Channel& channel) const;
  void CountKeptVerdicts(std::span<const ChannelId> channels);
  void ForgetLoadedChannels();
  void ShowHint(const std::string& hint);
  void ShowCurrentHint();
  // Favourites.cpp
  std::optional<Favourite> FavouriteOf(ChannelId channel) const;
  bool IsKept(const Favourite& favourite) const;
  bool AddFavourite(ChannelId channel);
  bool RemoveFavourite(ChannelId channel);
  void FindKeptChannels(std::uint32_t source);
  void MakeFavouritesGroup();
  void PlaceFavouriteCopies();
  void DropEmptyFavouritesGroup();
  void ComeBackToLastChannel(ChannelId channel);
  // Check.cpp
  void CheckChannels(std::vector<ChannelId> channels);
  void ShowVerdict(ChannelId channel, const StreamRequest& request, const StreamVerdict& verdict);
  void EndChannelCheck(const CancelToken& token);
  std::string WhyDead(ChannelId channel) const;
  bool CheckPossible() const { return !ChannelCheckRunning() && !ChannelsLoading(); }
  // Menus.cpp
  void ShowChannelMenu(std::int32_t row);
  void ShowGroupMenu(std::int32_t group);
  void ShowRowTooltip(std::int32_t row);
  void ShowChannelStatus(std::int32_t row);
  // ProgrammeGuide.cpp
  std::vector<GridChannel> GuideRows(const GuideFilter& filter) const;
  void LoadGridProgrammes(std::size_t first, std::size_t last, GuideTime from, GuideTime to);
  void LoadGridPicture(const std::string& address);
  void ActOnGuide(const GuideGrid::Action& action);
  void PlayChannelById(ChannelId channel);
  void WatchAgain(ChannelId channel, const GridProgramme& programme);
  void SetReminder(ChannelId channel, const GridProgramme& programme);
  void ScheduleReminders();
  void ApplyGuideOffsets();
  void ApplyGuideRefresh();
  void ReadGridAgain();
  std::optional<PlaylistCatchup> CatchupOf(const Channel& channel) const;
  void SearchProgrammes(const std::string& text);
  void ShowProgrammesFound(const std::vector<std::pair<ChannelId, GridProgramme>>& found);
  void ForgetProgrammesFound();
  bool ActOnProgrammeFound(std::int32_t row);
  std::map<ChannelId, GuideChoice> GuideChoicesOf(std::span<const ChannelId> channels) const;
  void RemindOfProgrammesStarting();
  // Viewer.cpp
  void KeepSetting(Setting changed);
  void Keep(std::function<bool(Store&)> change, std::string what);
  void ShowStatus(const std::string& status);
  std::string OpenedAddress(ChannelId channel) const;
  StreamToPlay StreamOf(ChannelId channel) const;

  DesktopServices desktop_;
  Store store_;
  GuideStore guideStore_;
  std::string storePath_;
  Jobs jobs_;
  ChannelModel model_;
  QQListBox list_;
  ChannelRows rows_;
  ProgrammeLines programmes_;
  LogoLoader logos_;
  Updater updater_;
  bool sourcesSaved_ = false;
  Settings settings_;
  KeptVerdicts verdicts_;
  Loading loading_;
  Check check_;
  Favourites favourites_;
  std::unique_ptr<GuideGrid> grid_;
  std::vector<GridChannel> gridRows_;
  CancelToken gridToken_;         // the grid's programme reads
  CancelToken gridPictureToken_;  // the icons the grid's details fetch
  std::vector<Reminder> reminders_;  // by start
  std::map<Favourite, GuideChoice> guideChoices_;
  // The programmes the search box found, in a group of their own.
  struct ProgrammesFound {
    CancelToken token;
    std::int32_t group = 0;
    std::map<std::int32_t, std::pair<ChannelId, GridProgramme>> rows;
  } found_;
  // What could not be read or kept, said once in the status after the
  // next load.
  std::vector<std::string> notices_;
};
