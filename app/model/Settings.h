// The viewer's settings, each kept under a key as a text value.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr int kDefaultListWidth = 280;
// The language of the viewer's texts, which a guide's titles are chosen in
// where it gives several.
inline constexpr char kInterfaceLanguage[] = "zh";
inline constexpr int kNarrowestList = 128;
inline constexpr int kWidestList = 4096;

struct Settings {
  // The channel played last: its source's address (empty for the
  // directory site) and its link as its item keeps it.
  std::string lastSource;
  std::string lastChannel;
  bool playLastChannelAtStart = false;  // 选项 → 启动时播放上次的频道
  double volume = 1.0;                  // the player's, 0 … 1
  // The channel list's view: 0 large, 1 medium (both show what is on
  // under each name), 2 small.
  int listView = 2;
  // The channel list's width in the window, in pixels, as the splitter
  // left it.
  int listWidth = kDefaultListWidth;
  bool hideDeadChannels = false;  // 选项 → 隐藏无法播放的频道
  // At a reminder's programme's start, play its channel too (节目单设置).
  bool switchAtReminder = false;
  // The search box looks in programmes' descriptions too (节目单设置).
  bool searchDescriptions = false;
  // How much later every guide's programmes are shown (节目单设置), in
  // minutes, on top of each channel's tvg-shift; and each source's own, by
  // the source's address.
  int guideOffsetMinutes = 0;
  std::map<std::string, int> sourceGuideOffsetMinutes;
  // How long a source's guides are kept before they are fetched again
  // (节目单设置), in hours, by the source's address; others take the default.
  std::map<std::string, int> sourceGuideRefreshHours;
};

// What one change of the settings sets: the other settings are kept as
// they are, whoever set them.
enum class Setting {
  kLastChannel,
  kPlayLastChannelAtStart,
  kVolume,
  kListView,
  kListWidth,
  kHideDeadChannels,
  kSwitchAtReminder,
  kSearchDescriptions,
  kGuideOffsets,
  kGuideRefresh,
};
inline constexpr Setting kEverySetting[] = {
    Setting::kLastChannel,      Setting::kPlayLastChannelAtStart, Setting::kVolume,       Setting::kListView,
    Setting::kListWidth,        Setting::kHideDeadChannels,       Setting::kSwitchAtReminder, Setting::kSearchDescriptions,
    Setting::kGuideOffsets,     Setting::kGuideRefresh};

// Guide offsets are kept within a day either way.
inline constexpr int kLargestGuideOffsetMinutes = 24 * 60;
// A guide is fetched again after this long, unless its source says
// otherwise, from an hour to a week.
inline constexpr int kDefaultGuideRefreshHours = 12;
inline constexpr int kLongestGuideRefreshHours = 7 * 24;

// The keys and values that hold one setting.
std::vector<std::pair<std::string, std::string>> SettingValues(const Settings& settings, Setting setting);
// Takes one key's value into `settings`; false when it is not one of ours
// or its value does not read.
bool TakeSetting(std::string_view key, std::string_view value, Settings& settings);
