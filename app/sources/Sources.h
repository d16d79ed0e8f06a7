// Where channels come from: the directory site, and playlists (files or
// web addresses). The saved sources are a small text file of their own,
// one source a line, that a person can read and edit:
//
//   # znv: channel sources, in list order
//   directory<TAB>频道目录
//   playlist<TAB>我的列表<TAB>/home/me/tv.m3u
//   playlist<TAB>另一个<TAB>http://example.net/tv.m3u<TAB>http://example.net/guide.xml.gz
//
// (the fourth field, when there is one, is the playlist's programme guide)
// Every source's categories become groups of the one channel list; with
// more than one source a group's name carries its source's name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/check/StreamCheck.h"
#include "app/logos/Logos.h"
#include "app/playlist/Playlist.h"
#include "listbox/QQListBox.h"
#include "platform/net/Http.h"

struct Source {
  enum class Kind { kDirectory, kPlaylist };
  Kind kind = Kind::kPlaylist;
  std::string name;     // UTF-8
  std::string address;  // a playlist's file path or web address; empty for the directory
  std::string guide;    // a programme guide the user gave for a playlist, in place of those it names
  bool operator==(const Source&) const = default;
};

// The directory site alone: the sources of a first start.
std::vector<Source> DefaultSources();
// A playlist source named after the last part of its address.
Source PlaylistSource(std::string address);

// $XDG_CONFIG_HOME/znv/sources, or ~/.config/znv/sources.
std::filesystem::path SourcesFilePath();
// The saved sources; the default ones when the file is missing. Lines that
// name no source are passed over and counted in `unreadable`.
std::vector<Source> ReadSources(const std::filesystem::path& file, std::size_t* unreadable = nullptr);
// A change of the file as it is now, whoever else changed it: the other
// lines stay as they are. False when it could not be written.
bool AddSourceTo(const std::filesystem::path& file, const Source& source);
bool RemoveSourceFrom(const std::filesystem::path& file, const Source& source);

// What fetching a playlist may take: real provider lists run to tens of
// megabytes, so the size cap is large (256 MiB) and the whole may take 40
// minutes, arriving at least a KiB a second over 30 s.
HttpOptions PlaylistFetchOptions(const HttpOptions& pageOptions);

// A playlist's bytes from its file or web address, or why not in the
// user's words (UTF-8). Blocks; safe on any thread.
struct PlaylistBytes {
  bool read = false;
  std::string bytes;
  std::string address;  // where they came from, after redirects: what relative entries mean
  std::string failure;
};
PlaylistBytes ReadPlaylistBytes(const std::string& address, const HttpOptions& options);

// Adds the playlist's groups and channels to a UTF-8 list: a channel's
// name becomes the item's name and its address the item's remark, which
// the list never shows; the line under the name (the signature) is left
// for what is on. `label`, when not empty, follows each group's name
// ("新闻 · 我的列表").
// The group handles, in the playlist's group order, the items in the order
// added with the channel each shows (its index in the playlist's
// channels), the items that have a logo, and the request headers of the
// channels that ask for any, by address. With `shown`, only the channels
// it takes are added (`hidden` counts the others), and a group none of
// whose channels shows is left out.
using StreamHeadersByAddress = std::unordered_map<std::string, StreamHeaders>;
struct AddedPlaylist {
  std::vector<std::int32_t> groups;
  std::vector<std::int32_t> items;
  std::vector<std::uint32_t> itemChannels;
  std::vector<LogoRequest> logos;
  StreamHeadersByAddress streamHeaders;
  std::size_t hidden = 0;
};
using ChannelShown = std::function<bool(const PlaylistChannel& channel)>;
AddedPlaylist AddPlaylist(QQListBox& list, const Playlist& playlist, std::string_view label,
                          const ChannelShown& shown = {});

// What to send with the stream of the channel at `address`: none unless
// its playlist asks for some.
StreamHeaders HeadersOf(const StreamHeadersByAddress& headers, const std::string& address);

// `text` with TAB, LF and CR made spaces: a value of a settings file
// stays in its field and on its line.
std::string OneLineField(std::string text);
// A line of a settings file cut at its TABs; one field when it has none.
std::vector<std::string_view> LineFields(std::string_view line);

// The name a group of `source` takes in a list of `sourceCount` sources.
std::string GroupLabel(const Source& source, std::size_t sourceCount);
