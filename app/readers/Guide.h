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

#include <cstddef>
#include <cstdint>
#include <functional>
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

// What a read keeps: the programmes, overlapping [from, from +
// kGuideWindowSeconds), of the guide channels that some wanted channel
// would match.
struct GuideRequest {
  GuideTime from = 0;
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
  friend class GuideReader;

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

// Reads a guide, plain or gzip-compressed, keeping what `request` asks for.
// Blocks until the input ends; safe on any thread.
Guide ReadGuide(const GuideInput& input, const GuideRequest& request);
// A guide's bytes in memory.
Guide ReadGuideBytes(std::string_view bytes, const GuideRequest& request);
