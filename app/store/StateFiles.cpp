/*
 * Reads and writes the line files of the viewer's state: sources, favourites, settings and the
 * channel check's verdicts. Each record is one line of fields cut at TABs by LineFields, and every
 * value written goes through OneLineField first, so a TAB or line break inside a value cannot
 * split a field or a line. Readers skip lines IsRecordLine rejects and count the ones that do not
 * parse. Each change hands ChangeLines a lambda that edits the file's current lines, together with
 * the lines a file that is not there yet starts from.
 */
#include "app/store/StateFiles.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_set>

#include "platform/files/LineFile.h"
#include "platform/files/UserFolders.h"

namespace {

constexpr char kSourcesHeader[] = "# znv: channel sources, in list order (kind, name, address; TAB between)";
constexpr char kSettingsHeader[] = "# znv: settings (key=value)";

}  // namespace

StateFiles DefaultStateFiles() {
  return {SourcesFilePath(), FavouritesFilePath(), SettingsFilePath(), CheckResultsPath()};
}

// Every TAB starts a new field, so "a\t\tb" gives "a", "", "b", and a line with no TAB, even an
// empty one, gives one field: fields[0] is always there for the parsers. The views point into
// `line`, which must outlive them.
std::vector<std::string_view> LineFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// Each such character becomes one space, so the length stays the same: "a\tb" is written as "a b".
std::string OneLineField(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

// ---- sources ----

std::filesystem::path SourcesFilePath() { return UserFolder("XDG_CONFIG_HOME", ".config") / "znv" / "sources"; }

namespace {

// A directory line may leave out its name, which then falls back to kDirectoryName. A playlist
// line needs a name field, which may be empty, and a non-empty address; the guide is an optional
// fourth field. Any other first field gives nothing.
std::optional<Source> SourceOfLine(std::string_view line) {
  const std::vector<std::string_view> fields = LineFields(line);
  if (fields[0] == "directory")
    return Source{Source::Kind::kDirectory, fields.size() > 1 ? std::string(fields[1]) : kDirectoryName, "", ""};
  if (fields[0] == "playlist" && fields.size() > 2 && !fields[2].empty())
    return Source{Source::Kind::kPlaylist, std::string(fields[1]), std::string(fields[2]),
                  fields.size() > 3 ? std::string(fields[3]) : std::string()};
  return std::nullopt;
}

// A playlist without a guide is written with three fields, which read back with an empty guide, so
// the source stays equal across the round trip.
std::string LineOf(const Source& source) {
  if (source.kind == Source::Kind::kDirectory) return "directory\t" + OneLineField(source.name);
  return "playlist\t" + OneLineField(source.name) + '\t' + OneLineField(source.address) +
         (source.guide.empty() ? "" : "\t" + OneLineField(source.guide));
}

// What a file that is not there yet holds: the default sources.
std::vector<std::string> LinesOfNewFile() {
  // A first change to a missing sources file starts from the defaults the viewer showed, not from
  // nothing.
  std::vector<std::string> lines = {kSourcesHeader};
  for (const Source& source : DefaultSources()) lines.push_back(LineOf(source));
  return lines;
}

}  // namespace

// A missing file means the defaults, but a file that is there with no source lines means no
// sources. An error while checking for the file counts as missing.
std::vector<Source> ReadSources(const std::filesystem::path& file, std::size_t* unreadable) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return DefaultSources();
  std::vector<Source> sources;
  for (const std::string& line : ReadLines(file)) {
    if (!IsRecordLine(line)) continue;
    if (std::optional<Source> source = SourceOfLine(line))
      sources.push_back(std::move(*source));
    else if (unreadable)
      ++*unreadable;
  }
  return sources;
}

// Appends without looking for an equal line, so adding a source twice writes it twice.
bool AddSourceTo(const std::filesystem::path& file, const Source& source) {
  return ChangeLines(file, [&source](std::vector<std::string>& lines) { lines.push_back(LineOf(source)); },
                     LinesOfNewFile());
}

bool RemoveSourceFrom(const std::filesystem::path& file, const Source& source) {
  // The source is passed through its own line, so its TABs and line breaks are spaces as they are
  // in the file. Every line that reads back equal to it goes, duplicates included.
  const std::optional<Source> written = SourceOfLine(LineOf(source));
  return ChangeLines(
      file,
      [&written](std::vector<std::string>& lines) {
        std::erase_if(lines, [&written](const std::string& line) { return SourceOfLine(line) == written; });
      },
      LinesOfNewFile());
}

// ---- favourites ----

std::filesystem::path FavouritesFilePath() { return SourcesFilePath().parent_path() / "favourites"; }

namespace {

constexpr char kFavouritesHeader[] =
    "# znv: favourite channels, in the order added (kind, source address, channel address; TAB between)";

// A favourite with no source field is a directory one, which needs only its address. A playlist
// favourite needs a non-empty source and an address. An empty address gives nothing, as does any
// other first field.
std::optional<Favourite> FavouriteOfLine(std::string_view line) {
  const std::vector<std::string_view> fields = LineFields(line);
  Favourite favourite;
  if (fields[0] == "directory" && fields.size() > 1)
    favourite = {"", std::string(fields[1])};
  else if (fields[0] == "playlist" && fields.size() > 2 && !fields[1].empty())
    favourite = {std::string(fields[1]), std::string(fields[2])};
  if (favourite.address.empty()) return std::nullopt;
  return favourite;
}

std::string FavouriteLine(const Favourite& favourite) {
  if (favourite.source.empty()) return "directory\t" + OneLineField(favourite.address);
  return "playlist\t" + OneLineField(favourite.source) + '\t' + OneLineField(favourite.address);
}

// The favourite as its line reads back: a TAB or a line break in it is a
// space in the file.
Favourite AsWritten(const Favourite& favourite) { return FavouriteOfLine(FavouriteLine(favourite)).value_or(favourite); }

}  // namespace

// A favourite seen again later is dropped, so its first line fixes its place in the order.
std::vector<Favourite> ReadFavourites(const std::filesystem::path& file, std::size_t* unreadable) {
  std::vector<Favourite> favourites;
  for (const std::string& line : ReadLines(file)) {
    if (!IsRecordLine(line)) continue;
    std::optional<Favourite> favourite = FavouriteOfLine(line);
    if (!favourite) {
      if (unreadable) ++*unreadable;
      continue;
    }
    if (std::find(favourites.begin(), favourites.end(), *favourite) == favourites.end())
      favourites.push_back(std::move(*favourite));
  }
  return favourites;
}

bool AddFavouriteTo(const std::filesystem::path& file, const Favourite& favourite) {
  // Nothing is added when some line already reads back as the same favourite, so repeated adds
  // leave one line. A new file starts from the header alone.
  const Favourite written = AsWritten(favourite);
  return ChangeLines(
      file,
      [&written](std::vector<std::string>& lines) {
        if (std::none_of(lines.begin(), lines.end(),
                         [&written](const std::string& line) { return FavouriteOfLine(line) == written; }))
          lines.push_back(FavouriteLine(written));
      },
      {kFavouritesHeader});
}

bool RemoveFavouriteFrom(const std::filesystem::path& file, const Favourite& favourite) {
  const Favourite written = AsWritten(favourite);
  return ChangeLines(
      file,
      [&written](std::vector<std::string>& lines) {
        std::erase_if(lines, [&written](const std::string& line) { return FavouriteOfLine(line) == written; });
      },
      {kFavouritesHeader});
}

// ---- settings ----

std::filesystem::path SettingsFilePath() { return SourcesFilePath().parent_path() / "settings"; }

namespace {

// Takes one "key=value" line into `settings`; false when it is not one of
// ours.
bool ReadSetting(std::string_view line, Settings& settings) {
  // The line is split at the first '=', so the value may hold more: "a=b=c" is key "a" with value
  // "b=c". A line without '=' is not a setting.
  const std::size_t equals = line.find('=');
  return equals != std::string_view::npos && TakeSetting(line.substr(0, equals), line.substr(equals + 1), settings);
}

// The key's line takes the place of the first one of that key, and any
// later ones go; a key not there yet is added at the end.
void SetKeyLine(std::vector<std::string>& lines, const std::string& key, const std::string& value) {
  // The '=' in the prefix keeps key "vol" from matching a "volume=" line.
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

Settings ReadSettings(const std::filesystem::path& file, std::size_t* unreadable) {
  Settings settings;
  for (const std::string& line : ReadLines(file))
    if (IsRecordLine(line) && !ReadSetting(line, settings) && unreadable) ++*unreadable;
  return settings;
}

bool WriteSetting(const std::filesystem::path& file, const Settings& settings, Setting changed) {
  return ChangeLines(
      file,
      [&settings, changed](std::vector<std::string>& lines) {
        // SettingValues may give several key/value pairs for one setting; each goes to its own
        // line, flattened so it stays on that line.
        for (const auto& [key, value] : SettingValues(settings, changed)) SetKeyLine(lines, key, OneLineField(value));
      },
      {kSettingsHeader});
}

// ---- the check's verdicts ----

namespace {

// One verdict a line: seconds, ok or dead, the address, the reason.
constexpr char kChecksHeader[] = "# znv: channel check results (time\tok|dead\taddress\treason)";

struct ReadVerdict {
  std::string address;
  KeptVerdict verdict;
};

// A verdict needs four fields, a number first, and exactly "ok" or "dead" second.
std::optional<ReadVerdict> VerdictOfLine(std::string_view line) {
  const std::vector<std::string_view> fields = LineFields(line);
  if (fields.size() < 4) return std::nullopt;
  ReadVerdict read;
  if (std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), read.verdict.checkedAt).ec !=
      std::errc())
    return std::nullopt;
  if (fields[1] != "ok" && fields[1] != "dead") return std::nullopt;
  read.verdict.live = fields[1] == "ok";
  read.address = fields[2];
  // The reason is the rest of the line, TABs and all.
  read.verdict.reason = line.substr(static_cast<std::size_t>(fields[3].data() - line.data()));
  return read;
}

std::string VerdictLine(const std::string& address, const KeptVerdict& verdict) {
  return std::to_string(verdict.checkedAt) + '\t' + (verdict.live ? "ok" : "dead") + '\t' + OneLineField(address) +
         '\t' + OneLineField(verdict.reason);
}

}  // namespace

std::filesystem::path CheckResultsPath() { return UserFolder("XDG_CACHE_HOME", ".cache") / "znv" / "checks"; }

// Entries are assigned by address, so a later line of the same address replaces an earlier one.
KeptVerdicts ReadCheckResults(const std::filesystem::path& file, std::size_t* unreadable) {
  KeptVerdicts verdicts;
  for (const std::string& line : ReadLines(file)) {
    if (!IsRecordLine(line)) continue;
    if (std::optional<ReadVerdict> read = VerdictOfLine(line))
      verdicts[std::move(read->address)] = std::move(read->verdict);
    else if (unreadable)
      ++*unreadable;
  }
  return verdicts;
}

// Example: lines [header, "1\tok\tA\tx", "2\tdead\tA\ty", "3\tok\tB\tz"] with verdicts for A and C
// become [header, A's new line, the B line untouched, C's line appended].
bool WriteCheckResults(const std::filesystem::path& file, const KeptVerdicts& verdicts) {
  return ChangeLines(
      file,
      [&verdicts](std::vector<std::string>& lines) {
        std::vector<std::string> changed;
        // Holds the addresses already given their line. Any verdict not in it after the walk is
        // new to the file and is appended in the map's order.
        std::unordered_set<std::string> written;
        for (std::string& line : lines) {
          const std::optional<ReadVerdict> read = VerdictOfLine(line);
          const auto verdict = read ? verdicts.find(read->address) : verdicts.end();
          // The first line of an address takes its new verdict; any later one goes.
          if (verdict == verdicts.end())
            changed.push_back(std::move(line));
          else if (written.insert(verdict->first).second)
            changed.push_back(VerdictLine(verdict->first, verdict->second));
        }
        for (const auto& [address, verdict] : verdicts)
          if (!written.contains(address)) changed.push_back(VerdictLine(address, verdict));
        lines = std::move(changed);
      },
      {kChecksHeader});
}

