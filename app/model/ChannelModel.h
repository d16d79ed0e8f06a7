// The viewer's own model of what it shows: its sources, each source's
// categories, and their channels. Every channel has an id of its own: two
// entries of a playlist that name one address are two channels, each with
// its own request headers; a channel a playlist puts in two groups is one
// channel in two categories. The list on screen and the command-line modes
// are views of it; nothing is read back out of a list.
//
// A channel's texts are views into what its source brought (the playlist
// read, the directory's listing), which the model keeps while the channel
// is in it. Only the window's thread (or the one command-line thread)
// touches a model.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/Source.h"
#include "app/readers/ListingPage.h"
#include "app/readers/Playlist.h"

// 0 is no channel.
using ChannelId = std::uint32_t;

struct Channel {
  ChannelId id = 0;
  std::uint32_t source = 0;  // its source's index
  std::uint32_t entry = 0;   // its place in what the source brought (a playlist's channels)
  bool fromPlaylist = false;
  std::string_view name;     // UTF-8
  // A playlist channel's stream; a directory channel's link, relative to
  // the directory site's root.
  std::string_view address;
  std::string_view logo;
  std::string_view tvgId, tvgName;
  std::string_view userAgent, referrer;
  std::int32_t shiftMinutes = 0;  // how much later than its guide says it shows its programmes
};

struct Category {
  std::string name;  // as shown: with its source's name when there are several sources
  std::uint32_t source = 0;
  std::vector<ChannelId> channels;  // in the source's order
};

class ChannelModel {
 public:
  // The sources, in order; what they brought is forgotten.
  void SetSources(std::vector<Source> sources);
  const std::vector<Source>& sources() const { return sources_; }
  // Every channel and category forgotten; the sources stay.
  void Clear();

  // What a source brought; answers the indexes of the categories it made,
  // in order. A playlist's groups become categories in the playlist's
  // order (a group without a channel too), a listing's categories as the
  // page gives them.
  std::vector<std::uint32_t> AddPlaylist(std::uint32_t source, std::shared_ptr<const Playlist> playlist);
  std::vector<std::uint32_t> AddListing(std::uint32_t source, std::shared_ptr<const DirectoryListing> listing);

  const Channel* Find(ChannelId id) const;
  // A source's channels, in its order.
  std::span<const Channel> ChannelsOf(std::uint32_t source) const;
  const std::vector<Category>& categories() const { return categories_; }
  std::size_t channelCount() const { return channels_.size(); }
  // The playlist a playlist source brought; none otherwise.
  std::shared_ptr<const Playlist> PlaylistOf(std::uint32_t source) const;

 private:
  struct Brought {
    std::shared_ptr<const Playlist> playlist;
    std::shared_ptr<const DirectoryListing> listing;
    std::vector<std::string> texts;  // a listing's texts in UTF-8
    std::size_t firstChannel = 0, channelCount = 0;
  };
  Channel& NewChannel(std::uint32_t source, std::uint32_t entry);

  std::vector<Source> sources_;
  std::vector<Brought> brought_;  // by source
  std::vector<Channel> channels_;  // by id - 1
  std::vector<Category> categories_;
};
