// A guide channel the user chose by hand for a channel (选择节目单…): the
// guide's address and the guide channel's id in it.
#pragma once

#include <string>

struct GuideChoice {
  std::string guide, channel;
  bool operator==(const GuideChoice&) const = default;
};
