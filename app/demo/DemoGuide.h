// The demo's programme guide, in XMLTV: for every demo channel, programmes
// of 30 to 90 minutes from two days before `now` to seven days after, each
// with a title, a sub-title, a description and a category in the
// channel's language.
#pragma once

#include <cstdint>
#include <string>

// `now` in seconds since 1970-01-01 00:00 UTC.
std::string DemoGuide(std::int64_t now);
