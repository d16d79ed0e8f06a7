// The channel check's verdicts, kept with their time so that the next
// start shows them before any new check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

// A verdict older than this is shown as old.
inline constexpr std::int64_t kVerdictGoesOldAfterSeconds = 24 * 60 * 60;

struct KeptVerdict {
  bool live = false;
  std::string reason;
  std::int64_t checkedAt = 0;  // seconds since 1970
};

// By VerdictKey.
using KeptVerdicts = std::unordered_map<std::string, KeptVerdict>;

// What a verdict is kept under: a channel's stream address, followed by
// the request headers its playlist gives it when it gives any, since the
// same address asked for with another user agent may answer otherwise.
std::string VerdictKey(std::string_view address, std::string_view userAgent = {}, std::string_view referrer = {});
