/*
 * Stores programme guides in SQLite, one row per guide address with its channels and programmes,
 * and reads windows, searches and details back from it. An import holds the writing lock and an
 * open transaction from BeginImport until Commit or destruction. The parser's calls fill batches
 * that a Writer thread writes while the next batch fills. The first write deletes the guide's old
 * rows inside that same transaction, so the old guide stays until the commit. Reads use a second,
 * read-only connection when the database is a file, otherwise the writer's own.
 */
#include "app/store/GuideStore.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>

#include "app/store/Database.h"

namespace {

// Entry n takes a database from version n to n+1, so new steps may only be appended.
constexpr const char* kMigrations[] = {
    // 1: guides, their channels, and their programmes with all they say.
    "CREATE TABLE guides(id INTEGER PRIMARY KEY, address TEXT NOT NULL UNIQUE, fetched INTEGER NOT NULL,"
    "                    etag TEXT NOT NULL, last_modified TEXT NOT NULL);"
    "CREATE TABLE channels(id INTEGER PRIMARY KEY, guide INTEGER NOT NULL, xmltv_id TEXT NOT NULL,"
    "                      names TEXT NOT NULL);"
    "CREATE INDEX channels_of_guide ON channels(guide, xmltv_id);"
    "CREATE TABLE programmes(channel INTEGER NOT NULL, start INTEGER NOT NULL, stop INTEGER,"
    "                        start_offset INTEGER NOT NULL, stop_offset INTEGER NOT NULL, title TEXT NOT NULL,"
    "                        sub_title TEXT NOT NULL, description TEXT NOT NULL, categories TEXT NOT NULL,"
    "                        episode_xmltv_ns TEXT NOT NULL, episode_onscreen TEXT NOT NULL, icon TEXT NOT NULL,"
    "                        rating TEXT NOT NULL, new INTEGER NOT NULL, previously_shown INTEGER NOT NULL);"
    "CREATE INDEX programmes_of_channel ON programmes(channel, start);",
};
// Keeps the version the header declares equal to the number of steps.
static_assert(std::size(kMigrations) == GuideStore::kSchemaVersion);

// A channel list looks this far back for the programme on at its start:
// one that began longer ago is not shown.
constexpr GuideTime kLongestProgramme = 24 * 60 * 60;

// Names and categories are kept one a line.
void JoinLines(std::string& out, std::span<const std::string> texts) {
  // `out` is a reused batch string, so earlier contents must go.
  out.clear();
  for (const std::string& text : texts) {
    if (!out.empty()) out += '\n';
    const std::size_t from = out.size();
    out += text;
    // Only the newly appended text is scanned, so the separators stay; {"A\nB", "C"} gives "A
    // B\nC".
    std::replace(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), '\n', ' ');
  }
}

std::vector<std::string> Lines(std::string_view joined) {
  std::vector<std::string> lines;
  while (!joined.empty()) {
    // With no newline, find gives npos and min makes `end` the length.
    const std::size_t end = std::min(joined.find('\n'), joined.size());
    lines.emplace_back(joined.substr(0, end));
    // Inner empty lines survive but a trailing newline adds none: "a\n\nb" gives "a", "", "b",
    // while "a\n" gives only "a".
    joined.remove_prefix(std::min(end + 1, joined.size()));
  }
  return lines;
}

// Guides and playlists write one channel's id in different cases. Into
// `out`, reused: a lookup per programme costs no allocation.
const std::string& FoldedId(std::string& out, std::string_view id) {
  // ASCII letters only; other bytes, including UTF-8, stay as they are.
  out.assign(id);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::optional<std::int64_t> GuideRow(sqlite3* db, const std::string& address) {
  Statement row(db, "SELECT id FROM guides WHERE address=?");
  if (!row.Bind(1, address).Step()) return std::nullopt;
  return row.Number(0);
}

}  // namespace

std::filesystem::path GuideStore::PathBeside(std::filesystem::path stateFile) {
  // "x/viewer.state" becomes "x/viewer.guides.db".
  return stateFile.replace_extension(".guides.db");
}

// Each connection is only used under its lock (writing_, reading_), so
// SQLite's own lock on every call is left out: an import makes millions.
GuideStore::GuideStore(const std::filesystem::path& file)
    : writer_(OpenDatabase(file, kMigrations, failure_, Locking::kOwner)) {
  // Reads share the writer connection until a separate reader opens below.
  reader_ = writer_;
  // An import's pages stay in memory until it is committed, rather than
  // spill and be written again.
  Execute(writer_, "PRAGMA cache_size=-32768");
  if (!failure_.empty() || file.empty()) return;
  sqlite3* reader = nullptr;
  // Reads come a channel at a time, thousands at a start: pages mapped
  // rather than read.
  if (sqlite3_open_v2(file.c_str(), &reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(reader, 2000);
    // Maps up to 1 GiB of the file.
    Execute(reader, "PRAGMA mmap_size=1073741824");
    reader_ = reader;
  } else {
    // A failed open may still give a handle, which is closed; reads stay on the writer.
    sqlite3_close(reader);
  }
}

GuideStore::~GuideStore() {
  // The reader may be the writer itself, which must be closed only once.
  if (reader_ != writer_) sqlite3_close(reader_);
  sqlite3_close(writer_);
}

std::optional<GuideStore::Fetched> GuideStore::LastFetch(const std::string& address) {
  std::lock_guard lock(ReadingLock());
  Statement row(reader_, "SELECT fetched, etag, last_modified FROM guides WHERE address=?");
  if (!row.Bind(1, address).Step()) return std::nullopt;
  return Fetched{row.Number(0), row.Text(1), row.Text(2)};
}

bool GuideStore::NoteUnchanged(const std::string& address, GuideTime at) {
  std::lock_guard lock(writing_);
  // One changed row means the guide exists; an address never imported gives false.
  return Statement(writer_, "UPDATE guides SET fetched=? WHERE address=?").Bind(1, at).Bind(2, address).Run() &&
         sqlite3_changes(writer_) == 1;
}

// ---- importing ----

namespace {

// Programmes handed to the writing thread at a time, and batches under way.
constexpr std::size_t kBatchProgrammes = 1024;
// Batches in existence, including the one being filled, stay within this cap: Hand blocks until
// one comes back.
constexpr std::size_t kBatchesUnderWay = 4;

}  // namespace

// Rows on their way to the database. A batch is used again once written,
// its strings keeping their room.
struct GuideStore::Import::Rows {
  // `row` is assigned on the import's side, so programmes can name their channel before it is
  // written.
  struct Channel {
    std::int64_t row;
    bool known;  // given before: its names join those it has
    std::string id, names;
  };
  // When `open` is set, `stop` is ignored and NULL is stored.
  struct Programme {
    std::int64_t channel, start, stop;
    bool open;  // no stop
    int startOffset, stopOffset;
    std::string title, subTitle, description, categories, episodeXmltvNs, episodeOnScreen, icon, rating;
    bool isNew, previouslyShown;
  };
  // Hands out the slot at `count`, growing the vector only when every slot is in use, so a reused
  // batch keeps its strings' capacity.
  template <typename Row>
  static Row& Next(std::vector<Row>& rows, std::size_t& count) {
    if (count == rows.size()) rows.emplace_back();
    return rows[count++];
  }
  std::vector<Channel> channels;
  std::vector<Programme> programmes;
  // Only the first count entries of each vector belong to this batch; later ones are leftovers.
  std::size_t channelCount = 0, programmeCount = 0;
};

class GuideStore::Import::Writer {
 public:
  // `thread_` is declared last, so every member, statements included, exists before Run starts.
  Writer(sqlite3* db, std::int64_t guide)
      : db_(db),
        guide_(guide),
        channel_(db, "INSERT INTO channels(id, guide, xmltv_id, names) VALUES(?, ?, ?, ?)"),
        names_(db, "UPDATE channels SET names = CASE WHEN names = '' THEN ?1 ELSE names || char(10) || ?1 END WHERE id=?2"),
        programme_(db, "INSERT INTO programmes VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        thread_([this] { Run(); }) {}
  ~Writer() {
    // Marking the writer failed makes Run skip any queued batches and makes Finish skip ClearKept,
    // for an import abandoned before Commit.
    failed_ = true;
    Finish();
  }

  bool failed() const { return failed_; }

  // Hands a batch to be written; answers an empty one to fill next.
  std::unique_ptr<Rows> Hand(std::unique_ptr<Rows> full) {
    std::unique_lock lock(mutex_);
    full_.push_back(std::move(full));
    changed_.notify_all();
    // Blocks the filler while the writer is behind and all kBatchesUnderWay batches are out.
    changed_.wait(lock, [this] { return !empty_.empty() || made_ < kBatchesUnderWay; });
    if (empty_.empty()) {
      ++made_;
      return std::make_unique<Rows>();
    }
    // Run has already zeroed its counts.
    std::unique_ptr<Rows> rows = std::move(empty_.back());
    empty_.pop_back();
    return rows;
  }

  // Waits for all handed on to be written; false when some could not be.
  bool Finish() {
    {
      std::lock_guard lock(mutex_);
      // Run returns once the queue is drained after this.
      ending_ = true;
      changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    // This runs after the join, so the connection is never used by two threads at once. It also
    // clears the old guide when no batch was written.
    return !failed_ && ClearKept();
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return !full_.empty() || ending_; });
      // Returns only when ending with nothing queued, so every handed batch is taken.
      if (full_.empty()) return;
      std::unique_ptr<Rows> rows = std::move(full_.front());
      full_.pop_front();
      // Unlocked while writing, so the filler can hand over and take batches meanwhile.
      lock.unlock();
      // After a failure, batches are still emptied and returned, so Hand never waits forever.
      if (!failed_ && !Write(*rows)) failed_ = true;
      rows->channelCount = rows->programmeCount = 0;
      lock.lock();
      empty_.push_back(std::move(rows));
      changed_.notify_all();
    }
  }

  // What was kept of the guide goes once the new one comes; the
  // transaction keeps it until the new one is committed.
  bool ClearKept() {
    // Runs once per import; `cleared_` is touched only on the writer thread, then read after the
    // join.
    if (cleared_) return true;
    cleared_ = true;
    return Statement(db_, "DELETE FROM programmes WHERE channel IN (SELECT id FROM channels WHERE guide=?)")
               .Bind(1, guide_)
               .Run() &&
           Statement(db_, "DELETE FROM channels WHERE guide=?").Bind(1, guide_).Run();
  }

  bool Write(const Rows& rows) {
    if (!ClearKept()) return false;
    for (std::size_t i = 0; i < rows.channelCount; ++i) {
      const Rows::Channel& c = rows.channels[i];
      // A known channel gets its new names appended after a newline, or set outright if it had
      // none. A new one is inserted with its assigned id.
      const bool written = c.known ? names_.Reset().BindUntilStep(1, c.names).Bind(2, c.row).Run()
                                   : channel_.Reset()
                                         .Bind(1, c.row)
                                         .Bind(2, guide_)
                                         .BindUntilStep(3, c.id)
                                         .BindUntilStep(4, c.names)
                                         .Run();
      if (!written) return false;
    }
    for (std::size_t i = 0; i < rows.programmeCount; ++i) {
      const Rows::Programme& p = rows.programmes[i];
      Statement& insert = programme_.Reset();
      // Placeholders follow the table's column order, so stop is 3, between start and the offsets.
      insert.Bind(1, p.channel).Bind(2, p.start).Bind(4, std::int64_t{p.startOffset}).Bind(5, std::int64_t{p.stopOffset});
      // A NULL stop is filled or removed in Commit.
      if (p.open)
        insert.BindNull(3);
      else
        insert.Bind(3, p.stop);
      insert.BindUntilStep(6, p.title)
          .BindUntilStep(7, p.subTitle)
          .BindUntilStep(8, p.description)
          .BindUntilStep(9, p.categories)
          .BindUntilStep(10, p.episodeXmltvNs)
          .BindUntilStep(11, p.episodeOnScreen)
          .BindUntilStep(12, p.icon)
          .BindUntilStep(13, p.rating)
          .Bind(14, std::int64_t{p.isNew})
          .Bind(15, std::int64_t{p.previouslyShown});
      if (!insert.Run()) return false;
    }
    return true;
  }

  sqlite3* db_;
  const std::int64_t guide_;
  Statement channel_, names_, programme_;
  bool cleared_ = false;
  std::atomic<bool> failed_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Rows>> full_;
  std::vector<std::unique_ptr<Rows>> empty_;
  // Starts at 1 for the batch the Import makes itself.
  std::size_t made_ = 1;  // the batch being filled
  bool ending_ = false;
  std::thread thread_;
};

std::unique_ptr<GuideStore::Import> GuideStore::BeginImport(const std::string& address, GuideTime now, int catchupDays) {
  // The lock moves into the import and is released in Commit or with the import.
  std::unique_lock lock(writing_);
  if (!Execute(writer_, "BEGIN IMMEDIATE")) return nullptr;
  // An existing guide keeps its row, id and fetch record; a new one starts with fetched 0.
  Statement(writer_, "INSERT OR IGNORE INTO guides(address, fetched, etag, last_modified) VALUES(?, 0, '', '')")
      .Bind(1, address)
      .Run();
  const std::optional<std::int64_t> guide = GuideRow(writer_, address);
  // Channel ids are assigned here from the highest in the table plus one: with 40 rows the first
  // new channel is 41. The writer inserts these explicit ids.
  Statement lastChannel(writer_, "SELECT coalesce(max(id), 0) FROM channels");
  if (!guide || !lastChannel.Step()) {
    Execute(writer_, "ROLLBACK");
    return nullptr;
  }
  std::unique_ptr<Import> import(
      new Import(*this, *guide, lastChannel.Number(0) + 1, now - std::int64_t{catchupDays} * 24 * 60 * 60));
  import->lock_ = std::move(lock);
  return import;
}

// The Writer's thread starts here, inside the transaction BeginImport opened.
GuideStore::Import::Import(GuideStore& store, std::int64_t guide, std::int64_t firstChannelRow, GuideTime oldest)
    : db_(store.writer_),
      guide_(guide),
      oldest_(oldest),
      writer_(std::make_unique<Writer>(store.writer_, guide)),
      rows_(std::make_unique<Rows>()),
      nextChannelRow_(firstChannelRow) {}

GuideStore::Import::~Import() {
  // Destroying the writer first joins its thread, so the rollback cannot race a batch write.
  writer_.reset();
  if (open_) Execute(db_, "ROLLBACK");
}

void GuideStore::Import::HandOnIfFull() {
  // Channel rows count toward the batch too: 1000 programmes plus 24 channels hand it on.
  if (rows_->programmeCount + rows_->channelCount >= kBatchProgrammes) rows_ = writer_->Hand(std::move(rows_));
}

void GuideStore::Import::Channel(std::string_view id, std::span<const std::string> names) {
  std::string folded;
  // The key is the folded id, so "BBC.uk" and "bbc.UK" are one channel.
  const auto [found, added] = channels_.try_emplace(FoldedId(folded, id), KnownChannel{nextChannelRow_, 0});
  // A channel given twice: its names are all its names.
  if (!added && names.empty()) return;
  // Ids advance only for new channels, so a repeat reuses its row.
  if (added) ++nextChannelRow_;
  Rows::Channel& row = Rows::Next(rows_->channels, rows_->channelCount);
  row.row = found->second.row;
  row.known = !added;
  // The stored id keeps the case it was first given in.
  row.id = id;
  JoinLines(row.names, names);
  HandOnIfFull();
}

bool GuideStore::Import::WantsChannel(std::string_view id) {
  auto found = channels_.find(FoldedId(folded_, id));
  if (found == channels_.end()) {
    // Programmes of a channel the guide never described.
    Channel(id, {});
    found = channels_.find(folded_);
  }
  // Pointers to unordered_map elements survive rehashing, so later channels leave this valid.
  channel_ = &found->second;
  // False once a batch has failed, telling the parser to stop.
  return !writer_->failed();
}

bool GuideStore::Import::WantsProgramme(std::string_view, ZonedTime, std::optional<ZonedTime> stop) {
  // A programme with no stop is kept here; one ending exactly at `oldest` is not.
  return !stop || stop->time > oldest_;
}

bool GuideStore::Import::Programme(const GuideProgrammeEntry& p) {
  // Also refuses once a channel holds kMaxProgrammesPerChannel programmes.
  if (writer_->failed() || channel_->programmes == kMaxProgrammesPerChannel) return false;
  ++channel_->programmes;
  ++programmes_;
  // Commit fills stops only when some programme had none.
  openEnded_ = openEnded_ || !p.stop;
  Rows::Programme& row = Rows::Next(rows_->programmes, rows_->programmeCount);
  row.channel = channel_->row;
  row.start = p.start.time;
  row.startOffset = p.start.offsetMinutes;
  row.open = !p.stop;
  row.stop = p.stop ? p.stop->time : 0;
  row.stopOffset = p.stop ? p.stop->offsetMinutes : 0;
  row.title = p.title;
  row.subTitle = p.subTitle;
  row.description = p.description;
  JoinLines(row.categories, p.categories);
  row.episodeXmltvNs = p.episodeXmltvNs;
  row.episodeOnScreen = p.episodeOnScreen;
  row.icon = p.icon;
  row.rating = p.rating;
  row.isNew = p.isNew;
  row.previouslyShown = p.previouslyShown;
  HandOnIfFull();
  return true;
}

bool GuideStore::Import::Commit(const Fetched& fetched) {
  // The batch Hand answers is dropped; no rows follow.
  writer_->Hand(std::move(rows_));
  const bool rowsWritten = writer_->Finish();
  // Finalises the writer's statements before the closing statements below run.
  writer_.reset();
  // From here this function commits or rolls back itself, so the destructor must not.
  open_ = false;
  // A programme with no stop ends where the next of its channel starts;
  // the last has no known end and goes.
  const bool written =
      rowsWritten &&
      (!openEnded_ ||
       (Statement(db_,
                  "UPDATE programmes SET (stop, stop_offset) = (SELECT n.start, n.start_offset FROM programmes n"
                  " WHERE n.channel = programmes.channel AND n.start > programmes.start ORDER BY n.start LIMIT 1)"
                  " WHERE stop IS NULL AND channel IN (SELECT id FROM channels WHERE guide=?)")
            .Bind(1, guide_)
            .Run() &&
        Statement(db_,
                  "DELETE FROM programmes WHERE (stop IS NULL OR stop <= ?)"
                  " AND channel IN (SELECT id FROM channels WHERE guide=?)")
            .Bind(1, oldest_)
            .Bind(2, guide_)
            .Run())) &&
      Statement(db_, "UPDATE guides SET fetched=?, etag=?, last_modified=? WHERE id=?")
          .Bind(1, fetched.at)
          .Bind(2, fetched.etag)
          .Bind(3, fetched.lastModified)
          .Bind(4, guide_)
          .Run() &&
      Execute(db_, "COMMIT");
  // Any failed step undoes everything since BEGIN IMMEDIATE, old guide included. Stops at or
  // before `oldest` go with the unfillable last ones.
  if (!written) Execute(db_, "ROLLBACK");
  // Lets the next import, NoteUnchanged or DropEndedBefore take the connection.
  lock_.unlock();
  return written;
}

// ---- reading back ----

std::optional<Guide> GuideStore::Window(const std::string& address, const GuideRequest& request) {
  std::lock_guard lock(ReadingLock());
  // One snapshot for both reads, whatever an import commits meanwhile.
  if (!Execute(reader_, "BEGIN")) return std::nullopt;
  // Ends the read transaction on every return, the early one below included.
  struct Ended {
    sqlite3* db;
    ~Ended() { Execute(db, "COMMIT"); }
  } ended{reader_};
  const std::optional<std::int64_t> guide = GuideRow(reader_, address);
  if (!guide) return std::nullopt;
  GuideWindow window(request);
  std::vector<std::pair<std::int64_t, std::string>> channels;
  Statement rows(reader_, "SELECT id, xmltv_id, names FROM channels WHERE guide=?");
  rows.Bind(1, *guide);
  while (rows.Step()) {
    // Every channel is given to the window before any programme is asked for.
    channels.emplace_back(rows.Number(0), rows.Text(1));
    window.Channel(channels.back().second, Lines(rows.TextView(2)));
  }
  // From the last to start by the window's start (the one on then),
  // found by the index alone.
  Statement programmes(reader_,
                       "SELECT start, stop, start_offset, stop_offset, title FROM programmes"
                       " WHERE channel=?1 AND start < ?3 AND start >= coalesce((SELECT max(start) FROM programmes"
                       " WHERE channel=?1 AND start <= ?2 AND start >= ?2 - ?4), ?2) ORDER BY start");
  for (const auto& [row, id] : channels) {
    if (!window.WantsChannel(id)) continue;
    // Starts 500, 900, 2000 and 5000 with from 1000 and 3600 seconds give 900 (the latest start
    // within a day before 1000) and 2000. With no such start, only starts from 1000 on count.
    programmes.Reset()
        .Bind(1, row)
        .Bind(2, request.from)
        .Bind(3, request.from + request.seconds)
        .Bind(4, kLongestProgramme);
    while (programmes.Step()) {
      GuideProgrammeEntry entry;
      entry.channel = id;
      entry.start = {programmes.Number(0), static_cast<int>(programmes.Number(2))};
      // Stops are never NULL here: Commit fills or deletes the open ones.
      entry.stop = ZonedTime{programmes.Number(1), static_cast<int>(programmes.Number(3))};
      // The view is used before the next Step, while it is still valid.
      entry.title = programmes.TextView(4);
      if (window.WantsProgramme(id, entry.start, entry.stop)) window.Programme(entry);
    }
  }
  return window.Finish(GuideReadEnd{});
}

std::vector<GuideStore::ChannelNames> GuideStore::Channels(const std::string& address) {
  std::lock_guard lock(ReadingLock());
  std::vector<ChannelNames> channels;
  Statement rows(reader_,
                 "SELECT xmltv_id, names FROM guides g JOIN channels c ON c.guide = g.id WHERE g.address=? ORDER BY c.id");
  rows.Bind(1, address);
  while (rows.Step()) channels.push_back({rows.Text(0), Lines(rows.TextView(1))});
  return channels;
}

namespace {

// `text` for LIKE, its wildcards taken as they are.
std::string LikePattern(std::string_view text) {
  std::string pattern = "%";
  for (char c : text) {
    // Backslash escapes match the query's ESCAPE; "50%" becomes "%50\%%".
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

// Reads the details of a programme from a row that starts at `column`
// with start, start offset, stop, stop offset, then the texts and marks.
GuideStore::ProgrammeDetails DetailsAt(const Statement& rows, int column) {
  GuideStore::ProgrammeDetails p;
  // Column offsets follow kDetailColumns, which every caller selects starting at `column`.
  p.start = {rows.Number(column), static_cast<int>(rows.Number(column + 1))};
  p.stop = {rows.Number(column + 2), static_cast<int>(rows.Number(column + 3))};
  p.title = rows.Text(column + 4);
  p.subTitle = rows.Text(column + 5);
  p.description = rows.Text(column + 6);
  p.categories = Lines(rows.TextView(column + 7));
  p.episodeXmltvNs = rows.Text(column + 8);
  p.episodeOnScreen = rows.Text(column + 9);
  p.icon = rows.Text(column + 10);
  p.rating = rows.Text(column + 11);
  p.isNew = rows.Number(column + 12) != 0;
  p.previouslyShown = rows.Number(column + 13) != 0;
  return p;
}

constexpr char kDetailColumns[] =
    "p.start, p.start_offset, p.stop, p.stop_offset, title, sub_title, description, categories, episode_xmltv_ns,"
    " episode_onscreen, icon, rating, new, previously_shown";

}  // namespace

std::vector<GuideStore::Found> GuideStore::FindProgrammes(const std::vector<std::string>& addresses,
                                                          std::string_view text, GuideTime from, GuideTime to,
                                                          bool inDescriptions, std::size_t limit) {
  std::lock_guard lock(ReadingLock());
  std::vector<Found> found;
  // ?4 is reused for descriptions; the bare ? after it becomes ?5, one above the largest number so
  // far.
  const std::string sql = std::string("SELECT c.xmltv_id, ") + kDetailColumns +
                          " FROM channels c JOIN programmes p ON p.channel = c.id"
                          " WHERE c.guide = (SELECT id FROM guides WHERE address=?) AND p.stop > ? AND p.start < ?"
                          " AND (p.title LIKE ?4 ESCAPE '\\'" +
                          (inDescriptions ? " OR p.description LIKE ?4 ESCAPE '\\'" : "") + ")"
                          " ORDER BY p.start LIMIT ?";
  Statement rows(reader_, sql.c_str());
  for (const std::string& address : addresses) {
    // The limit applies per guide, then again on the merged rows.
    rows.Reset().Bind(1, address).Bind(2, from).Bind(3, to).Bind(4, LikePattern(text)).Bind(5, static_cast<std::int64_t>(limit));
    while (rows.Step()) found.push_back({address, rows.Text(0), DetailsAt(rows, 1)});
  }
  // A stable sort keeps address order among equal starts: two guides of 50 rows each are sorted,
  // then the first 50 kept.
  std::stable_sort(found.begin(), found.end(),
                   [](const Found& a, const Found& b) { return a.programme.start.time < b.programme.start.time; });
  if (found.size() > limit) found.resize(limit);
  return found;
}

std::vector<GuideStore::ProgrammeDetails> GuideStore::Programmes(const std::string& address, std::string_view channelId,
                                                                 GuideTime from, GuideTime to) {
  std::lock_guard lock(ReadingLock());
  std::vector<ProgrammeDetails> found;
  const std::string sql = std::string("SELECT ") + kDetailColumns +
                          " FROM guides g JOIN channels c ON c.guide = g.id JOIN programmes p ON p.channel = c.id"
                          " WHERE g.address=? AND c.xmltv_id=? AND p.start >= ? AND p.start < ? AND p.stop > ?"
                          " ORDER BY p.start";
  Statement rows(reader_, sql.c_str());
  // Reaching a day back by start lets the index find the programme already on at `from`; `stop >
  // from` drops the ones already ended.
  rows.Bind(1, address).Bind(2, channelId).Bind(3, from - kLongestProgramme).Bind(4, to).Bind(5, from);
  while (rows.Step()) found.push_back(DetailsAt(rows, 0));
  return found;
}

bool GuideStore::DropEndedBefore(GuideTime oldest) {
  std::lock_guard lock(writing_);
  // NULL stops never match, but Commit leaves none.
  return Statement(writer_, "DELETE FROM programmes WHERE stop <= ?").Bind(1, oldest).Run();
}
