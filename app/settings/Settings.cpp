/*
 * Reads and writes the app's settings as key=value lines in a file kept beside the sources file.
 * ReadSettings passes each record line through ReadSetting to TakeSetting, which checks a value
 * and stores it. WriteSetting asks SettingValues for the lines of one changed setting and puts
 * them in place with SetKeyLine inside ChangeLines, leaving the file's other lines as they are.
 * For a written value to read back, TakeSetting and SettingValues must agree on each key's name
 * and text form.
 */
#include "app/settings/Settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

#include "app/sources/Sources.h"
#include "platform/files/LineFile.h"

namespace {

constexpr char kHeader[] = "# znv: settings (key=value)";

// The value of a volume setting; none when it is not a finite number.
// Whatever the locale, the point is a point; "nan" and "inf" read as
// numbers, and no clamp makes "nan" one.
std::optional<double> VolumeOf(std::string_view value) {
  double volume = 1;
  // from_chars need not use the whole text, so "0.5x" reads as 0.5.
  if (std::from_chars(value.data(), value.data() + value.size(), volume).ec != std::errc() || !std::isfinite(volume))
    return std::nullopt;
  // Finite values outside the range are pulled in, so "1.7" gives 1.0 and "-0.2" gives 0.0.
  return std::clamp(volume, 0.0, 1.0);
}

}  // namespace

bool TakeSetting(std::string_view key, std::string_view value, Settings& settings) {
  // Each key takes only its listed values. Anything else, an unknown key included, answers false,
  // and ReadSettings counts that as unreadable. The volume is parsed whatever the key, but it is
  // stored only for "volume".
  if (key == "last-source")
    settings.lastSource = value;
  else if (key == "last-channel")
    settings.lastChannel = value;
  else if (key == "play-last-channel-at-start" && (value == "0" || value == "1"))
    settings.playLastChannelAtStart = value == "1";
  else if (key == "hide-dead-channels" && (value == "0" || value == "1"))
    settings.hideDeadChannels = value == "1";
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

// Answers the key=value pairs for one setting. The last channel is two keys written together, and
// OneLineField keeps each of its texts on one line.
std::vector<std::pair<std::string, std::string>> SettingValues(const Settings& settings, Setting setting) {
  switch (setting) {
    case Setting::kLastChannel:
      return {{"last-source", OneLineField(settings.lastSource)}, {"last-channel", OneLineField(settings.lastChannel)}};
    case Setting::kPlayLastChannelAtStart:
      return {{"play-last-channel-at-start", settings.playLastChannelAtStart ? "1" : "0"}};
    case Setting::kVolume: {
      std::ostringstream volume;
      // The classic locale keeps the decimal point a point. This matches the reading side, where
      // from_chars ignores the locale.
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
  }
  return {};
}

namespace {

// Takes one "key=value" line into `settings`; false when it is not one of
// ours.
bool ReadSetting(std::string_view line, Settings& settings) {
  const std::size_t equals = line.find('=');
  return equals != std::string_view::npos && TakeSetting(line.substr(0, equals), line.substr(equals + 1), settings);
}

// The key's line takes the place of the first one of that key, and any
// later ones go; a key not there yet is added at the end.
void SetKeyLine(std::vector<std::string>& lines, const std::string& key, const std::string& value) {
  const std::string prefix = key + "=";
  const auto first = std::find_if(lines.begin(), lines.end(),
                                  [&prefix](const std::string& line) { return line.starts_with(prefix); });
  if (first == lines.end()) {
    lines.push_back(prefix + value);
    return;
  }
  *first = prefix + value;
  lines.erase(std::remove_if(std::next(first), lines.end(),
                             [&prefix](const std::string& line) { return line.starts_with(prefix); }),
              lines.end());
}

}  // namespace

// The settings file sits in the same folder as the sources file.
std::filesystem::path SettingsFilePath() { return SourcesFilePath().parent_path() / "settings"; }

// `unreadable`, when given, is added to and never reset, so the caller must start it. Keys missing
// from the file keep the values a default Settings holds. For a repeated key, the last valid line
// wins.
Settings ReadSettings(const std::filesystem::path& file, std::size_t* unreadable) {
  Settings settings;
  for (const std::string& line : ReadLines(file))
    if (IsRecordLine(line) && !ReadSetting(line, settings) && unreadable) ++*unreadable;
  return settings;
}

// As with the sources file, the third argument is what a file not yet there starts with; here that
// is only the header line.
bool WriteSetting(const std::filesystem::path& file, const Settings& settings, Setting changed) {
  return ChangeLines(
      file,
      [&settings, changed](std::vector<std::string>& lines) {
        for (const auto& [key, value] : SettingValues(settings, changed)) SetKeyLine(lines, key, value);
      },
      {kHeader});
}
