/*
 * Keeps the viewer's state in one SQLite database: sources, favourites, settings, check verdicts,
 * reminders and hand-chosen guide channels. OpenDatabase builds the schema from kMigrations. Every
 * public method locks mutex_ and runs its statements on db_; changes of several rows run in one
 * transaction, so they are written whole or not at all. The done table records one-time events:
 * the old line files read in, and the sources first saved. Until the sources are saved, Sources()
 * gives nothing, and the first source change writes the defaults before applying itself.
 */
#include "app/store/Store.h"

#include <algorithm>

#include "app/store/Database.h"
#include "platform/files/UserFolders.h"

namespace {

// The schema's steps (see Migrate).
constexpr const char* kMigrations[] = {
    // 1: the state of the first versions' four files.
    "CREATE TABLE sources(position INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, name TEXT NOT NULL,"
    "                     address TEXT NOT NULL, guide TEXT NOT NULL);"
    "CREATE TABLE favourites(position INTEGER PRIMARY KEY AUTOINCREMENT, source TEXT NOT NULL,"
    "                        address TEXT NOT NULL, UNIQUE(source, address));"
    "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE verdicts(key TEXT PRIMARY KEY, live INTEGER NOT NULL, reason TEXT NOT NULL,"
    "                      checked_at INTEGER NOT NULL);"
    // What happened once: the old files read in, the sources saved.
    "CREATE TABLE done(what TEXT PRIMARY KEY);",
    // 2: programmes to be told of, and guide channels chosen by hand.
    "CREATE TABLE reminders(source TEXT NOT NULL, address TEXT NOT NULL, start INTEGER NOT NULL,"
    "                       channel TEXT NOT NULL, title TEXT NOT NULL, PRIMARY KEY(source, address, start));"
    "CREATE TABLE guide_choices(source TEXT NOT NULL, address TEXT NOT NULL, guide TEXT NOT NULL,"
    "                           channel TEXT NOT NULL, PRIMARY KEY(source, address));",
};
// The schema version is the count of steps, so a step added without raising Store::kSchemaVersion
// fails to compile.
static_assert(std::size(kMigrations) == Store::kSchemaVersion);

// Any kind other than a directory is stored as "playlist", and SavedSources reads any text other
// than "directory" back as a playlist.
const char* KindName(Source::Kind kind) { return kind == Source::Kind::kDirectory ? "directory" : "playlist"; }

// position autoincrements, so rows keep the order they were inserted in. Nothing here refuses an
// equal row; AddSource checks for one.
bool InsertSource(sqlite3* db, const Source& source) {
  return Statement(db, "INSERT INTO sources(kind, name, address, guide) VALUES(?, ?, ?, ?)")
      .Bind(1, KindName(source.kind))
      .Bind(2, source.name)
      .Bind(3, source.address)
      .Bind(4, source.guide)
      .Run();
}

bool InsertFavourite(sqlite3* db, const Favourite& favourite) {
  // Because of UNIQUE(source, address), adding a favourite already there succeeds without a change
  // and keeps its first position.
  return Statement(db, "INSERT OR IGNORE INTO favourites(source, address) VALUES(?, ?)")
      .Bind(1, favourite.source)
      .Bind(2, favourite.address)
      .Run();
}

bool InsertSetting(sqlite3* db, const std::string& key, const std::string& value) {
  // Replaces any value of the same key; the positional VALUES follows the column order key, value.
  return Statement(db, "INSERT OR REPLACE INTO settings VALUES(?, ?)").Bind(1, key).Bind(2, value).Run();
}

bool InsertVerdict(sqlite3* db, const std::string& key, const KeptVerdict& verdict) {
  return Statement(db, "INSERT OR REPLACE INTO verdicts VALUES(?, ?, ?, ?)")
      .Bind(1, key)
      .Bind(2, verdict.live ? 1 : 0)
      .Bind(3, verdict.reason)
      .Bind(4, verdict.checkedAt)
      .Run();
}

// True only when the marker row is there, since SELECT 1 yields a row only then.
bool Done(sqlite3* db, const char* what) {
  return Statement(db, "SELECT 1 FROM done WHERE what=?").Bind(1, std::string_view(what)).Step();
}

// The saved sources; none when none were ever saved.
std::optional<std::vector<Source>> SavedSources(sqlite3* db) {
  // Nothing is distinct from an empty list: a user who removed every source gets none, not the
  // defaults.
  if (!Done(db, "sources")) return std::nullopt;
  std::vector<Source> sources;
  Statement rows(db, "SELECT kind, name, address, guide FROM sources ORDER BY position");
  while (rows.Step())
    sources.push_back({rows.Text(0) == "directory" ? Source::Kind::kDirectory : Source::Kind::kPlaylist, rows.Text(1),
                       rows.Text(2), rows.Text(3)});
  return sources;
}

// From the first change on, the sources are saved: those shown until
// then (the default ones) are kept first.
bool SaveSourcesShown(sqlite3* db) {
  // Each insert runs only while all the ones before it succeeded. On a failure the caller's
  // transaction rolls back the defaults written so far.
  if (Done(db, "sources")) return true;
  bool written = true;
  for (const Source& shown : DefaultSources()) written = written && InsertSource(db, shown);
  return written && Statement(db, "INSERT INTO done VALUES('sources')").Run();
}

}  // namespace

std::filesystem::path Store::DefaultPath() { return UserFolder("XDG_DATA_HOME", ".local/share") / "znv" / "znv.db"; }

Store::Store(const std::filesystem::path& file) : db_(OpenDatabase(file, kMigrations, failure_)) {}

Store::~Store() { sqlite3_close(db_); }

// Execute and InTransaction take no lock because their callers already hold mutex_. Locking the
// non-recursive mutex again would deadlock.
bool Store::Execute(const char* sql) { return ::Execute(db_, sql); }

int Store::schemaVersion() {
  std::lock_guard lock(mutex_);
  return UserVersion(db_);
}

bool Store::InTransaction(const std::function<bool()>& change) { return ::InTransaction(db_, change); }

// Runs once per database: when the "imported" marker is there, it returns false without reading
// any file. The files are read before the transaction, and a file's unreadable lines are reported
// only when it has some.
bool Store::ImportOnce(const StateFiles& files, std::vector<Unreadable>* unreadable) {
  std::lock_guard lock(mutex_);
  if (Done(db_, "imported")) return false;
  std::vector<Unreadable> counted;
  const auto count = [&counted](const std::filesystem::path& file, std::size_t lines) {
    if (lines > 0) counted.push_back({file, lines});
  };
  std::size_t lines = 0;
  // ReadSources gives the defaults for a missing file. Saving those would fix them as the user's
  // list, so sources are written only when the file exists.
  const bool hadSources = std::filesystem::exists(files.sources);
  const std::vector<Source> sources = ReadSources(files.sources, &lines);
  count(files.sources, lines);
  // `&(lines = 0)` resets the counter and passes its address in one expression.
  const std::vector<Favourite> favourites = ReadFavourites(files.favourites, &(lines = 0));
  count(files.favourites, lines);
  const Settings settings = ::ReadSettings(files.settings, &(lines = 0));
  count(files.settings, lines);
  const KeptVerdicts verdicts = ReadCheckResults(files.checks, &(lines = 0));
  count(files.checks, lines);
  const bool imported = InTransaction([&] {
    bool written = true;
    if (hadSources) {
      for (const Source& source : sources) written = written && InsertSource(db_, source);
      // OR IGNORE, so a 'sources' marker already there does not fail the whole import.
      written = written && Execute("INSERT OR IGNORE INTO done VALUES('sources')");
    }
    for (const Favourite& favourite : favourites)
      written = written && InsertFavourite(db_, favourite);
    // Every setting is written, so one the file lacked is stored with the value a fresh Settings
    // holds.
    for (Setting setting : kEverySetting)
      for (const auto& [key, value] : SettingValues(settings, setting))
        written = written && InsertSetting(db_, key, value);
    for (const auto& [key, verdict] : verdicts) written = written && InsertVerdict(db_, key, verdict);
    // The marker goes in the same transaction, so a failed write leaves no marker and the next
    // start tries the import again. `unreadable` is filled only on success.
    return written && Execute("INSERT INTO done VALUES('imported')");
  });
  if (imported && unreadable) *unreadable = std::move(counted);
  return imported;
}

std::optional<std::vector<Source>> Store::Sources() {
  std::lock_guard lock(mutex_);
  return SavedSources(db_);
}

// Example on a fresh database: the n default sources take positions 1 to n, then the new one takes
// n+1. A source equal to a saved one is not added again, and the call still returns true.
bool Store::AddSource(const Source& source) {
  std::lock_guard lock(mutex_);
  return InTransaction([&] {
    if (!SaveSourcesShown(db_)) return false;
    const std::vector<Source> saved = SavedSources(db_).value_or(std::vector<Source>());
    return std::find(saved.begin(), saved.end(), source) != saved.end() || InsertSource(db_, source);
  });
}

// The row must match on all four columns, and every identical row goes. Removing a source that is
// not saved still succeeds and still saves the defaults.
bool Store::RemoveSource(const Source& source) {
  std::lock_guard lock(mutex_);
  return InTransaction([&] {
    return SaveSourcesShown(db_) && Statement(db_, "DELETE FROM sources WHERE kind=? AND name=? AND address=? AND guide=?")
                                        .Bind(1, KindName(source.kind))
                                        .Bind(2, source.name)
                                        .Bind(3, source.address)
                                        .Bind(4, source.guide)
                                        .Run();
  });
}

std::vector<Favourite> Store::Favourites() {
  std::lock_guard lock(mutex_);
  std::vector<Favourite> favourites;
  Statement rows(db_, "SELECT source, address FROM favourites ORDER BY position");
  while (rows.Step()) favourites.push_back({rows.Text(0), rows.Text(1)});
  return favourites;
}

bool Store::AddFavourite(const Favourite& favourite) {
  // A single statement, so no transaction is needed.
  std::lock_guard lock(mutex_);
  return InsertFavourite(db_, favourite);
}

bool Store::RemoveFavourite(const Favourite& favourite) {
  std::lock_guard lock(mutex_);
  return Statement(db_, "DELETE FROM favourites WHERE source=? AND address=?")
      .Bind(1, favourite.source)
      .Bind(2, favourite.address)
      .Run();
}

Settings Store::ReadSettings() {
  std::lock_guard lock(mutex_);
  Settings settings;
  Statement rows(db_, "SELECT key, value FROM settings");
  while (rows.Step()) TakeSetting(rows.Text(0), rows.Text(1), settings);
  return settings;
}

// Writes only the pairs of the changed setting, all or none.
bool Store::WriteSetting(const Settings& settings, Setting changed) {
  std::lock_guard lock(mutex_);
  return InTransaction([&] {
    bool written = true;
    for (const auto& [key, value] : SettingValues(settings, changed)) written = written && InsertSetting(db_, key, value);
    return written;
  });
}

KeptVerdicts Store::Verdicts() {
  std::lock_guard lock(mutex_);
  KeptVerdicts verdicts;
  Statement rows(db_, "SELECT key, live, reason, checked_at FROM verdicts");
  while (rows.Step()) verdicts[rows.Text(0)] = {rows.Number(1) != 0, rows.Text(2), rows.Number(3)};
  return verdicts;
}

// Each verdict replaces its address's row; addresses not in `verdicts` keep their rows.
bool Store::WriteVerdicts(const KeptVerdicts& verdicts) {
  std::lock_guard lock(mutex_);
  return InTransaction([&] {
    bool written = true;
    for (const auto& [key, verdict] : verdicts) written = written && InsertVerdict(db_, key, verdict);
    return written;
  });
}

std::vector<Reminder> Store::Reminders() {
  std::lock_guard lock(mutex_);
  std::vector<Reminder> reminders;
  Statement rows(db_, "SELECT source, address, start, channel, title FROM reminders ORDER BY start");
  while (rows.Step()) reminders.push_back({rows.Text(0), rows.Text(1), rows.Number(2), rows.Text(3), rows.Text(4)});
  return reminders;
}

// The key is source, address and start, so a second reminder for the same programme replaces the
// channel name and title of the first.
bool Store::AddReminder(const Reminder& reminder) {
  std::lock_guard lock(mutex_);
  return Statement(db_, "INSERT OR REPLACE INTO reminders VALUES(?, ?, ?, ?, ?)")
      .Bind(1, reminder.source)
      .Bind(2, reminder.address)
      .Bind(3, reminder.start)
      .Bind(4, reminder.channelName)
      .Bind(5, reminder.title)
      .Run();
}

bool Store::RemoveReminder(const Reminder& reminder) {
  std::lock_guard lock(mutex_);
  return Statement(db_, "DELETE FROM reminders WHERE source=? AND address=? AND start=?")
      .Bind(1, reminder.source)
      .Bind(2, reminder.address)
      .Bind(3, reminder.start)
      .Run();
}

std::map<Favourite, GuideChoice> Store::GuideChoices() {
  std::lock_guard lock(mutex_);
  std::map<Favourite, GuideChoice> choices;
  Statement rows(db_, "SELECT source, address, guide, channel FROM guide_choices");
  while (rows.Step()) choices[{rows.Text(0), rows.Text(1)}] = {rows.Text(2), rows.Text(3)};
  return choices;
}

bool Store::ChooseGuide(const Favourite& channel, const std::optional<GuideChoice>& choice) {
  std::lock_guard lock(mutex_);
  // With no choice the channel's row is deleted; a choice replaces any earlier one for the
  // channel.
  if (!choice)
    return Statement(db_, "DELETE FROM guide_choices WHERE source=? AND address=?")
        .Bind(1, channel.source)
        .Bind(2, channel.address)
        .Run();
  return Statement(db_, "INSERT OR REPLACE INTO guide_choices VALUES(?, ?, ?, ?)")
      .Bind(1, channel.source)
      .Bind(2, channel.address)
      .Bind(3, choice->guide)
      .Bind(4, choice->channel)
      .Run();
}
