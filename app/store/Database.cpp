/*
 * Gives the viewer's SQLite databases their shared plumbing: plain execution, transactions,
 * opening and schema migration. OpenDatabase first opens the file, sets WAL and a busy timeout,
 * then calls Migrate. Migrate runs each numbered step through InTransaction together with the
 * user_version bump that records it. When the file cannot be used, a database in memory is opened
 * and migrated instead, so callers always get a connection.
 */
#include "app/store/Database.h"

#include <system_error>

bool Execute(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool InTransaction(sqlite3* db, const std::function<bool()>& change) {
  // IMMEDIATE takes the write lock at once, so a busy database fails here rather than partway
  // through `change`.
  if (!Execute(db, "BEGIN IMMEDIATE")) return false;
  if (change() && Execute(db, "COMMIT")) return true;
  Execute(db, "ROLLBACK");
  return false;
}

int UserVersion(sqlite3* db) {
  Statement version(db, "PRAGMA user_version");
  return version.Step() ? static_cast<int>(version.Number(0)) : -1;
}

bool Migrate(sqlite3* db, std::span<const char* const> steps) {
  const int version = UserVersion(db);
  const auto latest = static_cast<int>(steps.size());
  // A version above the step count belongs to a later build, whose schema these steps cannot
  // describe.
  if (version < 0 || version > latest) return false;
  for (int step = version; step < latest; ++step) {
    // With two steps and a database at version 0, step 0 runs and records version 1, then step 1
    // records 2; a failed step leaves the last recorded version.
    const std::string record = "PRAGMA user_version=" + std::to_string(step + 1);
    if (!InTransaction(db, [&] { return Execute(db, steps[static_cast<std::size_t>(step)]) && Execute(db, record.c_str()); }))
      return false;
  }
  return true;
}

namespace {

sqlite3* Open(const std::string& name, Locking locking) {
  sqlite3* db = nullptr;
  // NOMUTEX drops SQLite's per-call lock, so its owner must serialise every use.
  const int mutex = locking == Locking::kSqlite ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | mutex, nullptr) == SQLITE_OK)
    return db;
  sqlite3_close(db);
  return nullptr;
}

}  // namespace

sqlite3* OpenDatabase(const std::filesystem::path& file, std::span<const char* const> steps, std::string& failure,
                      Locking locking) {
  if (!file.empty()) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    sqlite3* db = Open(file.string(), locking);
    // A second viewer waits a little for the first's write, not forever.
    if (db) sqlite3_busy_timeout(db, 2000);
    if (db && Execute(db, "PRAGMA journal_mode=WAL") && Execute(db, "PRAGMA synchronous=NORMAL") && Migrate(db, steps))
      return db;
    // The message is taken before the close, which would free the connection and its message.
    const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    failure = "无法打开数据库 " + file.string() + "（" + why + "），本次的更改不会保存";
  }
  // Migrate's result is not checked, so the fallback is returned even if a step fails.
  sqlite3* db = Open(":memory:", locking);
  Migrate(db, steps);
  return db;
}
