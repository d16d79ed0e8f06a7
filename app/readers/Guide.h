// Programme guides in the XMLTV form: a <tv> element holding <channel id>
// elements, each with its <display-name>s, and <programme start stop
// channel> elements, each with its <title>s.
//
// Guides run to hundreds of megabytes and cover days, so a guide is read
// as a stream (libxml2's reader: no document is ever built whole) and only
// what a channel list shows is kept: the programmes of the channels asked
// for that overlap the 24 hours from a given time, titles in one block.
//
// Reading never fails as a whole:
// - Bytes that start with gzip's magic number are inflated first.
// - An entry that cannot be read is passed over and counted: a channel
//   with no id, a programme with no channel; a programme of a wanted
//   channel whose start or stop is not an XMLTV time, whose stop is not
//   after its start, or with no title.
// - A document that breaks off, or stops being XML, ends the read; what
//   came before is kept, but for the last few hundred bytes of it, which
//   the reader parses ahead and drops with the error.
// - A programme with no stop ends where the next of its channel starts;
//   the last one with none is left out, its end being unknown.
//
// Matching: a playlist channel takes the guide channel whose id is its
// tvg-id, else one with a display-name that is its tvg-name, else one with
// a display-name that is its name. Ids are compared without regard to
// ASCII letter case, as guides and playlists from different hands write
// "CCTV1" and "cctv1" for one channel; names in any case of any script,
// and without a trailing quality mark (HD, FHD, UHD, 4K, SD): "Первый
// канал HD" is "ПЕРВЫЙ КАНАЛ". A "+1" channel is another channel.
// A channel is known by its names once its <channel> element has been
// read, as XMLTV puts channels before programmes.
//
// A guide is read on any thread; once read it is only looked at, so it may
// be handed to another thread and read from many.
#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Seconds since 1970-01-01 00:00 UTC.
using GuideTime = std::int64_t;

// How far ahead of its start time a read keeps programmes.
inline constexpr GuideTime kGuideWindowSeconds = 24 * 60 * 60;

// What a read takes at most; past either cap it stops with what it has
// (GuideEnd::kTooLarge), so that a small gzip file of gigabytes of
// programmes costs neither the memory nor the time:
// - the document's bytes, inflated when it is compressed;
inline constexpr std::uint64_t kGuideMaxBytes = 2ull << 30;
// - the programmes kept of one channel: two weeks of five-minute ones.
inline constexpr std::size_t kGuideMaxProgrammesPerChannel = 14 * 24 * 12;
// Titles and names longer than this are cut (at a character's start).
inline constexpr std::size_t kGuideMaxTextBytes = 1024;

// A moment with the UTC offset it was written in, so that it is written
// back as its source wrote it.
struct ZonedTime {
  GuideTime time = 0;
  int offsetMinutes = 0;  // east of UTC
  bool operator==(const ZonedTime&) const = default;
};

// An XMLTV time: "YYYYMMDDhhmmss +hhmm". Parts of the clock may be left
// out from the right (down to "YYYYMMDD"); the offset may be left out
// (UTC), written "+hh:mm", or be "Z", "UTC" or "GMT". Nothing for anything
// else, or for a date or time that does not exist.
std::optional<ZonedTime> ParseXmltvTime(std::string_view text);
// ISO 8601 with an offset: "2026-12-13T20:30:00+08:00", or "Z" for UTC;
// the seconds may be left out, a fraction of a second is dropped. Nothing
// without an offset (the moment would be unknown) or for anything else.
std::optional<ZonedTime> ParseIsoTime(std::string_view text);
// "2026-12-13T20:30:00+08:00".
std::string IsoTimeText(ZonedTime time);

// What a read keeps: the programmes, overlapping [from, from + seconds),
// of the guide channels that some wanted channel would match.
struct GuideRequest {
  GuideTime from = 0;
  GuideTime seconds = kGuideWindowSeconds;  // how long a window from `from`
  std::uint64_t maxBytes = kGuideMaxBytes;
  std::vector<std::string> ids;    // tvg-ids
  std::vector<std::string> names;  // names and tvg-names
  // Of a programme's titles in several languages (<title lang="…">), the
  // one in this language ("zh"), else one of no language given, else the
  // first; empty: the first.
  std::string language;

  // Asks for the guide channel of a playlist channel; empty values are
  // passed over.
  void Want(std::string_view tvgId, std::string_view tvgName, std::string_view name);
};

struct GuideProgramme {
  std::string_view title;  // UTF-8, trimmed; kept by its guide
  ZonedTime start, stop;
};

// The programme as a channel shifted by `minutes` (a playlist's tvg-shift)
// shows it: that much later, in the same offsets.
GuideProgramme ShiftedBy(GuideProgramme programme, std::int32_t minutes);

// How a read ended.
enum class GuideEnd {
  kWhole,        // at the end of the document
  kBroken,       // the document stopped being XML at `errorLine`; what came before is kept (see above)
  kNotGuide,     // the bytes are not an XML <tv> document: nothing was read
  kInputFailed,  // the bytes could not be had on, or gzip data was corrupt; what came before is kept likewise
  kTooLarge,     // the read stopped at a cap (see above); what came before is kept likewise
};

class Guide {
 public:
  using Channel = std::uint32_t;

  // The guide channel of a playlist channel (see the matching rules
  // above); nothing when the guide has none for it.
  std::optional<Channel> FindChannel(std::string_view tvgId, std::string_view tvgName, std::string_view name) const;
  // The programme on `channel` at `time`: of those that have started and
  // not ended, the one that started last.
  std::optional<GuideProgramme> ProgrammeAt(Channel channel, GuideTime time) const;
  // The first programme on `channel` to start after `time`: with
  // ProgrammeAt, "now and next".
  std::optional<GuideProgramme> ProgrammeAfter(Channel channel, GuideTime time) const;
  // The first moment after `time` at which any programme kept starts or
  // ends: when a list showing what is on must look again. Nothing when no
  // programme kept changes after it.
  std::optional<GuideTime> NextChange(GuideTime time) const;

  bool HasProgrammes(Channel channel) const { return channel < channels_.size() && channels_[channel].count > 0; }
  // The guide channel's id, as the guide first wrote it.
  std::string_view IdOf(Channel channel) const { return channel < ids_.size() ? std::string_view(ids_[channel]) : ""; }
  std::size_t channelCount() const { return channels_.size(); }
  std::size_t programmeCount() const { return programmes_.size(); }
  // Entries passed over as unreadable.
  std::size_t skippedEntries() const { return skipped_; }
  // The document's bytes read (inflated), and the memory the guide keeps.
  std::uint64_t bytesRead() const { return bytesRead_; }
  std::size_t keptBytes() const;
  GuideEnd end() const { return end_; }
  // The line of the document where it broke, for kBroken; 0 when unknown.
  int errorLine() const { return errorLine_; }

 private:
  friend class GuideWindow;

  // Times as seconds, offsets as minutes, the title as a stretch of
  // titles_: 32 bytes a programme.
  struct Programme {
    std::int64_t start, stop;
    std::uint32_t title, titleSize;
    Channel channel;
    std::int16_t startOffset, stopOffset;
  };
  struct ChannelProgrammes {
    std::uint32_t first = 0, count = 0;  // in programmes_, sorted by start
  };

  std::span<const Programme> ProgrammesOf(Channel channel) const;
  GuideProgramme Shown(const Programme& programme) const;

  std::vector<ChannelProgrammes> channels_;
  std::vector<std::string> ids_;  // by channel
  absl::flat_hash_map<std::string, Channel> byId_, byName_;  // folded
  std::vector<Programme> programmes_;
  std::string titles_;
  std::size_t skipped_ = 0;
  std::uint64_t bytesRead_ = 0;
  GuideEnd end_ = GuideEnd::kWhole;
  int errorLine_ = 0;
};

// Puts up to `buffer.size()` bytes of a guide into `buffer` and answers
// how many: 0 at the end, -1 when no more can be had.
using GuideInput = std::function<long(std::span<char> buffer)>;

// ---- every entry, for keeping ----

// Everything a guide says of one programme. Texts are trimmed UTF-8, cut
// at kGuideMaxTextBytes, and, where the guide gives one in several
// languages, in the language asked for (as titles are chosen above);
// empty when the guide says nothing.
struct GuideProgrammeEntry {
  std::string_view channel;  // the guide channel's id, as written
  ZonedTime start;
  std::optional<ZonedTime> stop;  // none: it ends where the channel's next starts
  std::string_view title;         // never empty
  std::string_view subTitle, description;
  std::span<const std::string> categories;
  std::string_view episodeXmltvNs;    // "1.4.0/1": season, episode, part, counted from 0
  std::string_view episodeOnScreen;   // as the broadcaster writes it: "S02E05"
  std::string_view icon;              // an image's address
  std::string_view rating;            // the first rating's value: "PG"
  bool isNew = false, previouslyShown = false;
};

// What a read hands the guide's entries to, in the document's order.
class GuideSink {
 public:
  virtual ~GuideSink() = default;
  // A <channel> with an id, and its display-names in order.
  virtual void Channel(std::string_view id, std::span<const std::string> names) = 0;
  // Whether any programme of the channel may be wanted; asked before its
  // times are read, so that a channel not wanted costs nothing more.
  virtual bool WantsChannel(std::string_view channel) = 0;
  // Whether this programme is wanted; asked before its contents are read.
  virtual bool WantsProgramme(std::string_view channel, ZonedTime start, std::optional<ZonedTime> stop) = 0;
  // A wanted programme with a title; false stops the read (kTooLarge).
  virtual bool Programme(const GuideProgrammeEntry& programme) = 0;
};

struct GuideReadEnd {
  GuideEnd end = GuideEnd::kWhole;
  int errorLine = 0;        // for kBroken; 0 when unknown
  std::size_t skipped = 0;  // entries passed over as unreadable (see above)
  std::uint64_t bytesRead = 0;
};

// Reads a guide, plain or gzip-compressed, handing its entries to `sink`;
// of texts in several languages, those in `language` ("zh"). Blocks until
// the input ends; safe on any thread.
GuideReadEnd ReadGuideEntries(const GuideInput& input, GuideSink& sink, std::string_view language,
                              std::uint64_t maxBytes = kGuideMaxBytes);

// ---- what a channel list shows ----

// Keeps of the entries handed to it what `request` asks for (see
// GuideRequest), as a Guide: of a guide being read, or of one kept.
class GuideWindow final : public GuideSink {
 public:
  explicit GuideWindow(const GuideRequest& request);

  void Channel(std::string_view id, std::span<const std::string> names) override;
  bool WantsChannel(std::string_view channel) override;
  bool WantsProgramme(std::string_view channel, ZonedTime start, std::optional<ZonedTime> stop) override;
  bool Programme(const GuideProgrammeEntry& programme) override;

  // The guide, once every entry is in, as `end` says they ended.
  Guide Finish(const GuideReadEnd& end);

 private:
  // What is kept about a channel while entries come, to end the
  // programmes that have no stop and to drop those that cannot be on.
  struct ChannelWindow {
    std::int64_t lastStartBefore = std::numeric_limits<std::int64_t>::min();  // of all programmes before the window
    std::int64_t firstStartAfter = std::numeric_limits<std::int64_t>::max();  // of all programmes after it
    std::int16_t firstStartAfterOffset = 0;
    std::int64_t openBefore = -1;  // the programme kept that started before the window with no stop
    std::size_t kept = 0;          // programmes kept
  };

  std::optional<Guide::Channel> KnownChannel(std::string_view id);
  Guide::Channel AddChannel(std::string_view id);

  const GuideTime from_, to_;
  absl::flat_hash_set<std::string> wantedIds_, wantedNames_;  // folded
  Guide guide_;
  std::vector<ChannelWindow> windows_;  // by channel
  Guide::Channel channel_ = 0;          // of the programme asked about
  Guide::Programme pending_{};
  std::int64_t replacing_ = -1;
  std::string folded_;
};

// Reads a guide, plain or gzip-compressed, keeping what `request` asks for.
// Blocks until the input ends; safe on any thread.
Guide ReadGuide(const GuideInput& input, const GuideRequest& request);
// A guide's bytes in memory, which must outlive the input.
GuideInput GuideBytesInput(std::string_view bytes);
Guide ReadGuideBytes(std::string_view bytes, const GuideRequest& request);
