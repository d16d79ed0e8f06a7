// Times as the viewer shows them, in the user's own zone.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// `seconds` written with a strftime format, in local time.
inline std::string LocalTimeText(std::int64_t seconds, const char* format) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32] = "";
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// "18:20".
inline std::string ClockText(std::int64_t seconds) { return LocalTimeText(seconds, "%H:%M"); }
// "12-13 18:20".
inline std::string DayAndClock(std::int64_t seconds) { return LocalTimeText(seconds, "%m-%d %H:%M"); }
