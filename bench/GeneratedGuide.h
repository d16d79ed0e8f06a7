// The programme guides the benchmarks read: generated, shaped like the
// large public guides, for the channels of bench/GeneratedPlaylist.h.
#pragma once

#include <cstdint>
#include <string>

#include "app/readers/Guide.h"

struct GuideShape {
  int channels = 10000;
  int days = 3;
  int programmeMinutes = 60;
  GuideTime start = 1797004800;  // 2026-12-12T00:00:00+08:00
};

// A playlist channel's ids and names, as bench/GeneratedPlaylist.h names
// them; every tenth is known to the guide by its name only.
inline std::string BenchChannelId(int i) { return "channel" + std::to_string(i) + ".example"; }
inline std::string BenchTvgName(int i) { return "Channel " + std::to_string(i) + " HD"; }
inline std::string BenchGuideId(int i) { return i % 10 == 9 ? "guide-" + std::to_string(i) : BenchChannelId(i); }

inline std::string BenchXmltvTime(GuideTime time) {
  // In +0800, as the guide writes it.
  const std::string iso = IsoTimeText({time, 8 * 60});
  return iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2) + iso.substr(11, 2) + iso.substr(14, 2) +
         iso.substr(17, 2) + " +0800";
}

// Writes the guide in pieces to `write`, channel after channel, each
// programme with a title and a description; answers its size.
template <typename Write>
std::uint64_t WriteGeneratedGuide(const GuideShape& shape, Write write) {
  std::uint64_t size = 0;
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"znv bench\">\n";
  const auto flush = [&] {
    write(text);
    size += text.size();
    text.clear();
  };
  for (int i = 0; i < shape.channels; ++i)
    text += "  <channel id=\"" + BenchGuideId(i) + "\">\n    <display-name lang=\"zh\">" + BenchTvgName(i) +
            "</display-name>\n    <icon src=\"http://logos.example/" + std::to_string(i) + ".png\"/>\n  </channel>\n";
  flush();
  const int perChannel = shape.days * 24 * 60 / shape.programmeMinutes;
  for (int i = 0; i < shape.channels; ++i) {
    const std::string channel = BenchGuideId(i);
    for (int p = 0; p < perChannel; ++p) {
      const GuideTime start = shape.start + static_cast<GuideTime>(p) * shape.programmeMinutes * 60;
      const std::string n = std::to_string(p);
      text += "  <programme start=\"" + BenchXmltvTime(start) + "\" stop=\"" +
              BenchXmltvTime(start + shape.programmeMinutes * 60) + "\" channel=\"" + channel +
              "\">\n    <title lang=\"zh\">第 " + n + " 集 Programme " + n + " of " + channel +
              "</title>\n    <desc lang=\"zh\">Episode " + n +
              ": what happens in it, told in a sentence or two as guides do.</desc>\n  </programme>\n";
    }
    flush();
  }
  text = "</tv>\n";
  flush();
  return size;
}
