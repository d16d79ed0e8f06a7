// A favourite channel: its source and the channel's address in it, never
// a place in a list, so that it is found again however the source orders
// its channels, and stays kept while its source cannot be read.
#pragma once

#include <compare>
#include <string>

struct Favourite {
  std::string source;   // its source's address; empty for the directory site
  std::string address;  // the channel's address as its source gives it
  auto operator<=>(const Favourite&) const = default;
};
