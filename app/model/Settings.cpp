/*
 * Reads and writes settings as key and value text. TakeSetting parses one stored pair into
 * Settings and rejects unknown keys and out-of-range values. SettingValues gives the pairs that
 * one Setting is stored as, in the keys and forms TakeSetting reads back. Per-source guide offsets
 * and refresh hours use a key prefix followed by the source's address.
 */
#include "app/model/Settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>


namespace {

// The value of a volume setting; none when it is not a finite number.
// Whatever the locale, the point is a point; "nan" and "inf" read as
// numbers, and no clamp makes "nan" one.
std::optional<double> VolumeOf(std::string_view value) {
  // from_chars on a double reads the C form whatever the locale, so "0.5" works everywhere; a
  // value outside 0 to 1 is pulled in, so "1.5" gives 1.
  double volume = 1;
  if (std::from_chars(value.data(), value.data() + value.size(), volume).ec != std::errc() || !std::isfinite(volume))
    return std::nullopt;
  return std::clamp(volume, 0.0, 1.0);
}

// A source's guide offset and refresh interval are kept under these and
// its address.
constexpr std::string_view kSourceOffsetKey = "guide-offset ";
constexpr std::string_view kSourceRefreshKey = "guide-refresh ";

std::optional<int> RefreshHoursOf(std::string_view value) {
  int hours = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), hours);
  // The whole text must be an integer from 1 to kLongestGuideRefreshHours; "12h" or "0" give
  // nothing.
  if (error != std::errc() || end != value.data() + value.size() || hours < 1 || hours > kLongestGuideRefreshHours)
    return std::nullopt;
  return hours;
}

std::optional<int> OffsetOf(std::string_view value) {
  int minutes = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), minutes);
  // Likewise the whole text must be an integer, here signed, of at most kLargestGuideOffsetMinutes
  // either way.
  if (error != std::errc() || end != value.data() + value.size() || std::abs(minutes) > kLargestGuideOffsetMinutes)
    return std::nullopt;
  return minutes;
}

}  // namespace

bool TakeSetting(std::string_view key, std::string_view value, Settings& settings) {
  // Each branch checks its key and value together; a known key with a bad value falls through to
  // false and leaves settings as they were. The boolean keys take only "0" or "1".
  if (key == "last-source")
    settings.lastSource = value;
  else if (key == "last-channel")
    settings.lastChannel = value;
  else if (key == "play-last-channel-at-start" && (value == "0" || value == "1"))
    settings.playLastChannelAtStart = value == "1";
  else if (key == "hide-dead-channels" && (value == "0" || value == "1"))
    settings.hideDeadChannels = value == "1";
  else if (key == "switch-at-reminder" && (value == "0" || value == "1"))
    settings.switchAtReminder = value == "1";
  else if (key == "search-descriptions" && (value == "0" || value == "1"))
    settings.searchDescriptions = value == "1";
  else if (const std::optional<int> offset = OffsetOf(value); key == "guide-offset" && offset)
    settings.guideOffsetMinutes = *offset;
  else if (key.starts_with(kSourceOffsetKey) && offset)
    settings.sourceGuideOffsetMinutes[std::string(key.substr(kSourceOffsetKey.size()))] = *offset;
  else if (const std::optional<int> hours = RefreshHoursOf(value); key.starts_with(kSourceRefreshKey) && hours)
    settings.sourceGuideRefreshHours[std::string(key.substr(kSourceRefreshKey.size()))] = *hours;
  else if (key == "view" && (value == "0" || value == "1" || value == "2"))
    settings.listView = value[0] - '0';
  else if (const std::optional<double> volume = VolumeOf(value); key == "volume" && volume)
    settings.volume = *volume;
  else if (int width = 0; key == "list-width" &&
                          std::from_chars(value.data(), value.data() + value.size(), width).ec == std::errc() &&
                          width >= kNarrowestList && width <= kWidestList)
    settings.listWidth = width;
  else
    return false;
  return true;
}

std::vector<std::pair<std::string, std::string>> SettingValues(const Settings& settings, Setting setting) {
  switch (setting) {
    case Setting::kLastChannel:
      // The last channel is stored as two keys, which TakeSetting reads back separately.
      return {{"last-source", settings.lastSource}, {"last-channel", settings.lastChannel}};
    case Setting::kPlayLastChannelAtStart:
      return {{"play-last-channel-at-start", settings.playLastChannelAtStart ? "1" : "0"}};
    case Setting::kVolume: {
      std::ostringstream volume;
      // The classic locale writes a point, as from_chars in VolumeOf reads it.
      volume.imbue(std::locale::classic());
      volume << settings.volume;
      return {{"volume", volume.str()}};
    }
    case Setting::kListView:
      return {{"view", std::to_string(settings.listView)}};
    case Setting::kListWidth:
      return {{"list-width", std::to_string(settings.listWidth)}};
    case Setting::kHideDeadChannels:
      return {{"hide-dead-channels", settings.hideDeadChannels ? "1" : "0"}};
    case Setting::kSwitchAtReminder:
      return {{"switch-at-reminder", settings.switchAtReminder ? "1" : "0"}};
    case Setting::kSearchDescriptions:
      return {{"search-descriptions", settings.searchDescriptions ? "1" : "0"}};
    case Setting::kGuideOffsets: {
      std::vector<std::pair<std::string, std::string>> values{{"guide-offset", std::to_string(settings.guideOffsetMinutes)}};
      for (const auto& [source, minutes] : settings.sourceGuideOffsetMinutes)
        values.emplace_back(std::string(kSourceOffsetKey) + source, std::to_string(minutes));
      return values;
    }
    case Setting::kGuideRefresh: {
      // Refresh hours have no global key, so with no per-source value this setting writes nothing.
      std::vector<std::pair<std::string, std::string>> values;
      for (const auto& [source, hours] : settings.sourceGuideRefreshHours)
        values.emplace_back(std::string(kSourceRefreshKey) + source, std::to_string(hours));
      return values;
    }
  }
  // Reached only for a value outside the enum's named cases.
  return {};
}
