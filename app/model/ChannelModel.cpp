/*
 * Fills the model from what its sources bring. AddPlaylist and AddListing append categories and
 * channels, and keep what was brought in brought_ so the channels' string views stay valid. They
 * also record each source's run of channels for ChannelsOf. NewChannel numbers channels by their
 * place in channels_ plus one, which Find undoes. SetSources and Clear drop all of this together.
 */
#include "app/model/ChannelModel.h"

#include "platform/text/Gbk.h"

namespace {

// When label is empty the group name stands alone; otherwise it reads "name · label".
std::string CategoryName(std::string_view name, const std::string& label) {
  return label.empty() ? std::string(name) : std::string(name) + " · " + label;
}

}  // namespace

void ChannelModel::SetSources(std::vector<Source> sources) {
  sources_ = std::move(sources);
  Clear();
}

void ChannelModel::Clear() {
  // Forgetting what was brought frees the playlists and texts the channels' views point into, so
  // the channels are cleared in the same step; brought_ keeps one empty slot per source.
  brought_.assign(sources_.size(), {});
  channels_.clear();
  categories_.clear();
}

Channel& ChannelModel::NewChannel(std::uint32_t source, std::uint32_t entry) {
  Channel& channel = channels_.emplace_back();
  // Ids are the place in channels_ plus one, so 0 never names a channel.
  channel.id = static_cast<ChannelId>(channels_.size());
  channel.source = source;
  channel.entry = entry;
  return channel;
}

std::vector<std::uint32_t> ChannelModel::AddPlaylist(std::uint32_t source, std::shared_ptr<const Playlist> playlist) {
  const std::string label = GroupLabel(sources_[source], sources_.size());
  // The playlist's groups become categories from index first on, so a channel's group index i is
  // category first + i.
  const auto first = static_cast<std::uint32_t>(categories_.size());
  std::vector<std::uint32_t> made;
  for (const std::string& group : playlist->groups) {
    made.push_back(static_cast<std::uint32_t>(categories_.size()));
    categories_.push_back({CategoryName(group, label), source, {}});
  }
  channels_.reserve(channels_.size() + playlist->channels.size());
  // The source's channels are one contiguous run starting here, which ChannelsOf hands out.
  brought_[source].firstChannel = channels_.size();
  brought_[source].channelCount = playlist->channels.size();
  for (std::uint32_t entry = 0; entry < playlist->channels.size(); ++entry) {
    const PlaylistChannel& read = playlist->channels[entry];
    Channel& channel = NewChannel(source, entry);
    channel.fromPlaylist = true;
    channel.name = read.name;
    channel.address = read.address;
    channel.logo = read.logo;
    channel.tvgId = read.tvgId;
    channel.tvgName = read.tvgName;
    channel.userAgent = read.userAgent;
    channel.referrer = read.referrer;
    channel.shiftMinutes = read.shiftMinutes;
    for (std::uint32_t group : read.groups) categories_[first + group].channels.push_back(channel.id);
  }
  // Kept only after the loop has read from it; the new channels' views point into it.
  brought_[source].playlist = std::move(playlist);
  return made;
}

std::vector<std::uint32_t> ChannelModel::AddListing(std::uint32_t source,
                                                    std::shared_ptr<const DirectoryListing> listing) {
  const std::string label = GroupLabel(sources_[source], sources_.size());
  Brought& brought = brought_[source];
  std::size_t texts = 0;
  for (const DirectoryCategory& category : listing->categories) texts += 2 * category.channels.size();
  // Reserved whole: the channels' views into it never move.
  brought.texts.reserve(texts);
  brought.firstChannel = channels_.size();
  // Each listing channel brings two texts, its name and its link.
  brought.channelCount = texts / 2;
  std::vector<std::uint32_t> made;
  // entry counts across all categories, so it is the channel's place in the whole listing.
  std::uint32_t entry = 0;
  for (const DirectoryCategory& category : listing->categories) {
    made.push_back(static_cast<std::uint32_t>(categories_.size()));
    Category& shown = categories_.emplace_back(Category{CategoryName(GbkToUtf8(category.heading), label), source, {}});
    for (const DirectoryChannel& read : category.channels) {
      Channel& channel = NewChannel(source, entry++);
      channel.name = brought.texts.emplace_back(GbkToUtf8(read.name));
      channel.address = brought.texts.emplace_back(GbkToUtf8(read.link));
      shown.channels.push_back(channel.id);
    }
  }
  brought.listing = std::move(listing);
  return made;
}

const Channel* ChannelModel::Find(ChannelId id) const {
  // Ids run from 1 to the count; 0 or any larger id gives null.
  return id >= 1 && id <= channels_.size() ? &channels_[id - 1] : nullptr;
}

std::shared_ptr<const Playlist> ChannelModel::PlaylistOf(std::uint32_t source) const {
  return source < brought_.size() ? brought_[source].playlist : nullptr;
}

std::span<const Channel> ChannelModel::ChannelsOf(std::uint32_t source) const {
  if (source >= brought_.size()) return {};
  // A source that has brought nothing keeps a run of 0 channels at 0, so its span is empty.
  return std::span(channels_).subspan(brought_[source].firstChannel, brought_[source].channelCount);
}
