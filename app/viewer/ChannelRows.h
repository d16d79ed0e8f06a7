// The channel list on screen as a view of the model: a group for each
// category shown, a row for each of its channels shown, and the map
// between rows and channel ids both ways. A channel may have several rows
// (a playlist channel in two groups, a favourite's copy); what is shown of
// a channel (playable or not, the line under its name, its avatar) is
// shown on all of them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "app/model/ChannelModel.h"
#include "listbox/QQListBox.h"

class ChannelRows {
 public:
  ChannelRows(QQListBox& list, const ChannelModel& model) : list_(list), model_(model) {}

  using Shown = std::function<bool(const Channel& channel)>;
  struct Added {
    std::vector<std::int32_t> groups;  // in the categories' order
    std::vector<ChannelId> channels;   // shown, each once, in order
    std::size_t hidden = 0;            // channels `shown` left out
  };
  // The categories' groups and rows, a channel's name on its row, a
  // directory channel's link under it. With `shown`, only the channels it
  // takes get rows, and a category none of whose channels shows gets no
  // group.
  Added AddCategories(std::span<const std::uint32_t> categories, const Shown& shown = {});
  // The same a slice at a time, so that the window's loop never waits long
  // for a large source: FillSome adds up to `rows` rows, and answers
  // whether every row is in.
  struct Filling {
    std::vector<std::uint32_t> categories;  // those with rows
    std::size_t category = 0, position = 0;
    std::int32_t group = 0;
    Shown shown;
    absl::flat_hash_map<ChannelId, bool> taken;
    Added added;
    std::vector<std::pair<std::int32_t, ChannelId>> rows;  // every row added, with its channel
  };
  Filling StartFilling(std::span<const std::uint32_t> categories, const Shown& shown = {});
  bool FillSome(Filling& filling, std::size_t rows);
  // A further row of `channel` at the end of `group` (a favourite's copy),
  // playable or not as its other rows are, with `line` under its name; 0
  // when it could not be added.
  std::int32_t AddRow(std::int32_t group, ChannelId channel, const std::string& line);
  void RemoveRow(std::int32_t row);
  // Every row and group forgotten (the list is being emptied).
  void Clear();

  // The channel a row shows; 0 for a group's header or no row.
  ChannelId ChannelOf(std::int32_t row) const;
  std::vector<std::int32_t> RowsOf(ChannelId channel) const;
  bool Shows(ChannelId channel) const { return channel != 0 && channel <= firstRow_.size() && firstRow_[channel - 1] != 0; }
  // The category a group shows; none for a group of the viewer's own.
  std::optional<std::uint32_t> CategoryOf(std::int32_t group) const;

  void SetPlayable(ChannelId channel, bool live);
  // The line under the channel's name on every row of it.
  void SetLine(ChannelId channel, const std::string& line);

 private:
  void Map(std::int32_t row, ChannelId channel);
  // A row as the channel shows now, for the list to take whole.
  ItemInfo Describe(ChannelId channel, const std::string& line) const;

  // What a channel's rows show beyond the model: whether the check found
  // it dead, and which line is under its name (a hash: 0 for none), so
  // that an unchanged line is not written again.
  struct Look {
    bool offline = false;
    std::size_t line = 0;
  };

  QQListBox& list_;
  const ChannelModel& model_;
  absl::flat_hash_map<std::int32_t, ChannelId> channelOfRow_;
  std::vector<std::int32_t> firstRow_;                            // by channel id - 1; 0 when none
  std::vector<Look> looks_;                                       // by channel id - 1
  absl::flat_hash_map<ChannelId, std::vector<std::int32_t>> moreRows_;  // a channel's rows after its first
  absl::flat_hash_map<std::int32_t, std::uint32_t> categoryOfGroup_;
};
