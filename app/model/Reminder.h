// A programme to come that the user asked to be told of: its channel, known
// as a favourite is (its source and address), and the programme's start
// and title, as the channel shows them.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

struct Reminder {
  std::string source, address;  // the channel's, as Favourite keeps them
  std::int64_t start = 0;       // seconds since 1970 (UTC)
  std::string channelName, title;
  auto operator<=>(const Reminder&) const = default;
};
