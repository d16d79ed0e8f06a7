#include "app/viewer/Viewer.h"

#include <algorithm>
#include <ctime>

#include "app/net/ListingFetch.h"
#include "platform/controls/ListBox.h"
#include "platform/text/Gbk.h"

namespace {

constexpr char kWindowTitle[] = "Vardo.网络电视(ZNV)";
constexpr char kUnsaved[] = "无法保存到 ";
constexpr COLORREF kDeadChannelName = RGB(150, 150, 150);
// A medium row has no room for the programme on: the selected one grows
// to a large row, which shows it.
constexpr std::int32_t kEnlargeSelectedInMediumView = 1;

}  // namespace

Viewer::Viewer(DesktopServices desktop, const std::filesystem::path& store, const StateFiles& oldFiles)
    : desktop_(std::move(desktop)),
      store_(store),
      // The guides are kept beside the state, or with it in memory.
      guideStore_(store.empty() ? store : GuideStore::PathBeside(store)),
      storePath_(store.string()),
      jobs_([this](std::function<void()> task) {
        if (desktop_.runOnWindowThread) desktop_.runOnWindowThread(std::move(task));
      }),
      rows_(list_, model_),
      programmes_(jobs_, guideStore_, model_, rows_),
      logos_(jobs_, list_),
      updater_(desktop_, jobs_) {
  StartListControl();
  model_.SetSources(DefaultSources());
  if (!store_.failure().empty()) notices_.push_back(store_.failure());
  if (!guideStore_.failure().empty()) notices_.push_back(guideStore_.failure());
  // The files of earlier versions come in once; what they held is kept.
  std::vector<Store::Unreadable> unreadable;
  if (!store.empty() && store_.failure().empty() && store_.ImportOnce(oldFiles, &unreadable))
    for (const Store::Unreadable& file : unreadable)
      notices_.push_back(file.file.string() + " 中有 " + std::to_string(file.lines) + " 行无法读取，已原样保留");
  settings_ = store_.ReadSettings();
  favourites_.kept = store_.Favourites();
  verdicts_ = store_.Verdicts();
  reminders_ = store_.Reminders();
  guideChoices_ = store_.GuideChoices();
  loading_.lastChannelPending = !settings_.lastChannel.empty();
}

Viewer::~Viewer() {
  // Every job ends before the parts it works for.
  jobs_.Stop();
  // The list's rows hold pictures of the process's own: they go with the
  // viewer, not with the process, for a program may make viewers again.
  list_.DeleteGroup();
  if (IsWindow(list_.listWindow())) DestroyWindow(list_.listWindow());
  ExitListControl();
}

void Viewer::ShowStatus(const std::string& status) {
  if (desktop_.showStatus) desktop_.showStatus(status);
}

// A change of the store by a job, in order after those before it; one that
// could not be written says so, rather than look kept until the next start.
void Viewer::Keep(std::function<bool(Store&)> change, std::string what) {
  CancelToken always;
  jobs_.RunInOrder([this, change = std::move(change), what = std::move(what), always] {
    if (!change(store_)) jobs_.ToWindow(always, [this, what] { ShowStatus(kUnsaved + what); });
  });
}

void Viewer::KeepSetting(Setting changed) {
  Keep([settings = settings_, changed](Store& store) { return store.WriteSetting(settings, changed); }, storePath_);
}

// ---- sources ----

void Viewer::SetChannelSources(std::vector<Source> sources) {
  sourcesSaved_ = false;
  model_.SetSources(std::move(sources));
}

void Viewer::UseSavedSources() {
  sourcesSaved_ = true;
  model_.SetSources(store_.Sources().value_or(DefaultSources()));
}

bool Viewer::AddChannelSource(const Source& source) {
  const std::vector<Source>& sources = model_.sources();
  if (ChannelsLoading() || std::find(sources.begin(), sources.end(), source) != sources.end()) return false;
  std::vector<Source> changed = sources;
  changed.push_back(source);
  if (sourcesSaved_) Keep([source](Store& store) { return store.AddSource(source); }, storePath_);
  model_.SetSources(std::move(changed));
  RefreshChannels();
  return true;
}

bool Viewer::RemoveChannelSource(std::size_t index) {
  const std::vector<Source>& sources = model_.sources();
  if (ChannelsLoading() || index >= sources.size()) return false;
  std::vector<Source> changed = sources;
  const Source removed = changed[index];
  changed.erase(changed.begin() + static_cast<std::ptrdiff_t>(index));
  if (sourcesSaved_) Keep([removed](Store& store) { return store.RemoveSource(removed); }, storePath_);
  model_.SetSources(std::move(changed));
  RefreshChannels();
  return true;
}

// ---- settings ----

void Viewer::SetPlayLastChannelAtStart(bool play) {
  settings_.playLastChannelAtStart = play;
  KeepSetting(Setting::kPlayLastChannelAtStart);
}

void Viewer::SetChannelListView(std::int32_t view) {
  if (view == settings_.listView) return;
  settings_.listView = view;
  if (view == kLargeView)
    list_.SetLargeView();
  else if (view == kMediumView)
    list_.SetMediumView(kEnlargeSelectedInMediumView);
  else
    list_.SetSmallView();
  KeepSetting(Setting::kListView);
}

void Viewer::SetHideDeadChannels(bool hide) {
  if (hide == settings_.hideDeadChannels) return;
  settings_.hideDeadChannels = hide;
  KeepSetting(Setting::kHideDeadChannels);
  RefreshChannels();
}

void Viewer::SetChannelListWidth(std::int32_t width) {
  width = std::clamp(width, kNarrowestList, kWidestList);
  if (width == settings_.listWidth) return;
  settings_.listWidth = width;
  KeepSetting(Setting::kListWidth);
}

void Viewer::SetPlayerVolume(double volume) {
  settings_.volume = volume;
  KeepSetting(Setting::kVolume);
}

// ---- the list ----

void Viewer::OnMainWindowCreated(HWND pictureBox, const HttpOptions& options) {
  // UTF-8, so that channels of any source and script can share it.
  list_.CreateList(pictureBox, {}, settings_.listView, settings_.listView == kMediumView ? kEnlargeSelectedInMediumView : 0,
                   {}, TextEncoding::kUtf8);
  // What a screen reader calls the list.
  SetWindowTextA(list_.listWindow(), "频道列表"_gbk.c_str());
  // A dead channel's name is grey in every view, the small one included.
  list_.SetItemStyle({.offlineName = kDeadChannelName});
  list_.SetEventHandlers(
      {.onItemClick = [this](std::int32_t row, std::int32_t, std::int32_t) { ShowChannelStatus(row); },
       .onItemDoubleClick = [this](std::int32_t row, std::int32_t x, std::int32_t y) { PlayChannel(row, x, y); },
       .onItemRightDown = [this](std::int32_t row, std::int32_t, std::int32_t) { ShowChannelMenu(row); },
       .onRowEnter = [this](std::int32_t row, std::int32_t, std::int32_t) { ShowRowTooltip(row); },
       .onRowLeave = [this](std::int32_t, std::int32_t, std::int32_t) { ShowRowTooltip(0); },
       .onGroupRightDown = [this](std::int32_t group, std::int32_t, std::int32_t) { ShowGroupMenu(group); }});
  programmes_.SetTimerWindow(list_.parentWindow());
  programmes_.SetGuideShown([this] { ReadGridAgain(); });
  // Programmes past catch-up go from the guides kept, whether or not
  // their guides come again.
  jobs_.Run(CancelToken(), [this](const CancelToken&) {
    guideStore_.DropEndedBefore(std::time(nullptr) - GuideTime{kDefaultCatchupDays} * 24 * 60 * 60);
  });
  ScheduleReminders();
  ForgetLoadedChannels();
  StartLoadingChannels(options);
}

void Viewer::FilterChannels(const std::string& text) {
  if (text.empty())
    list_.ClearFilter();
  else
    // A channel by its name; a programme found by its name or, searched
    // there, its description (its remark).
    list_.SetFilter(text, kFilterName | kFilterRemark);
  SearchProgrammes(text);
  ShowCurrentHint();
}

void Viewer::ShowWhatIsOnSelected() {
  ItemInfo info;
  if (list_.GetSelectedItemInfo(info) && info.groupHandle != 0) ShowChannelStatus(info.itemHandle);
}

std::int32_t Viewer::FirstChannelShown() {
  for (std::int32_t row = 0;; ++row) {
    const std::int32_t handle = list_.GetRowHandle(row);
    if (handle == -1) return 0;
    if (rows_.ChannelOf(handle) != 0) return handle;
  }
}

std::int32_t Viewer::ShowFirstPlaylistChannel() {
  for (const std::int32_t group : list_.GetGroups()) {
    const std::optional<std::uint32_t> category = rows_.CategoryOf(group);
    if (!category || model_.sources()[model_.categories()[*category].source].kind != Source::Kind::kPlaylist) continue;
    const std::vector<std::int32_t> items = list_.GetGroupItems(group);
    if (items.empty()) continue;
    list_.ExpandGroup(group);
    list_.SelectItem(items.front());
    for (std::int32_t row = 0, handle; (handle = list_.GetRowHandle(row)) != -1; ++row)
      if (handle == group) {
        SendMessageA(list_.listWindow(), LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
        break;
      }
    return items.front();
  }
  return 0;
}

// ---- playing ----

// What playing a channel opens: a playlist channel's stream, a directory
// channel's page. A directory link is joined as it is: a leading "/" or a
// full address is not corrected.
std::string Viewer::OpenedAddress(ChannelId id) const {
  const Channel* channel = model_.Find(id);
  if (!channel) return DirectorySiteRoot();
  return channel->fromPlaylist ? std::string(channel->address) : DirectorySiteRoot() + std::string(channel->address);
}

// A playlist channel's stream, with the headers and the logo its playlist
// gives it.
StreamToPlay Viewer::StreamOf(ChannelId id) const {
  const Channel& channel = *model_.Find(id);
  return {std::string(channel.address),
          {std::string(channel.userAgent), std::string(channel.referrer)},
          channel.logo.empty() ? std::vector<std::uint8_t>() : KeptLogo(std::string(channel.logo)),
          std::string(channel.name),
          {}};
}

void Viewer::PlayChannel(std::int32_t row, std::int32_t, std::int32_t) {
  if (ActOnProgrammeFound(row)) return;
  const ChannelId id = rows_.ChannelOf(row);
  const Channel* channel = model_.Find(id);
  if (channel && channel->fromPlaylist) {
    if (desktop_.playStream) desktop_.playStream(StreamOf(id));
  } else if (desktop_.showInBrowser) {
    desktop_.showInBrowser(OpenedAddress(id));
  }
  if (!channel) return;
  settings_.lastSource = model_.sources()[channel->source].address;
  settings_.lastChannel = channel->address;
  KeepSetting(Setting::kLastChannel);
  list_.SetMarkedItem(row);
  if (desktop_.setTitle) desktop_.setTitle(std::string(channel->name) + " - " + kWindowTitle);
  ShowChannelStatus(row);
}

std::string Viewer::ChannelAddress(std::int32_t row) const {
  const Channel* channel = model_.Find(rows_.ChannelOf(row));
  return channel ? std::string(channel->address) : std::string();
}
