/*
 * Keeps the list box and the channel model in step. Rows come either all at once or in slices
 * through a Filling, and each row added is recorded by Map: a channel's first row goes in
 * firstRow_, any later ones in moreRows_. RowsOf joins the two, so that SetPlayable and SetLine
 * can repaint every row of a channel, and RemoveRow promotes the next row when the first one goes.
 * Shows reads firstRow_, so AddRow, SetPlayable and SetLine ignore a channel that has no row.
 */
#include "app/viewer/ChannelRows.h"

#include <algorithm>
#include <cstdint>

#include <absl/hash/hash.h>

#include "resources/Resources.h"

namespace {

// A row as a channel shows: its name; a directory channel's link under it
// (a playlist channel's line is left for what is on).
void DescribeChannel(const Channel& channel, ItemInfo& info) {
  info.name = channel.name;
  info.signature = channel.fromPlaylist ? std::string_view() : channel.address;
}

// OR-ing in 1 makes the hash of any non-empty line odd, so it is never 0; 0 means no line in Look,
// and that is what an empty line gets.
std::size_t LineHash(const std::string& line) { return line.empty() ? 0 : absl::HashOf(line) | 1; }

}  // namespace

ChannelRows::Filling ChannelRows::StartFilling(std::span<const std::uint32_t> categories, const Shown& shown) {
  Filling filling;
  filling.shown = shown;
  const std::vector<Category>& all = model_.categories();
  // Which channels show, and so which categories hold any.
  for (std::uint32_t category : categories) {
    // With no filter, every requested category gets a group. With one, a category needs at least
    // one shown channel.
    bool any = !shown;
    if (shown)
      for (ChannelId id : all[category].channels) {
        // taken caches each channel's answer, so a channel in several categories is put to `shown`
        // once and counted hidden at most once.
        const auto [verdict, first] = filling.taken.try_emplace(id, false);
        if (first) {
          verdict->second = shown(*model_.Find(id));
          if (!verdict->second) ++filling.added.hidden;
        }
        any = any || verdict->second;
      }
    if (any) filling.categories.push_back(category);
  }
  return filling;
}

bool ChannelRows::FillSome(Filling& filling, std::size_t rows) {
  const std::vector<Category>& all = model_.categories();
  // firstRow_ and looks_ are indexed by id - 1 and grown to the model's channel count before any
  // row is mapped; resize keeps the entries already there.
  firstRow_.resize(model_.channelCount(), 0);
  looks_.resize(model_.channelCount());
  ItemInfo info;
  info.avatarPicture.assign(resources::DefaultAvatar().begin(), resources::DefaultAvatar().end());
  info.online = 1;
  // filling.category and filling.position hold the place between calls, so each call resumes where
  // the last one returned.
  for (std::size_t added = 0; filling.category < filling.categories.size();) {
    const Category& category = all[filling.categories[filling.category]];
    // A category's group comes as its first slice starts.
    if (filling.position == 0) {
      filling.group = list_.AddGroup(category.name);
      filling.added.groups.push_back(filling.group);
      // When AddGroup gives 0, the inner loop below does not run, and the category's channels are
      // passed over.
      if (filling.group != 0) categoryOfGroup_[filling.group] = filling.categories[filling.category];
    }
    info.groupHandle = filling.group;
    for (; filling.group != 0 && filling.position < category.channels.size(); ++filling.position) {
      // The limit is checked before a channel is taken, so the return leaves position on the next
      // channel. With rows = 2 and three channels, two are added, and the third is added on the
      // next call.
      if (added == rows) return false;
      const ChannelId id = category.channels[filling.position];
      if (filling.shown && !filling.taken[id]) continue;
      DescribeChannel(*model_.Find(id), info);
      // A row the list refuses is neither counted nor mapped.
      if (!list_.AddItem(info)) continue;
      ++added;
      // Checked before Map records this row, so a channel enters added.channels only when it had
      // no row before.
      if (firstRow_[id - 1] == 0) filling.added.channels.push_back(id);
      Map(info.itemHandle, id);
      filling.rows.emplace_back(info.itemHandle, id);
    }
    ++filling.category;
    filling.position = 0;
  }
  return true;
}

ChannelRows::Added ChannelRows::AddCategories(std::span<const std::uint32_t> categories, const Shown& shown) {
  Filling filling = StartFilling(categories, shown);
  // SIZE_MAX is never reached, so this one call adds every row.
  FillSome(filling, SIZE_MAX);
  return std::move(filling.added);
}

void ChannelRows::Map(std::int32_t row, ChannelId channel) {
  channelOfRow_[row] = channel;
  if (firstRow_.size() < channel) firstRow_.resize(model_.channelCount(), 0);
  // The first row is kept in firstRow_; each later row goes in moreRows_, in the order added.
  if (firstRow_[channel - 1] == 0)
    firstRow_[channel - 1] = row;
  else
    moreRows_[channel].push_back(row);
}

std::int32_t ChannelRows::AddRow(std::int32_t group, ChannelId channel, const std::string& line) {
  // Only a channel that already has a row gets another. Its looks_ entry therefore exists, and
  // Describe gives the copy the same playable state.
  if (!Shows(channel)) return 0;
  ItemInfo info = Describe(channel, line);
  info.groupHandle = group;
  // Describe leaves the avatar unset, so the default picture is set here.
  info.avatarPicture.assign(resources::DefaultAvatar().begin(), resources::DefaultAvatar().end());
  if (!list_.AddItem(info)) return 0;
  Map(info.itemHandle, channel);
  return info.itemHandle;
}

ItemInfo ChannelRows::Describe(ChannelId id, const std::string& line) const {
  ItemInfo info;
  const Channel& channel = *model_.Find(id);
  DescribeChannel(channel, info);
  // A playlist channel shows the given line; a directory channel keeps its link.
  if (channel.fromPlaylist) info.signature = line;
  info.online = looks_[id - 1].offline ? 0 : 1;
  return info;
}

void ChannelRows::RemoveRow(std::int32_t row) {
  const auto found = channelOfRow_.find(row);
  // The row leaves the list even when no channel maps to it.
  list_.RemoveItem(row);
  if (found == channelOfRow_.end()) return;
  const ChannelId channel = found->second;
  channelOfRow_.erase(found);
  std::vector<std::int32_t>& more = moreRows_[channel];
  // When the first row goes, the earliest further row takes its place. For example, rows 5, 9 and
  // 12 lose 5 and become first 9, more {12}. With none left, firstRow_ is 0 and Shows turns false.
  if (firstRow_[channel - 1] == row) {
    firstRow_[channel - 1] = more.empty() ? 0 : more.front();
    if (!more.empty()) more.erase(more.begin());
  } else {
    std::erase(more, row);
  }
  // The lookup above creates an entry when there was none; it is erased once empty, so no empty
  // vectors linger.
  if (more.empty()) moreRows_.erase(channel);
}

void ChannelRows::Clear() {
  // Only the maps are emptied; the list box itself is not touched here.
  channelOfRow_.clear();
  firstRow_.clear();
  looks_.clear();
  moreRows_.clear();
  categoryOfGroup_.clear();
}

ChannelId ChannelRows::ChannelOf(std::int32_t row) const {
  const auto found = channelOfRow_.find(row);
  return found == channelOfRow_.end() ? 0 : found->second;
}

std::vector<std::int32_t> ChannelRows::RowsOf(ChannelId channel) const {
  std::vector<std::int32_t> rows;
  // The result is the first row, then the rest in the order they were mapped; it is empty for id
  // 0, an id past the table, or a channel with no row.
  if (channel == 0 || channel > firstRow_.size() || firstRow_[channel - 1] == 0) return rows;
  rows.push_back(firstRow_[channel - 1]);
  if (const auto more = moreRows_.find(channel); more != moreRows_.end())
    rows.insert(rows.end(), more->second.begin(), more->second.end());
  return rows;
}

std::optional<std::uint32_t> ChannelRows::CategoryOf(std::int32_t group) const {
  const auto found = categoryOfGroup_.find(group);
  if (found == categoryOfGroup_.end()) return std::nullopt;
  return found->second;
}

void ChannelRows::SetPlayable(ChannelId channel, bool live) {
  if (!Shows(channel)) return;
  // The state is kept in looks_ as well, so rows added later through AddRow match.
  looks_[channel - 1].offline = !live;
  for (std::int32_t row : RowsOf(channel))
    if (live)
      list_.SetItemOnline(row);
    else
      list_.SetItemOffline(row);
}

void ChannelRows::SetLine(ChannelId channel, const std::string& line) {
  if (!Shows(channel)) return;
  Look& look = looks_[channel - 1];
  // An unchanged line, compared by hash, is not written to the rows again.
  if (look.line == LineHash(line)) return;
  look.line = LineHash(line);
  // One ItemInfo is built; only its handle changes from row to row.
  ItemInfo info = Describe(channel, line);
  for (std::int32_t row : RowsOf(channel)) {
    info.itemHandle = row;
    list_.SetItemInfo(info);
  }
}
