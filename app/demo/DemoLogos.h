// The demo channels' logos, drawn at start: the channel's short name in
// white on a rounded square of its colour, as a PNG.
#pragma once

#include <string>

#include "app/demo/DemoChannels.h"

inline constexpr int kDemoLogoSide = 64;

// The PNG file's bytes; empty if it could not be drawn.
std::string DemoLogo(const DemoChannel& channel);
