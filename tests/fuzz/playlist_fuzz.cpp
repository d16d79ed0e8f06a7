// Playlists as they come: read with and without an address of their own,
// every channel must land in real groups and every text must be UTF-8.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/readers/Playlist.h"
#include "platform/text/Utf8.h"

namespace {

void Check(const Playlist& playlist) {
  if (!IsValidUtf8(playlist.guideAddress)) __builtin_trap();
  std::vector<bool> used(playlist.groups.size());
  for (const std::string& group : playlist.groups)
    if (group.empty() || !IsValidUtf8(group)) __builtin_trap();
  for (const PlaylistChannel& c : playlist.channels) {
    if (c.groups.empty() || c.name.empty() || c.address.empty()) __builtin_trap();
    for (std::uint32_t g : c.groups) {
      if (g >= used.size()) __builtin_trap();
      used[g] = true;
    }
    for (std::string_view text : {c.name, c.address, c.logo, c.tvgId, c.tvgName, c.userAgent, c.referrer})
      if (!IsValidUtf8(text)) __builtin_trap();
    if (c.catchup > playlist.catchups.size()) __builtin_trap();
    if (const PlaylistCatchup* catchup = playlist.CatchupOf(c);
        catchup && (catchup->mode.empty() || !IsValidUtf8(catchup->source) || catchup->days < 0))
      __builtin_trap();
  }
  for (bool u : used)
    if (!u) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Playlist plain = ReadPlaylist(bytes);
  Check(plain);
  const Playlist based = ReadPlaylist(bytes, "http://h/lists/tv.m3u?t=1");
  Check(based);
  // A web base changes addresses, and leaves out those it makes local
  // (each one counted); never other lines.
  if (based.skippedLines != plain.skippedLines || based.channels.size() > plain.channels.size() ||
      plain.channels.size() - based.channels.size() > based.localAddressesRefused)
    __builtin_trap();
  if (based.localAddressesRefused == 0 && (based.channels.size() != plain.channels.size() || based.groups != plain.groups))
    __builtin_trap();
  Check(ReadPlaylist(bytes, "/home/u/tv/list.m3u"));
  return 0;
}
