// The playlists the benchmarks open: generated, shaped like real
// provider lists.
#pragma once

#include <string>

// Channels named and grouped as real provider lists are, each with an id,
// a logo and a group, its address on a line of its own.
inline std::string GeneratedPlaylist(int channels, int groups) {
  std::string text = "#EXTM3U url-tvg=\"http://epg.example/guide.xml.gz\"\n";
  text.reserve(static_cast<std::size_t>(channels) * 270);
  for (int i = 0; i < channels; ++i) {
    const std::string n = std::to_string(i);
    const std::string group = std::to_string(i % groups);
    text += "#EXTINF:-1 tvg-id=\"channel" + n + ".example\" tvg-name=\"Channel " + n +
            " HD\" tvg-logo=\"http://logos.example/channels/" + n + ".png\" group-title=\"Group " + group +
            " | 新闻\",Channel " + n + " HD 频道\nhttp://streams.example:8080/live/user/pass/" + n + ".m3u8\n";
  }
  return text;
}

inline int GroupsFor(int channels) { return channels >= 200000 ? 2000 : channels >= 10000 ? 500 : 100; }
