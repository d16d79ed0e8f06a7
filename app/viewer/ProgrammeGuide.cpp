// The programme guide in the viewer: the grid and what it does (play,
// watch again, remind), the programmes the search box finds, guide
// channels chosen by hand and the guide settings.
#include <algorithm>
#include <charconv>
#include <ctime>

#include "app/model/Catchup.h"
#include "app/viewer/LocalTime.h"
#include "app/viewer/Viewer.h"
#include "resources/Resources.h"

namespace {

// The clock in whole seconds since the epoch. The grid gets it as its `now` callback. Each job
// below reads it once, so every programme from one pass is judged against the same moment.
GuideTime Now() { return std::time(nullptr); }

// How a guide numbers an episode, for people: its on-screen form, else
// xmltv_ns's season and episode counted from one ("1.4.0/1": 第 2 季 第 5 集).
std::string EpisodeText(const GuideStore::ProgrammeDetails& p) {
  // When the guide gives an on-screen form, it is used as it stands, and xmltv_ns is never parsed.
  if (!p.episodeOnScreen.empty()) return p.episodeOnScreen;
  const std::string& ns = p.episodeXmltvNs;
  const std::size_t dot = ns.find('.');
  // Without a dot there is no season field to split off, so the result is empty even if the string
  // holds a number.
  if (dot == std::string::npos) return {};
  const auto number = [](std::string_view part) -> std::optional<int> {
    // Only the part before a '/' counts, since what follows is a total. "1/10" is read as 1 and
    // shown as 2.
    part = part.substr(0, part.find('/'));
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    int value = 0;
    // A field that is blank, does not begin with digits, or is negative gives no number, and that
    // part is left out of the text.
    if (part.empty() || std::from_chars(part.data(), part.data() + part.size(), value).ec != std::errc() || value < 0)
      return std::nullopt;
    // xmltv_ns counts from zero and people count from one, so 0 is shown as 1.
    return value + 1;
  };
  const std::string_view rest = std::string_view(ns).substr(dot + 1);
  const std::optional<int> season = number(std::string_view(ns).substr(0, dot));
  // The episode is the field between the first and second dots, and anything after the second dot
  // is ignored. For "1.4.0/1", `rest` is "4.0/1", the field is "4" and the text says 5.
  const std::optional<int> episode = number(rest.substr(0, rest.find('.')));
  std::string text;
  if (season) text += "第 " + std::to_string(*season) + " 季";
  // A space goes in only when a season was written. An episode with no season gives just its own
  // words, and with neither field the result is empty.
  if (episode) text += (text.empty() ? "" : " ") + std::string("第 ") + std::to_string(*episode) + " 集";
  return text;
}

std::string Joined(const std::vector<std::string>& texts, const char* between) {
  std::string out;
  // The separator is added only once something has been written, so leading empty texts leave no
  // trace: {"", "News", "Sport"} gives "News / Sport".
  for (const std::string& text : texts) out += (out.empty() ? "" : between) + text;
  return out;
}

// How far programmes are looked for by the search box: a week back (as
// far as catch-up goes), two ahead; and how many are listed.
constexpr GuideTime kSearchBack = 7 * 24 * 3600, kSearchAhead = 14 * 24 * 3600;
// The store returns at most this many matches, and the found group's title shows the count.
constexpr std::size_t kMostProgrammesFound = 100;

// A programme kept, as a channel shifted by `shift` seconds shows it, with
// the address that watches it again at `now`.
GridProgramme ShownProgramme(GuideStore::ProgrammeDetails&& p, GuideTime shift,
                             const std::optional<PlaylistCatchup>& catchup, const std::string& channelAddress,
                             GuideTime now) {
  GridProgramme shown;
  // Guide times are moved by the channel's shift, so the grid shows them as this channel airs
  // them. With a shift of 3600, a 20:00 programme is shown at 21:00.
  shown.start = p.start.time + shift;
  shown.stop = p.stop.time + shift;
  shown.episode = EpisodeText(p);
  shown.title = std::move(p.title);
  shown.subTitle = std::move(p.subTitle);
  shown.description = std::move(p.description);
  shown.categories = Joined(p.categories, " / ");
  shown.icon = std::move(p.icon);
  // The catch-up address is built from the shifted times, so it asks for the programme as this
  // channel broadcast it. When no address can be made, `watchAgain` stays empty.
  if (catchup) shown.watchAgain = CatchupAddress(*catchup, channelAddress, shown.start, shown.stop, now).value_or("");
  return shown;
}

// Two characters at least: one letter finds half the guide.
bool LongEnoughToSearch(const std::string& text) {
  std::size_t characters = 0;
  // This counts UTF-8 characters, not bytes, because continuation bytes (10xxxxxx) are skipped.
  // One Chinese character is three bytes but counts once, so it is still too short.
  for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
  return characters >= 2;
}

}  // namespace

// ---- what channels show of the guides kept ----

std::optional<PlaylistCatchup> Viewer::CatchupOf(const Channel& channel) const {
  // A channel whose playlist is no longer held, or whose entry has no catch-up, gives none. The
  // catch-up is returned by value, so it outlives the playlist it came from.
  if (const std::shared_ptr<const Playlist> playlist = model_.PlaylistOf(channel.source))
    if (const PlaylistCatchup* catchup = playlist->CatchupOf(playlist->channels[channel.entry])) return *catchup;
  return std::nullopt;
}

// ---- the grid ----

std::vector<std::string> Viewer::GuideCategories() const {
  std::vector<std::string> names;
  for (const Category& category : model_.categories())
    if (std::any_of(category.channels.begin(), category.channels.end(),
                    [this](ChannelId id) { return model_.Find(id)->fromPlaylist; }))
      names.push_back(category.name);
  return names;
}

// The playlist channels, each once, numbered in the list's order.
std::vector<GridChannel> Viewer::GuideRows(const GuideFilter& filter) const {
  // This is indexed by ChannelId, which starts at 1, hence the extra slot. Zero marks a channel
  // that is not from a playlist.
  std::vector<int> numbers(model_.channelCount() + 1, 0);
  int number = 0;
  for (const Category& category : model_.categories())
    for (ChannelId id : category.channels)
      if (numbers[id] == 0 && model_.Find(id)->fromPlaylist) numbers[id] = ++number;
  std::vector<GridChannel> rows;
  std::vector<bool> taken(model_.channelCount() + 1, false);
  std::size_t categoryIndex = 0;
  for (const Category& category : model_.categories()) {
    const bool withPlaylistChannels = std::any_of(category.channels.begin(), category.channels.end(),
                                                  [&](ChannelId id) { return numbers[id] != 0; });
    if (!withPlaylistChannels) continue;
    // `categoryIndex` is advanced for every category that has playlist channels, whether or not it
    // passes the filter, so it lines up with GuideCategories' positions.
    const bool inFilter = filter.kind != GuideFilter::Kind::kCategory || categoryIndex == filter.category;
    ++categoryIndex;
    if (!inFilter) continue;
    for (ChannelId id : category.channels) {
      // A channel shown under an earlier category is not repeated. One whose earlier category was
      // filtered out is not marked taken there, so it still appears under a later category that is
      // shown.
      if (numbers[id] == 0 || taken[id]) continue;
      if (filter.kind == GuideFilter::Kind::kFavourites) {
        const std::optional<Favourite> favourite = FavouriteOf(id);
        // The favourites filter keeps only channels whose Favourite is kept.
        if (!favourite || !IsKept(*favourite)) continue;
      }
      taken[id] = true;
      // Numbers come from the whole list, so a filtered grid can show gaps such as 3, 7, 12.
      rows.push_back({id, numbers[id], std::string(model_.Find(id)->name)});
    }
  }
  return rows;
}

GuideGrid& Viewer::OpenGuideGrid(HWND parent, const RECT& area, GuideFilter filter) {
  // An open grid is closed first, which cancels its programme reads and picture fetch before the
  // new grid exists.
  CloseGuideGrid();
  grid_ = std::make_unique<GuideGrid>(
      parent, area,
      GuideGrid::Callbacks{
          .want = [this](std::size_t first, std::size_t last, GuideTime from,
                         GuideTime to) { LoadGridProgrammes(first, last, from, to); },
          .act = [this](const GuideGrid::Action& action) { ActOnGuide(action); },
          .now = Now,
          .logo = [this](std::size_t row, AvatarPixels& logo) {
            // The grid asks by its own row index. A row past `gridRows_` gets no logo. Otherwise
            // the logo is the avatar of the first list row showing that channel.
            if (row >= gridRows_.size()) return false;
            const std::vector<std::int32_t> rows = rows_.RowsOf(gridRows_[row].id);
            return !rows.empty() && list_.GetItemAvatar(rows.front(), logo);
          },
          .wantPicture = [this](const std::string& address) { LoadGridPicture(address); }});
  // Setting the rows also hands them to the grid through ReadGridAgain, before it is moved to the
  // present.
  FilterGuideGrid(filter);
  grid_->JumpToNow();
  return *grid_;
}

void Viewer::FilterGuideGrid(GuideFilter filter) {
  // With no grid open, the filter is dropped and not remembered.
  if (!grid_) return;
  gridRows_ = GuideRows(filter);
  ReadGridAgain();
}

void Viewer::CloseGuideGrid() {
  // A cancelled token is replaced by a fresh one. Jobs that hold the old token see it cancelled,
  // and later jobs start uncancelled.
  gridToken_.Cancel();
  gridToken_ = CancelToken();
  gridPictureToken_.Cancel();
  gridPictureToken_ = CancelToken();
  grid_.reset();
  gridRows_.clear();
}

// A programme's icon for the grid's details, fetched by a job of its own.
// Only the last icon asked for is wanted: moving on through the grid gives
// up the fetch before, so that a key held down never piles fetches up.
void Viewer::LoadGridPicture(const std::string& address) {
  gridPictureToken_.Cancel();
  gridPictureToken_ = CancelToken();
  // The options are copied, so the progress check below belongs to this fetch alone.
  HttpOptions options = loading_.options;
  const CancelToken token = gridPictureToken_;
  // Once the token is cancelled, every further progress report of this download answers false.
  options.progress = [token](std::uint64_t, std::uint64_t) { return !token.cancelled(); };
  jobs_.RunBlocking(token, [this, address, options](const CancelToken& token) {
    const std::optional<Image> picture = FetchPicture(address, options, GuideGrid::kDetailsHeight - 12);
    if (!picture) return;
    jobs_.ToWindow(token, [this, address, shown = AvatarPixels{picture->width, picture->height, picture->pixels}] {
      // The grid may have been closed while the picture was on its way.
      if (grid_) grid_->SetPicture(address, shown);
    });
  });
}

// The rows' programmes read from the guides kept, on the pool, each with
// the address that watches it again.
void Viewer::LoadGridProgrammes(std::size_t first, std::size_t last, GuideTime from, GuideTime to) {
  // What each row needs is copied out on the window's thread, so the job reads no model or row
  // state that could change under it.
  struct RowRead {
    std::size_t row;
    ProgrammeLines::GuideChannel guide;
    std::optional<PlaylistCatchup> catchup;
    std::string address;
  };
  std::vector<RowRead> reads;
  // `last` is one past the final row wanted, and rows beyond `gridRows_` are dropped. A request
  // for rows 10 to 30 when there are 25 rows reads rows 10 to 24.
  for (std::size_t row = first; row < last && row < gridRows_.size(); ++row) {
    const Channel* channel = model_.Find(gridRows_[row].id);
    std::optional<ProgrammeLines::GuideChannel> guide = programmes_.GuideChannelOf(gridRows_[row].id);
    // A row whose channel is gone, or has no guide channel, is not read and gets no programmes.
    if (!channel || !guide) continue;
    reads.push_back({row, std::move(*guide), CatchupOf(*channel), std::string(channel->address)});
  }
  if (reads.empty()) return;
  jobs_.Run(gridToken_, [this, reads = std::move(reads), from, to](const CancelToken& token) {
    const GuideTime now = Now();
    std::vector<std::pair<std::size_t, std::vector<GridProgramme>>> found;
    for (const RowRead& read : reads) {
      // If the token is cancelled midway, nothing is handed to the grid, not even the rows already
      // read.
      if (token.cancelled()) return;
      // The store is asked for the guide's own times, moved back by the shift. With a shift of
      // 3600, the grid's 20:00–22:00 asks for 19:00–21:00, and ShownProgramme moves the results
      // forward again.
      const GuideTime shift = GuideTime{read.guide.shiftMinutes} * 60;
      // A row with no programmes still gets an entry, so SetProgrammes is called for it with an
      // empty list.
      std::vector<GridProgramme>& programmes = found.emplace_back(read.row, std::vector<GridProgramme>()).second;
      for (GuideStore::ProgrammeDetails& p :
           guideStore_.Programmes(read.guide.address, read.guide.id, from - shift, to - shift))
        programmes.push_back(ShownProgramme(std::move(p), shift, read.catchup, read.address, now));
    }
    jobs_.ToWindow(token, [this, found = std::move(found), from, to]() mutable {
      if (!grid_) return;
      for (auto& [row, programmes] : found) grid_->SetProgrammes(row, from, to, std::move(programmes));
    });
  });
}

void Viewer::ActOnGuide(const GuideGrid::Action& action) {
  switch (action.kind) {
    case GuideGrid::Action::Kind::kPlay:
      PlayChannelById(action.channel);
      break;
    case GuideGrid::Action::Kind::kWatchAgain:
      WatchAgain(action.channel, action.programme);
      break;
    case GuideGrid::Action::Kind::kRemind:
      SetReminder(action.channel, action.programme);
      break;
  }
}

void Viewer::PlayChannelById(ChannelId channel) {
  const std::vector<std::int32_t> rows = rows_.RowsOf(channel);
  if (!rows.empty()) PlayChannel(rows.front());
}

// The programme from its start, with the channel's own request headers;
// the player shows the programme's time bar and seeks in it.
void Viewer::WatchAgain(ChannelId channel, const GridProgramme& programme) {
  // Nothing happens unless the channel is still in the model and a player is there. The stream
  // starts from the channel's own settings and request headers.
  if (!model_.Find(channel) || !desktop_.playStream) return;
  StreamToPlay stream = StreamOf(channel);
  // The live address goes into the programme record before the catch-up address replaces it, so
  // this line must stay before the next.
  stream.programme = {programme.title, programme.start, programme.stop, stream.address};
  stream.address = programme.watchAgain;
  desktop_.playStream(stream);
  ShowStatus("回看：" + stream.name + "，" + programme.title + "（" + DayAndClock(programme.start) + "–" +
             ClockText(programme.stop) + "）");
}

// ---- programmes found by the search box ----

void Viewer::SearchProgrammes(const std::string& text) {
  // The previous results go even when the new text is too short, so shortening the search text
  // clears the found group.
  ForgetProgrammesFound();
  if (!LongEnoughToSearch(text)) return;
  // Each guide channel is found under the first channel that shows it.
  struct Shows {
    ChannelId channel;
    GuideTime shift;
    std::optional<PlaylistCatchup> catchup;
    std::string address;
  };
  // Keyed by guide address and guide channel id. `try_emplace` keeps the first channel, in
  // ChannelId order, that shows each guide channel.
  std::map<std::pair<std::string, std::string>, Shows> shows;
  std::vector<std::string> addresses;
  for (ChannelId id = 1; id <= model_.channelCount(); ++id) {
    std::optional<ProgrammeLines::GuideChannel> guide = programmes_.GuideChannelOf(id);
    if (!guide) continue;
    // Each guide address is listed once, however many channels use it.
    if (std::find(addresses.begin(), addresses.end(), guide->address) == addresses.end())
      addresses.push_back(guide->address);
    const Channel& channel = *model_.Find(id);
    shows.try_emplace({guide->address, guide->id},
                      Shows{id, GuideTime{guide->shiftMinutes} * 60, CatchupOf(channel), std::string(channel.address)});
  }
  // Without a guide there is nothing to search, and no job is started.
  if (addresses.empty()) return;
  jobs_.Run(found_.token, [this, text, addresses = std::move(addresses), shows = std::move(shows),
                            descriptions = settings_.searchDescriptions](const CancelToken& token) {
    const GuideTime now = Now();
    std::vector<std::pair<ChannelId, GridProgramme>> found;
    for (GuideStore::Found& f : guideStore_.FindProgrammes(addresses, text, now - kSearchBack, now + kSearchAhead,
                                                           descriptions, kMostProgrammesFound)) {
      const auto show = shows.find({f.address, f.channelId});
      // A match in a guide channel that no channel shows is dropped.
      if (show == shows.end()) continue;
      const Shows& s = show->second;
      found.emplace_back(s.channel, ShownProgramme(std::move(f.programme), s.shift, s.catchup, s.address, now));
    }
    jobs_.ToWindow(token, [this, found = std::move(found)] { ShowProgrammesFound(found); });
  });
}

// Under the channels, a group of the programmes found: when and what on
// the row, the channel and its times under it.
void Viewer::ShowProgrammesFound(const std::vector<std::pair<ChannelId, GridProgramme>>& found) {
  if (found.empty()) return;
  // The group title carries the count, so a full result shows 100.
  found_.group = list_.AddGroup("节目（" + std::to_string(found.size()) + "）", 1);
  for (const auto& [channel, programme] : found) {
    ItemInfo info;
    info.groupHandle = found_.group;
    info.name = DayAndClock(programme.start) + " " + programme.title;
    info.signature = std::string(model_.Find(channel)->name) + "  " + ClockText(programme.start) + "–" +
                     ClockText(programme.stop);
    info.remark = programme.description;
    info.avatarPicture.assign(resources::DefaultAvatar().begin(), resources::DefaultAvatar().end());
    // Only rows the list accepted are remembered, keyed by the handle AddItem set.
    // ActOnProgrammeFound looks rows up by that handle.
    if (list_.AddItem(info)) found_.rows.emplace(info.itemHandle, std::make_pair(channel, programme));
  }
  ShowCurrentHint();
}

void Viewer::ForgetProgrammesFound() {
  found_.token.Cancel();
  found_.token = CancelToken();
  // A group of 0 means no group is shown.
  if (found_.group != 0) list_.DeleteGroup(found_.group);
  found_.group = 0;
  found_.rows.clear();
}

// A programme found, played, watched again or reminded of as in the grid.
bool Viewer::ActOnProgrammeFound(std::int32_t row) {
  const auto found = found_.rows.find(row);
  if (found == found_.rows.end()) return false;
  const auto& [channel, programme] = found->second;
  // ActionFor decides, against the present time, whether the programme is played, watched again or
  // reminded of. When it gives none, a status message is shown instead.
  if (const std::optional<GuideGrid::Action> action = GuideGrid::ActionFor(channel, &programme, Now()))
    ActOnGuide(*action);
  else
    ShowStatus("此节目已播出，无法回看");
  // True for any row of the found group, whether or not an action ran. False for any other row.
  return true;
}

// ---- guide channels chosen by hand ----

std::map<ChannelId, GuideChoice> Viewer::GuideChoicesOf(std::span<const ChannelId> channels) const {
  std::map<ChannelId, GuideChoice> choices;
  // With no choices kept, the FavouriteOf lookups are skipped.
  if (guideChoices_.empty()) return choices;
  // Choices are stored under the channel's Favourite, not its ChannelId. This turns them back into
  // ChannelIds for the channels given.
  for (ChannelId id : channels)
    if (const std::optional<Favourite> key = FavouriteOf(id))
      if (const auto chosen = guideChoices_.find(*key); chosen != guideChoices_.end()) choices[id] = chosen->second;
  return choices;
}

// The source's guides' channels are read on the pool; the user picks one.
void Viewer::ChooseGuideChannel(ChannelId channel) {
  const Channel* found = model_.Find(channel);
  const std::optional<Favourite> key = FavouriteOf(channel);
  if (!found || !key || !desktop_.chooseOne) return;
  std::vector<std::string> addresses = programmes_.AddressesOf(found->source);
  if (addresses.empty()) return ShowStatus("此频道源没有节目单");
  const std::string title = "选择节目单：" + std::string(found->name);
  jobs_.Run(loading_.token, [this, addresses = std::move(addresses), key = *key, title](const CancelToken& token) {
    std::vector<GuideChoice> options;
    // Label 0 is automatic matching, so labels run one ahead of options: label i picks `options[i
    // - 1]`.
    std::vector<std::string> labels{"自动匹配"};
    for (const std::string& address : addresses)
      for (GuideStore::ChannelNames& channel : guideStore_.Channels(address)) {
        std::string label = Joined(channel.names, " / ");
        label += (label.empty() ? "" : "  ") + std::string("(") + channel.id + ")";
        // The guide's address is added only when there are several guides, to tell equal channel
        // names apart.
        if (addresses.size() > 1) label += "  " + address;
        labels.push_back(std::move(label));
        options.push_back({address, std::move(channel.id)});
      }
    jobs_.ToWindow(token, [this, key, title, labels = std::move(labels), options = std::move(options)]() mutable {
      desktop_.chooseOne(title, std::move(labels), [this, key, options](std::optional<std::size_t> index) {
        // No pick, or an index past the last label, does nothing. Index 0 removes the hand choice,
        // so the channel is matched automatically again.
        if (!index || *index > options.size()) return;
        std::optional<GuideChoice> choice;
        if (*index > 0) choice = options[*index - 1];
        if (choice)
          guideChoices_[key] = *choice;
        else
          guideChoices_.erase(key);
        Keep([key, choice](Store& store) { return store.ChooseGuide(key, choice); }, storePath_);
        // Every channel's choice is passed on, not just this one, because ChooseAgain dispatches
        // every load with this map. A load's Ask keeps only the choices of its own channels.
        std::vector<ChannelId> all(model_.channelCount());
        for (ChannelId id = 1; id <= model_.channelCount(); ++id) all[id - 1] = id;
        programmes_.ChooseAgain(GuideChoicesOf(all));
      });
    });
  });
}

// ---- the guide settings ----

int Viewer::SourceGuideOffsetMinutes(std::size_t source) const {
  // A source index out of range has no offset.
  if (source >= model_.sources().size()) return 0;
  const auto found = settings_.sourceGuideOffsetMinutes.find(model_.sources()[source].address);
  return found == settings_.sourceGuideOffsetMinutes.end() ? 0 : found->second;
}

void Viewer::SetGuideOffset(int minutes) {
  // The offset is kept within ±kLargestGuideOffsetMinutes, then saved, then applied.
  settings_.guideOffsetMinutes = std::clamp(minutes, -kLargestGuideOffsetMinutes, kLargestGuideOffsetMinutes);
  KeepSetting(Setting::kGuideOffsets);
  ApplyGuideOffsets();
}

void Viewer::SetSourceGuideOffset(std::size_t source, int minutes) {
  if (source >= model_.sources().size()) return;
  // Stored under the source's address, not its index, so the setting stays with the address when
  // the source list changes.
  settings_.sourceGuideOffsetMinutes[model_.sources()[source].address] =
      std::clamp(minutes, -kLargestGuideOffsetMinutes, kLargestGuideOffsetMinutes);
  KeepSetting(Setting::kGuideOffsets);
  ApplyGuideOffsets();
}

int Viewer::SourceGuideRefreshHours(std::size_t source) const {
  if (source >= model_.sources().size()) return kDefaultGuideRefreshHours;
  const auto found = settings_.sourceGuideRefreshHours.find(model_.sources()[source].address);
  return found == settings_.sourceGuideRefreshHours.end() ? kDefaultGuideRefreshHours : found->second;
}

void Viewer::SetSourceGuideRefresh(std::size_t source, int hours) {
  if (source >= model_.sources().size()) return;
  settings_.sourceGuideRefreshHours[model_.sources()[source].address] =
      std::clamp(hours, 1, kLongestGuideRefreshHours);
  KeepSetting(Setting::kGuideRefresh);
  ApplyGuideRefresh();
}

void Viewer::ApplyGuideRefresh() {
  std::vector<GuideTime> bySource;
  for (std::size_t source = 0; source < model_.sources().size(); ++source)
    bySource.push_back(GuideTime{SourceGuideRefreshHours(source)} * 60 * 60);
  programmes_.SetRefreshIntervals(std::move(bySource));
}

void Viewer::ApplyGuideOffsets() {
  std::vector<std::int32_t> bySource;
  for (std::size_t source = 0; source < model_.sources().size(); ++source)
    bySource.push_back(settings_.guideOffsetMinutes + SourceGuideOffsetMinutes(source));
  programmes_.SetOffsets(std::move(bySource));
  // What the grid has read was shifted by the offsets before.
  ReadGridAgain();
}

// The grid's programmes read anew: a guide came or changed, or the
// offsets did.
void Viewer::ReadGridAgain() {
  if (!grid_) return;
  // Reads in flight are given up and the grid gets its rows again, so nothing read under old rows
  // or offsets is shown.
  gridToken_.Cancel();
  gridToken_ = CancelToken();
  grid_->SetChannels(gridRows_);
}

// ---- reminders ----

void Viewer::SetReminder(ChannelId channel, const GridProgramme& programme) {
  const std::optional<Favourite> key = FavouriteOf(channel);
  // A channel without a Favourite key cannot be reminded of.
  if (!key) return;
  Reminder reminder{key->source, key->address, programme.start, std::string(model_.Find(channel)->name),
                    programme.title};
  // A reminder for the same channel and start replaces an earlier one, so setting it twice keeps
  // one.
  std::erase_if(reminders_, [&](const Reminder& r) {
    return r.source == reminder.source && r.address == reminder.address && r.start == reminder.start;
  });
  // The list stays sorted by start, and `upper_bound` puts a new reminder after equal starts. The
  // front is then always the earliest, which scheduling and reminding both read.
  reminders_.insert(std::upper_bound(reminders_.begin(), reminders_.end(), reminder,
                                     [](const Reminder& a, const Reminder& b) { return a.start < b.start; }),
                    reminder);
  Keep([reminder](Store& store) { return store.AddReminder(reminder); }, storePath_);
  ShowStatus("已设置提醒：" + reminder.channelName + "，" + reminder.title + "（" + DayAndClock(reminder.start) + "）");
  ScheduleReminders();
}

void Viewer::SetSwitchAtReminder(bool on) {
  settings_.switchAtReminder = on;
  KeepSetting(Setting::kSwitchAtReminder);
}

void Viewer::SetSearchDescriptions(bool on) {
  settings_.searchDescriptions = on;
  KeepSetting(Setting::kSearchDescriptions);
}

// The window's timer wakes the viewer at the next reminder's start.
void Viewer::ScheduleReminders() {
  const HWND window = list_.parentWindow();
  if (!window) return;
  // The timer id is this Viewer's address, which the callback casts back. SetTimer with the same
  // window and id replaces the earlier timer, so there is one per Viewer.
  const auto id = reinterpret_cast<UINT_PTR>(this);
  if (reminders_.empty()) {
    KillTimer(window, id);
    return;
  }
  // At least every hour, in case the clock was set meanwhile.
  const GuideTime wait = std::clamp<GuideTime>((reminders_.front().start - Now()) * 1000, 0, 3600 * 1000);
  SetTimer(window, id, static_cast<UINT>(wait), [](HWND, UINT, UINT_PTR id, DWORD) {
    reinterpret_cast<Viewer*>(id)->RemindOfProgrammesStarting();
  });
}

void Viewer::RemindOfProgrammesStarting() {
  const GuideTime now = Now();
  // Every reminder now due is handled, in start order.
  while (!reminders_.empty() && reminders_.front().start <= now) {
    const Reminder reminder = reminders_.front();
    reminders_.erase(reminders_.begin());
    // The reminder is removed from the store whether it is spoken or dropped.
    Keep([reminder](Store& store) { return store.RemoveReminder(reminder); }, storePath_);
    // One missed by more than an hour (the viewer was not running) is
    // dropped unsaid.
    if (now - reminder.start > 3600) continue;
    const std::string text = reminder.channelName + "：" + reminder.title + "（" + ClockText(reminder.start) + "）开始了";
    ShowStatus("节目提醒：" + text);
    if (desktop_.notify) desktop_.notify("节目提醒", text, MB_ICONINFORMATION);
    if (!settings_.switchAtReminder) continue;
    // The first channel, in ChannelId order, with the reminder's source and address is played.
    for (ChannelId id = 1; id <= model_.channelCount(); ++id)
      if (const std::optional<Favourite> key = FavouriteOf(id);
          key && key->source == reminder.source && key->address == reminder.address) {
        PlayChannelById(id);
        break;
      }
  }
  // This sets the timer for the next reminder, or kills it when none are left.
  ScheduleReminders();
}
