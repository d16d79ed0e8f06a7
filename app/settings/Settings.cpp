#include "app/settings/Settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>

#include "app/sources/Sources.h"
#include "platform/files/AtomicFile.h"

namespace {

constexpr char kHeader[] = "# znv: settings (key=value)\n";

}  // namespace

std::filesystem::path SettingsFilePath() { return SourcesFilePath().parent_path() / "settings"; }

Settings ReadSettings(const std::filesystem::path& file) {
  Settings settings;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t equals = line.find('=');
    if (line.empty() || line.front() == '#' || equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "last-source")
      settings.lastSource = value;
    else if (key == "last-channel")
      settings.lastChannel = value;
    else if (key == "play-last-channel-at-start")
      settings.playLastChannelAtStart = value == "1";
    else if (key == "view" && (value == "0" || value == "1" || value == "2"))
      settings.listView = value[0] - '0';
    else if (key == "volume") {
      // Whatever the locale, the point is a point.
      // "nan" and "inf" read as numbers, and no clamp makes "nan" one.
      if (double volume = 1;
          std::from_chars(value.data(), value.data() + value.size(), volume).ec == std::errc() && std::isfinite(volume))
        settings.volume = std::clamp(volume, 0.0, 1.0);
    }
  }
  return settings;
}

bool WriteSettings(const std::filesystem::path& file, const Settings& settings) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  return WriteFileAtomically(file, [&settings](std::ostream& out) {
    out << kHeader << "last-source=" << OneLineField(settings.lastSource) << '\n'
        << "last-channel=" << OneLineField(settings.lastChannel) << '\n'
        << "play-last-channel-at-start=" << (settings.playLastChannelAtStart ? 1 : 0) << '\n'
        << "volume=" << settings.volume << '\n'
        << "view=" << settings.listView << '\n';
  });
}
