// The viewer's state in one SQLite database, $XDG_DATA_HOME/znv/znv.db:
// the sources, the favourites, the settings (the last channel among them),
// the channel check's verdicts, reminders and the guide channels chosen by
// hand; recordings and history go here too as they come.
//
// Every change is one transaction, in WAL mode: a crash or a power cut at
// any moment leaves the state before the change or after it. The schema
// carries its version and is brought up to date by migrations as the
// database opens. A database that cannot be opened (corrupt, locked by a
// viewer running already, on a disk that cannot be written) is said in
// `failure()`, and the store then keeps the state in memory for this run,
// so the viewer still works with what it has.
//
// Safe on any thread: one connection, one lock. The viewer writes from
// its jobs, never from the window's thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/model/Favourite.h"
#include "app/model/GuideChoice.h"
#include "app/model/Reminder.h"
#include "app/model/Settings.h"
#include "app/model/Source.h"
#include "app/model/Verdicts.h"
#include "app/store/StateFiles.h"

struct sqlite3;

class Store {
 public:
  // The schema this build writes; older databases are migrated up to it.
  static constexpr int kSchemaVersion = 2;

  // $XDG_DATA_HOME/znv/znv.db, or ~/.local/share/znv/znv.db.
  static std::filesystem::path DefaultPath();

  // Opens (making it, and its folder, when missing) the database at
  // `file`; an empty path keeps the state in memory for this run.
  explicit Store(const std::filesystem::path& file = {});
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Why the database could not be opened, in the user's words; empty
  // when it was.
  const std::string& failure() const { return failure_; }
  int schemaVersion();

  // Reads the files of earlier versions into a store that has never had
  // them, and leaves them in place; true when it did so now. Lines of those files that do not read are counted
  // in `unreadable`, by file.
  struct Unreadable {
    std::filesystem::path file;
    std::size_t lines = 0;
  };
  bool ImportOnce(const StateFiles& files, std::vector<Unreadable>* unreadable = nullptr);

  // The saved sources in list order; none when none were ever saved.
  std::optional<std::vector<Source>> Sources();
  // False, nothing changed, when it could not be written.
  bool AddSource(const Source& source);
  bool RemoveSource(const Source& source);

  std::vector<Favourite> Favourites();  // in the order added
  bool AddFavourite(const Favourite& favourite);
  bool RemoveFavourite(const Favourite& favourite);

  Settings ReadSettings();
  bool WriteSetting(const Settings& settings, Setting changed);

  // By VerdictKey.
  KeptVerdicts Verdicts();
  bool WriteVerdicts(const KeptVerdicts& verdicts);

  std::vector<Reminder> Reminders();  // by start
  // One reminder a channel and start: a second replaces the first.
  bool AddReminder(const Reminder& reminder);
  bool RemoveReminder(const Reminder& reminder);

  // The guide channels chosen by hand, by channel (known as a favourite
  // is); choosing none goes back to the guide's own matching.
  std::map<Favourite, GuideChoice> GuideChoices();
  bool ChooseGuide(const Favourite& channel, const std::optional<GuideChoice>& choice);

 private:
  bool Execute(const char* sql);
  bool InTransaction(const std::function<bool()>& change);

  std::mutex mutex_;
  std::string failure_;
  sqlite3* db_;
};
