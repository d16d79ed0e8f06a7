// The files earlier versions kept the viewer's state in, one record a line
// that a person can read and edit, under the folders of XDG: the sources
// and the favourites as TAB-separated fields, the settings as "key=value"
// lines, the channel check's verdicts with their time. The store reads
// them in once; they are written here only for the tests of that.
//
//   # znv: channel sources, in list order
//   directory<TAB>频道目录
//   playlist<TAB>我的列表<TAB>/home/me/tv.m3u
//   playlist<TAB>另一个<TAB>http://example.net/tv.m3u<TAB>http://example.net/guide.xml.gz
//
// (the fourth field, when there is one, is the playlist's programme guide)
//
//   # znv: favourite channels, in the order added
//   directory<TAB>play.asp?id=12
//   playlist<TAB>http://lists.example/tv.m3u<TAB>http://cdn.example/one.m3u8
//
// Each change re-reads its file and keeps the lines it is not about, so
// that what another window of the viewer (or a hand) changed stays.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/Favourite.h"
#include "app/model/Settings.h"
#include "app/model/Source.h"
#include "app/model/Verdicts.h"

struct StateFiles {
  std::filesystem::path sources, favourites, settings, checks;
};
// Where earlier versions kept them.
StateFiles DefaultStateFiles();

// $XDG_CONFIG_HOME/znv/sources, or ~/.config/znv/sources.
std::filesystem::path SourcesFilePath();
// The saved sources; the default ones when the file is missing. Lines that
// name no source are passed over and counted in `unreadable`.
std::vector<Source> ReadSources(const std::filesystem::path& file, std::size_t* unreadable = nullptr);
// A change of the file as it is now, whoever else changed it: the other
// lines stay as they are. False when it could not be written.
bool AddSourceTo(const std::filesystem::path& file, const Source& source);
bool RemoveSourceFrom(const std::filesystem::path& file, const Source& source);

// $XDG_CONFIG_HOME/znv/favourites.
std::filesystem::path FavouritesFilePath();
// None when the file is missing; a second line of the same favourite is
// passed over, and lines that name none are counted in `unreadable`.
std::vector<Favourite> ReadFavourites(const std::filesystem::path& file, std::size_t* unreadable = nullptr);
bool AddFavouriteTo(const std::filesystem::path& file, const Favourite& favourite);
bool RemoveFavouriteFrom(const std::filesystem::path& file, const Favourite& favourite);

// $XDG_CONFIG_HOME/znv/settings.
std::filesystem::path SettingsFilePath();
// Defaults when the file is missing; lines of unknown keys or values that
// do not read are passed over and counted in `unreadable`.
Settings ReadSettings(const std::filesystem::path& file, std::size_t* unreadable = nullptr);
// The file keeps the other settings as they are there. False when it
// could not be written.
bool WriteSetting(const std::filesystem::path& file, const Settings& settings, Setting changed);

// $XDG_CACHE_HOME/znv/checks.
std::filesystem::path CheckResultsPath();
// Empty when the file is missing; lines that do not read are passed over
// and counted in `unreadable`.
KeptVerdicts ReadCheckResults(const std::filesystem::path& file, std::size_t* unreadable = nullptr);
// Each verdict takes the place of its address's line, or is added; the
// file's other lines stay as they are, whoever wrote them.
bool WriteCheckResults(const std::filesystem::path& file, const KeptVerdicts& verdicts);

// `text` with TAB, LF and CR made spaces: a value stays in its field and
// on its line.
std::string OneLineField(std::string text);
// A line cut at its TABs; one field when it has none.
std::vector<std::string_view> LineFields(std::string_view line);
