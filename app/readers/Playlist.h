// Playlists of channels in the extended M3U form: an optional #EXTM3U
// header, then for each channel an #EXTINF line with its attributes and
// name, options, and the line with its address.
//
// Reading never fails. Playlists are written by hand and by every kind of
// tool, so what is broken is read as well as it can be and the rest of the
// file is kept:
// - A quoted attribute value with no closing quote runs to the last comma
//   of the line, and the name is what follows that comma; with no comma
//   after the opening quote it runs to the end of the line and the name is
//   empty. A channel's name is rarely missing its comma, so the last comma
//   is a better guess at where the name starts than the end of the line.
// - An unquoted value ends at a space, a tab or a comma.
// - A channel with an empty name takes its tvg-name, else its address as
//   the line gives it.
// - An #EXTINF with no address before the next #EXTINF or the end of the
//   file is dropped and counted in `skippedLines`, with the options that
//   came after it.
// - Bytes that are not UTF-8 are read as GB18030 when all of the file is
//   GB18030 (and it starts with no UTF-8 byte order mark), else each broken
//   sequence becomes U+FFFD.
// - An address holding a control character (a NUL, an escape...) is
//   malformed: a channel with such a stream is dropped and counted in
//   `skippedLines`, such a logo or guide address is left out.
//
// A playlist from the web may name only what is on the network. A local
// address in it (a file: address, or any scheme that reads this machine:
// a device, a descriptor) would have the viewer read the user's files for
// a server: a channel whose stream is local is dropped, a local logo or
// guide address left out, and each counted in `localAddressesRefused`. A
// playlist on disk may name local files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// How a channel's past programmes are watched again: catchup,
// catchup-source, catchup-days and catchup-correction, on its #EXTINF,
// else on the last #EXTM3U line before it.
struct PlaylistCatchup {
  std::string mode;    // lower case: "default", "append", "shift", "flussonic", "fs", "xc"; "default" when only a source is given
  std::string source;  // the address template; the modes that build their own need none
  std::int32_t days = 0;               // how far back programmes can be watched; 0: not said
  std::int32_t correctionMinutes = 0;  // catchup-correction (hours): how far the server's clock is ahead
  bool operator==(const PlaylistCatchup&) const = default;
};

// A channel as a playlist lists it. Texts are UTF-8, kept by the playlist.
struct PlaylistChannel {
  std::string_view name;
  std::string_view address;    // resolved against the playlist's own address when relative
  std::string_view logo;       // tvg-logo, resolved likewise; empty when none
  std::string_view tvgId;
  std::string_view tvgName;
  std::string_view userAgent;  // #EXTVLCOPT:http-user-agent=
  std::string_view referrer;   // #EXTVLCOPT:http-referrer=
  std::span<const std::uint32_t> groups;  // indexes into Playlist::groups, at least one
  // tvg-shift: how much later than its guide says the channel shows its
  // programmes (its own, else the last #EXTM3U line's before it).
  std::int32_t shiftMinutes = 0;
  // 1 + the index of its catch-up in Playlist::catchups; 0: none.
  std::uint32_t catchup = 0;
};

// Where a playlist keeps its channels' texts and group lists: blocks that
// never move, so that a playlist of 200,000 channels takes a few large
// allocations rather than a million small ones, and its channels' views
// stay valid when the playlist is moved.
class PlaylistStore {
 public:
  std::string_view Keep(std::string_view text);
  std::span<const std::uint32_t> Keep(std::span<const std::uint32_t> numbers);

 private:
  char* Room(std::size_t size, std::size_t alignment);
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  std::size_t left_ = 0;
};

// Moved, never copied: its channels point into its store.
struct Playlist {
  std::string guideAddress;               // url-tvg (or x-tvg-url) of every #EXTM3U line, between commas
  std::vector<std::string> groups;        // in the order of their first channel
  std::vector<PlaylistChannel> channels;  // in file order
  std::vector<PlaylistCatchup> catchups;  // what channels name, each run of alike channels once
  std::size_t skippedLines = 0;           // lines that could not be read
  std::size_t localAddressesRefused = 0;  // of a playlist from the web (see above)
  PlaylistStore store;

  // The channel's catch-up; none when it has none.
  const PlaylistCatchup* CatchupOf(const PlaylistChannel& channel) const {
    return channel.catchup == 0 ? nullptr : &catchups[channel.catchup - 1];
  }
};

// The group of channels whose playlist gives them none.
inline constexpr std::string_view kUngroupedName = "未分组";

// Reads a playlist's bytes. `ownAddress` is where it came from: an http(s)
// address or a local file path (relative entries are resolved against it),
// or empty. Never fails: what cannot be read is skipped and counted.
Playlist ReadPlaylist(std::string_view bytes, std::string_view ownAddress = {});

// "n 个本地地址已忽略": what the user is told of localAddressesRefused.
std::string LocalAddressesRefused(const Playlist& playlist);

// Resolves `reference` against `base` (an http(s) address, or a file path).
// A reference with a scheme of its own is kept as it is. Against an address
// with a scheme, resolution is RFC 3986's; against a file path, a relative
// reference is joined to the file's directory without folding "..", which
// would be wrong where the directory is a symbolic link. An empty base
// keeps the reference as it is.
std::string ResolveAddress(std::string_view base, std::string_view reference);
