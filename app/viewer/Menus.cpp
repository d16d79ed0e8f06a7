// The list's right-click menus, its tooltips and what the status area says
// of the channel picked.
#include <algorithm>

#include "app/viewer/Viewer.h"

// The status area speaks of the channel picked, and of no other: why it
// does not play, else what is on and what comes next, else its name.
void Viewer::ShowChannelStatus(std::int32_t row) {
  const ChannelId id = rows_.ChannelOf(row);
  if (const std::string dead = WhyDead(id); !dead.empty()) return ShowStatus(dead);
  if (const std::string text = programmes_.NowAndNext(id); !text.empty()) return ShowStatus(text);
  if (const Channel* channel = model_.Find(id)) ShowStatus(std::string(channel->name));
}

// A channel row's tooltip: the whole name however narrow the list, why it
// is dead, what is on with its times. A header has none.
void Viewer::ShowRowTooltip(std::int32_t row) {
  if (!desktop_.showListTooltip) return;
  const ChannelId id = rows_.ChannelOf(row);
  const Channel* channel = model_.Find(id);
  if (!channel) return desktop_.showListTooltip("");
  std::string tooltip(channel->name);
  for (const std::string& line : {WhyDead(id), programmes_.NowAndNext(id)})
    if (!line.empty()) tooltip += "\n" + line;
  desktop_.showListTooltip(tooltip);
}

// A channel's right-click menu. Its commands run after it closes, when the
// channel may have gone with a reload: a row that names none does nothing.
void Viewer::ShowChannelMenu(std::int32_t row) {
  if (!desktop_.popupMenu) return;
  // The row the menu acts on is the one selected, as the keys would leave it.
  list_.SelectItem(row);
  ShowChannelStatus(row);
  const ChannelId id = rows_.ChannelOf(row);
  const Channel* channel = model_.Find(id);
  const std::optional<Favourite> favourite = FavouriteOf(id);
  // A command finds the row's channel again when it runs.
  const auto channelOf = [this, row] { return rows_.ChannelOf(row); };
  const MenuEntry favouriteEntry =
      favourite && IsKept(*favourite)
          ? MenuEntry{"从收藏中移除", [this, channelOf] { RemoveFavourite(channelOf()); }}
          : MenuEntry{"添加到收藏", [this, channelOf] { AddFavourite(channelOf()); }, favourite.has_value()};
  const bool checkable = channel && channel->fromPlaylist && CheckPossible();
  desktop_.popupMenu({{"播放", [this, row] { PlayChannel(row); }},
                      favouriteEntry,
                      {"复制地址", [this, channelOf] {
                         if (desktop_.copyText && channelOf() != 0) desktop_.copyText(OpenedAddress(channelOf()));
                       }},
                      {"检查此频道", [this, row] { StartChannelCheckOf({&row, 1}); }, checkable},
                      {"选择节目单…", [this, channelOf] { ChooseGuideChannel(channelOf()); },
                       channel && channel->fromPlaylist && !programmes_.AddressesOf(channel->source).empty()}});
}

// A group's right-click menu: every group opened or closed, or its
// playlist channels checked (the favourites': those of their channels).
void Viewer::ShowGroupMenu(std::int32_t group) {
  if (!desktop_.popupMenu) return;
  const bool playlistChannels = std::any_of(
      favourites_.copies.begin(), favourites_.copies.end(),
      [this, group](const Favourites::Copy& copy) {
        const Channel* channel = model_.Find(rows_.ChannelOf(copy.row));
        return group == favourites_.group && channel && channel->fromPlaylist;
      }) ||
      (rows_.CategoryOf(group) &&
       model_.sources()[model_.categories()[*rows_.CategoryOf(group)].source].kind == Source::Kind::kPlaylist);
  desktop_.popupMenu({{"全部展开", [this] { list_.ExpandAllGroups(); }},
                      {"全部折叠", [this] { list_.CollapseAllGroups(); }},
                      {"检查本组频道", [this, group] { StartChannelCheck(group); }, playlistChannels && CheckPossible()}});
}
