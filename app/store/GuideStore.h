// Programme guides kept between runs: every channel and programme of each
// guide read, from `catchup-days` back to as far ahead as the guide goes,
// with all a programme's details, in an SQLite database of their own
// beside the viewer's state ($XDG_DATA_HOME/znv/znv.guides.db). Apart, so that
// a guide's import of a minute never holds up a setting's write, and a
// lost guide file costs only a fetch.
//
// A guide is imported as it is read, in one transaction: until the read
// ends whole and the import is committed, the guide kept before is the
// one shown, and an import abandoned (a broken download, a crash) leaves
// it as it was. Programmes are read back while an import runs (WAL: the
// reader sees the last guide committed).
//
// Safe on any thread; reading and importing each take their own
// connection and lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "app/readers/Guide.h"

struct sqlite3;

// How many days back programmes are kept unless a playlist says.
inline constexpr int kDefaultCatchupDays = 7;

class GuideStore {
 public:
  static constexpr int kSchemaVersion = 1;
  // Programmes of one channel an import takes at most: three weeks of
  // five-minute ones. Past it the import stops as too large.
  static constexpr std::size_t kMaxProgrammesPerChannel = 21 * 24 * 12;

  // The guides' database beside a state database: znv.db's is znv.guides.db.
  static std::filesystem::path PathBeside(std::filesystem::path stateFile);

  // Opens (making it when missing) the database at `file`; an empty path
  // keeps the guides in memory for this run.
  explicit GuideStore(const std::filesystem::path& file = {});
  ~GuideStore();
  GuideStore(const GuideStore&) = delete;
  GuideStore& operator=(const GuideStore&) = delete;

  // Why the database could not be opened, in the user's words; empty
  // when it was.
  const std::string& failure() const { return failure_; }

  // What was last fetched of a guide: when (0 when its import is not
  // current: it broke off, or never came), and the answer's validators
  // for asking again conditionally.
  struct Fetched {
    GuideTime at = 0;
    std::string etag, lastModified;
  };
  // Nothing when no import of the guide was ever kept.
  std::optional<Fetched> LastFetch(const std::string& address);
  // The server said the copy kept is current: it counts as fetched `at`.
  bool NoteUnchanged(const std::string& address, GuideTime at);

  // An import under way: a sink for the guide's read. Nothing is seen of
  // it until Commit; dropped without, it is rolled back.
  class Import final : public GuideSink {
   public:
    ~Import() override;
    Import(const Import&) = delete;
    Import& operator=(const Import&) = delete;

    void Channel(std::string_view id, std::span<const std::string> names) override;
    bool WantsChannel(std::string_view channel) override;
    bool WantsProgramme(std::string_view channel, ZonedTime start, std::optional<ZonedTime> stop) override;
    bool Programme(const GuideProgrammeEntry& programme) override;

    // Ends the programmes that have no stop where the channel's next
    // starts, drops those that end before the window, and keeps the
    // guide in place of the one before; `fetched` as LastFetch will say.
    // False, nothing changed, when it could not be written.
    bool Commit(const Fetched& fetched);
    std::size_t programmes() const { return programmes_; }

   private:
    friend class GuideStore;
    struct Rows;
    class Writer;
    struct KnownChannel {
      std::int64_t row;
      std::size_t programmes;
    };
    Import(GuideStore& store, std::int64_t guide, std::int64_t firstChannelRow, GuideTime oldest);
    void HandOnIfFull();

    std::unique_lock<std::mutex> lock_;
    sqlite3* db_;
    const std::int64_t guide_;
    const GuideTime oldest_;
    bool open_ = true;
    // The rows go to a thread of the import's own, which writes them while
    // the guide is read on.
    std::unique_ptr<Writer> writer_;
    std::unique_ptr<Rows> rows_;  // being filled
    absl::flat_hash_map<std::string, KnownChannel> channels_;  // by folded id
    std::int64_t nextChannelRow_;
    KnownChannel* channel_ = nullptr;  // of the programme asked about
    std::size_t programmes_ = 0;
    bool openEnded_ = false;  // some programme has no stop
    std::string folded_;      // the id asked about, folded
  };
  // Begins importing the guide at `address`, keeping programmes that end
  // after `now` less `catchupDays`; waits for another import to end.
  // Nothing when the database cannot be written.
  std::unique_ptr<Import> BeginImport(const std::string& address, GuideTime now, int catchupDays);

  // The guide kept for `address` as a channel list shows it (see
  // GuideWindow); nothing when none is kept.
  std::optional<Guide> Window(const std::string& address, const GuideRequest& request);

  // A guide channel, as a user picks one.
  struct ChannelNames {
    std::string id;
    std::vector<std::string> names;
  };
  // The channels of the guide kept for `address`, in its order.
  std::vector<ChannelNames> Channels(const std::string& address);

  // Everything kept of one programme, for details.
  struct ProgrammeDetails {
    std::string title, subTitle, description;
    std::vector<std::string> categories;
    std::string episodeXmltvNs, episodeOnScreen, icon, rating;
    bool isNew = false, previouslyShown = false;
    ZonedTime start, stop;
  };
  // The programmes of the guide channel `channelId` overlapping [from, to), by start.
  std::vector<ProgrammeDetails> Programmes(const std::string& address, std::string_view channelId, GuideTime from,
                                           GuideTime to);

  // The programmes of the guides at `addresses` overlapping [from, to)
  // whose title (or, with `inDescriptions`, description) holds `text`, in
  // any case of ASCII letters; by start, at most `limit`.
  struct Found {
    std::string address, channelId;
    ProgrammeDetails programme;
  };
  std::vector<Found> FindProgrammes(const std::vector<std::string>& addresses, std::string_view text, GuideTime from,
                                    GuideTime to, bool inDescriptions, std::size_t limit);

  // Drops the programmes that ended before `oldest`, of every guide.
  bool DropEndedBefore(GuideTime oldest);

 private:
  std::mutex& ReadingLock() { return reader_ == writer_ ? writing_ : reading_; }

  std::string failure_;
  std::mutex writing_, reading_;
  sqlite3* writer_;
  sqlite3* reader_;  // the writer's connection when in memory
};
