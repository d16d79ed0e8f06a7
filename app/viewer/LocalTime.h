// Times as the viewer shows them, in the user's own zone.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// "18:20".
inline std::string ClockText(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  char text[8] = "";
  std::strftime(text, sizeof text, "%H:%M", &local);
  return text;
}

// "12-13 18:20".
inline std::string DayAndClock(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  char when[32] = "";
  std::strftime(when, sizeof when, "%m-%d %H:%M", &local);
  return when;
}
