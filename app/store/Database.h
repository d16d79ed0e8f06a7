// What both of the viewer's SQLite databases need: statements that
// finalise themselves, transactions, and a schema brought up to date by
// numbered steps as a database opens.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <sqlite3.h>

// A prepared statement, finalised when it goes.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, std::string_view text) {
    sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int index, std::int64_t number) {
    sqlite3_bind_int64(statement_, index, number);
    return *this;
  }
  // The text is not copied: it must stay until the statement is stepped.
  Statement& BindUntilStep(int index, std::string_view text) {
    sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    return *this;
  }
  Statement& BindNull(int index) {
    sqlite3_bind_null(statement_, index);
    return *this;
  }
  // Ready to run again with new values.
  Statement& Reset() {
    sqlite3_reset(statement_);
    return *this;
  }
  // True while a row comes.
  bool Step() { return statement_ && sqlite3_step(statement_) == SQLITE_ROW; }
  // True when a statement that returns no rows ran.
  bool Run() { return statement_ && sqlite3_step(statement_) == SQLITE_DONE; }
  std::string Text(int column) const { return std::string(TextView(column)); }
  // Valid until the next step.
  std::string_view TextView(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                : std::string_view();
  }
  std::int64_t Number(int column) const { return sqlite3_column_int64(statement_, column); }
  bool IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

bool Execute(sqlite3* db, const char* sql);
// Runs `change` in a transaction: committed when it answers true, else
// rolled back.
bool InTransaction(sqlite3* db, const std::function<bool()>& change);
// The schema's version; -1 when it cannot be read.
int UserVersion(sqlite3* db);
// Takes the schema one version further a step at a time: a database at
// version n runs the steps from n on, each in the transaction that
// records it. False for a later version's database, which this build
// cannot know, and when a step fails.
bool Migrate(sqlite3* db, std::span<const char* const> steps);

// Who keeps two threads from using a connection at once: SQLite itself,
// or its owner (whose every use is under a lock of its own).
enum class Locking { kSqlite, kOwner };

// Opens (making it, and its folder, when missing) the database at
// `file`, in WAL mode, and migrates it; else says why in `failure`, in
// the user's words, and opens one in memory for this run instead.
sqlite3* OpenDatabase(const std::filesystem::path& file, std::span<const char* const> steps, std::string& failure,
                      Locking locking = Locking::kSqlite);
