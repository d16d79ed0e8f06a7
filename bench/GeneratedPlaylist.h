// The playlists the benchmarks open: generated, shaped like real
// provider lists.
#pragma once

#include <string>

// Channels named and grouped as real provider lists are, each with an id,
// a logo and a group, its address on a line of its own. With a `server`
// ("http://127.0.0.1:PORT"), logos and streams are asked of it.
inline std::string GeneratedPlaylist(int channels, int groups, const std::string& server = "") {
  const std::string logos = server.empty() ? "http://logos.example" : server;
  const std::string streams = server.empty() ? "http://streams.example:8080" : server;
  std::string text = "#EXTM3U url-tvg=\"" + (server.empty() ? "http://epg.example" : server) + "/guide.xml.gz\"\n";
  text.reserve(static_cast<std::size_t>(channels) * 270);
  for (int i = 0; i < channels; ++i) {
    const std::string n = std::to_string(i);
    const std::string group = std::to_string(i % groups);
    text += "#EXTINF:-1 tvg-id=\"channel" + n + ".example\" tvg-name=\"Channel " + n +
            " HD\" tvg-logo=\"" + logos + "/channels/" + n + ".png\" group-title=\"Group " + group +
            " | 新闻\",Channel " + n + " HD 频道\n" + streams + "/live/user/pass/" + n + ".m3u8\n";
  }
  return text;
}

inline int GroupsFor(int channels) { return channels >= 200000 ? 2000 : channels >= 10000 ? 500 : 100; }
