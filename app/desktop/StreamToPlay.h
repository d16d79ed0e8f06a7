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
};
