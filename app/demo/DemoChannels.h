// The demo playlist's channels: from around the world, each in its own
// script and language, each with the kind of stream it carries, a logo and
// a few programmes for its guide.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct DemoProgramme {
  const char* title;
  const char* subTitle;
  const char* description;
  const char* category;
};

struct DemoChannel {
  enum class Stream {
    kHls,               // H.264 + AAC in a sliding HLS playlist
    kTransportStream,   // MPEG-TS over plain HTTP
    kTwoLanguages,      // MPEG-TS with a Japanese and an English sound track
    kRadio,             // MP3 with a stream title that changes
    kDead,              // answers 404
  };
  int id;
  const char* group;
  const char* name;
  const char* language;  // of its programmes: an ISO 639-1 code
  Stream stream;
  const char* logoText;
  std::uint32_t colour;  // 0xRRGGBB
  std::vector<DemoProgramme> programmes;
};

std::span<const DemoChannel> DemoChannels();
// Nothing when `id` names no demo channel.
const DemoChannel* FindDemoChannel(int id);

// Where a channel's stream, logo and guide id are, relative to the demo
// server's root.
std::string DemoStreamPath(const DemoChannel& channel);
std::string DemoLogoPath(const DemoChannel& channel);
std::string DemoGuideId(const DemoChannel& channel);

// The playlist: an #EXTM3U line naming the guide, then each channel with its
// guide id, logo and group, its stream relative to the playlist.
std::string DemoPlaylist(const std::string& guidePath);
