// What a playlist asks to be sent with a channel's stream requests.
#pragma once

#include <string>

struct StreamHeaders {
  std::string userAgent;  // empty: the program's own
  std::string referrer;
};
