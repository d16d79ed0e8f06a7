// The channel check's verdicts, kept with their time in the cache folder so
// that the next start shows them before any new check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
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

// $XDG_CACHE_HOME/znv/checks.
std::filesystem::path CheckResultsPath();
// Empty when the file is missing; lines that do not read are passed over
// and counted in `unreadable`.
KeptVerdicts ReadCheckResults(const std::filesystem::path& file, std::size_t* unreadable = nullptr);
// Each verdict takes the place of its address's line, or is added; the
// file's other lines stay as they are, whoever wrote them. False when it
// could not be written.
bool WriteCheckResults(const std::filesystem::path& file, const KeptVerdicts& verdicts);
