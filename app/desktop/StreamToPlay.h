// A playlist channel's stream as the player is given it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/net/StreamHeaders.h"

struct StreamToPlay {
  std::string address;  // http(s), file: or a path
  StreamHeaders headers;
  std::vector<std::uint8_t> logo;  // a picture file, shown when there is no video
  std::string name;                // the channel's, UTF-8
  // A past programme watched again: its title and when it was shown, for
  // the time bar, and the channel's live stream to go back to; no title
  // for a live stream.
  struct Programme {
    std::string title;
    std::int64_t start = 0, stop = 0;  // seconds since 1970 (UTC)
    std::string liveAddress;
  } programme;
};
