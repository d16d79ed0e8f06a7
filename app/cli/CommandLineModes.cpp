/*
 * Turns the command-line modes into text lines on a stream. Each mode first reads the named
 * playlists into a channel model through SourcesRead. The programme modes then hand the sources
 * read to SourceGuides, which fetches each distinct guide once, over a window widened for shifted
 * channels, and answers lookups by source. ForEachChannelOnce walks the model's groups so that a
 * channel standing in several groups is written once. Text values go through EscapedField, so tabs
 * and line breaks in them cannot split a line. SourcesRead and SourceGuides both keep vectors
 * indexed by source in the order the addresses were named, and that order must hold between them.
 */
#include "app/cli/CommandLineModes.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <ostream>
#include <unordered_map>

#include "app/media/StreamCheck.h"
#include "app/model/Catchup.h"
#include "app/model/ChannelModel.h"
#include "app/model/Settings.h"
#include "app/model/Source.h"
#include "app/net/GuideFetch.h"
#include "app/net/PlaylistFetch.h"
#include "platform/text/Utf8.h"

namespace {

// A playlist read, with where it came from (after redirects); none when
// it could not be read.
struct ReadSource {
  std::string address;
  std::shared_ptr<const Playlist> playlist;
};

// The playlists read into a model as the window reads them; unreadable
// sources are named on `errors`.
class SourcesRead {
 public:
  // The model's sources are set to every named address before any is read, so a source's index is
  // its position in `addresses` whether it was read or not. read_ likewise gets one entry per
  // address, so it stays parallel to them. An unread source keeps the address as named and no
  // playlist, and clears allRead_.
  SourcesRead(const std::vector<std::string>& addresses, const HttpOptions& options, std::ostream& errors) {
    // Every source named, read or not: a group's name carries its source's
    // name when more than one was named.
    std::vector<Source> sources;
    for (const std::string& address : addresses) sources.push_back(PlaylistSource(address));
    model_.SetSources(std::move(sources));
    for (std::uint32_t source = 0; source < addresses.size(); ++source) {
      const std::string& address = addresses[source];
      const PlaylistBytes bytes = ReadPlaylistBytes(address, options);
      if (!bytes.read) {
        errors << "znv: " << EscapedField(address) << ": " << bytes.failure << '\n';
        allRead_ = false;
        read_.push_back({address, nullptr});
        continue;
      }
      // A read playlist keeps the address after redirects, and SourceGuides later passes that
      // address along with the playlist.
      auto playlist = std::make_shared<const Playlist>(ReadPlaylist(bytes.bytes, bytes.address));
      // Refused local addresses are reported, but the playlist is still added to the model.
      if (playlist->localAddressesRefused > 0)
        errors << "znv: " << EscapedField(address) << ": " << LocalAddressesRefused(*playlist) << '\n';
      read_.push_back({bytes.address, playlist});
      model_.AddPlaylist(source, std::move(playlist));
    }
  }

  const ChannelModel& model() const { return model_; }
  bool allRead() const { return allRead_; }
  const std::vector<ReadSource>& read() const { return read_; }

 private:
  ChannelModel model_;
  std::vector<ReadSource> read_;
  bool allRead_ = true;
};

// The guides of the sources read, each read once for the channels of
// every source that names it.
class SourceGuides {
 public:
  // Keeps the programmes from `from` for `seconds`; each source's channels
  // show them `offsets` minutes later than the guide says, on top of
  // their tvg-shift.
  SourceGuides(const std::vector<ReadSource>& sources, const std::vector<std::string>& given, GuideTime from,
               GuideTime seconds, std::vector<std::int32_t> offsets, const HttpOptions& options, std::ostream& errors)
      : offsets_(std::move(offsets)) {
    // `addresses` holds each distinct guide address once, and `requests` is parallel to it, so a
    // guide's index in both is where it was first met. Example: source 0 names a, and source 1
    // names a and b; a gets 0 and b gets 1, guidesOf_ becomes {{0}, {0, 1}}, and only two fetches
    // run.
    std::vector<std::string> addresses;
    std::vector<GuideRequest> requests;
    for (const ReadSource& source : sources) {
      // This entry is added before the unread check, so guidesOf_ gets one entry per source (empty
      // for unread ones), and its last index is always the current source.
      std::vector<std::size_t>& guides = guidesOf_.emplace_back();
      if (!source.playlist) continue;
      const std::vector<std::string> named =
          given.empty() ? PlaylistGuideAddresses(*source.playlist, source.address) : given;
      if (named.empty()) errors << "znv: " << EscapedField(source.address) << ": 播放列表没有节目单\n";
      for (const std::string& address : named) {
        const auto known = std::find(addresses.begin(), addresses.end(), address);
        // For a new address `known` is end(), so the index is addresses.size(), which is exactly
        // where the next lines put it.
        guides.push_back(static_cast<std::size_t>(known - addresses.begin()));
        if (known != addresses.end()) continue;
        addresses.push_back(address);
        GuideRequest& request = requests.emplace_back();
        request.from = from;
        request.language = kInterfaceLanguage;
      }
      // A shifted channel looks at the guide that much earlier.
      const std::int32_t offset = offsets_[guidesOf_.size() - 1];
      for (const PlaylistChannel& channel : source.playlist->channels)
        for (std::size_t guide : guides) {
          requests[guide].Want(channel.tvgId, channel.tvgName, channel.name);
          // A request's start is lowered to the earliest time any of its channels needs, and it
          // never rises above `from`. With from = T, tvg-shift 60 and offset 0 the request asks
          // from T - 3600; a negative total leaves it at T.
          requests[guide].from =
              std::min(requests[guide].from, from - std::int64_t{channel.shiftMinutes + offset} * 60);
        }
    }
    // The length is recomputed so that every window still ends at from + seconds. With seconds
    // 86400 and a start lowered by 3600, it becomes 90000.
    for (GuideRequest& request : requests) request.seconds = from + seconds - request.from;
    const HttpOptions fetching = GuideFetchOptions(options);
    // This cancel flag is never set, so each fetch runs to its end.
    const std::atomic<bool> never{false};
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      FetchedGuide fetched = FetchGuide(addresses[i], fetching, requests[i], never);
      if (!fetched.failure.empty()) {
        errors << "znv: " << EscapedField(addresses[i]) << ": " << EscapedField(fetched.failure) << '\n';
        allRead_ = false;
      }
      // The guide is kept even when its fetch failed, so guides_ stays parallel to `addresses` and
      // what was read before the failure is still used.
      guides_.push_back(std::move(fetched.guide));
    }
  }

  bool allRead() const { return allRead_; }

  // The programmes of `channel` overlapping [from, to), by start, from the
  // first of the source's guides that has the channel.
  std::vector<GuideProgramme> Programmes(std::size_t source, const Channel& channel, GuideTime from, GuideTime to) const {
    std::vector<GuideProgramme> programmes;
    const std::int32_t minutes = ShiftOf(source, channel);
    const std::int64_t shift = std::int64_t{minutes} * 60;
    for (std::size_t index : guidesOf_[source]) {
      const Guide& guide = guides_[index];
      const std::optional<Guide::Channel> found = guide.FindChannel(channel.tvgId, channel.tvgName, channel.name);
      if (!found) continue;
      std::optional<GuideProgramme> programme = guide.ProgrammeAt(*found, from - shift);
      if (!programme) programme = guide.ProgrammeAfter(*found, from - shift);
      // Each step asks for the programme after the previous one's start, and the loop stops at the
      // first programme starting at or after `to` in guide time.
      for (; programme && programme->start.time < to - shift; programme = guide.ProgrammeAfter(*found, programme->start.time))
        programmes.push_back(ShiftedBy(*programme, minutes));
      break;
    }
    return programmes;
  }

  // What `channel` of source `source` shows at `time`, from the first of
  // the source's guides that has something on for it.
  std::optional<GuideProgramme> ProgrammeAt(std::size_t source, const Channel& channel, GuideTime time) const {
    const std::int32_t minutes = ShiftOf(source, channel);
    for (std::size_t index : guidesOf_[source]) {
      const Guide& guide = guides_[index];
      const std::optional<Guide::Channel> found = guide.FindChannel(channel.tvgId, channel.tvgName, channel.name);
      if (!found) continue;
      if (std::optional<GuideProgramme> programme = guide.ProgrammeAt(*found, time - std::int64_t{minutes} * 60))
        return ShiftedBy(*programme, minutes);
    }
    return std::nullopt;
  }


 private:
  // The channel's tvg-shift plus its source's offset, in minutes; for example, 60 and -15 give 45.
  std::int32_t ShiftOf(std::size_t source, const Channel& channel) const {
    return channel.shiftMinutes + offsets_[source];
  }

  std::vector<std::int32_t> offsets_;  // by source
  std::vector<Guide> guides_;
  std::vector<std::vector<std::size_t>> guidesOf_;  // by source
  bool allRead_ = true;
};

// Each source's offset, by the address it was named by.
std::vector<std::int32_t> OffsetsOf(const std::vector<std::string>& addresses, const GuideOffsets& offsets) {
  std::vector<std::int32_t> bySource;
  for (const std::string& address : addresses) {
    const auto own = offsets.bySourceMinutes.find(address);
    bySource.push_back(offsets.everyMinutes + (own == offsets.bySourceMinutes.end() ? 0 : own->second));
  }
  return bySource;
}

// Each channel once, in list order, however many groups it stands in.
template <typename Visit>
void ForEachChannelOnce(const ChannelModel& model, Visit visit) {
  // Indexed by channel id, with room for ids up to channelCount().
  std::vector<bool> visited(model.channelCount() + 1, false);
  for (const Category& category : model.categories())
    for (ChannelId id : category.channels) {
      if (visited[id]) continue;
      visited[id] = true;
      visit(*model.Find(id));
    }
}

}  // namespace

std::string EscapedField(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  // Writes a byte as \x followed by two upper-case hex digits, high nibble first; byte 0x1F
  // becomes \x1F.
  const auto hex = [&out](unsigned char c) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    ((out += "\\x") += kDigits[c >> 4]) += kDigits[c & 0xF];
  };
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    switch (c) {
      // A backslash in the value is doubled, so that every single backslash in the output starts
      // an escape written here.
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (IsControlCharacter(c)) {
          hex(c);
        } else if (c == 0xC2 && i + 1 < value.size() && static_cast<unsigned char>(value[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(value[i + 1]) <= 0x9F) {
          // A C1 control character (U+0080 to U+009F): a terminal reads
          // U+009B as the start of an escape sequence.
          hex(c);
          hex(static_cast<unsigned char>(value[++i]));
        } else {
          // Every other byte passes through unchanged, including the rest of any multi-byte UTF-8
          // sequence.
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

int ListSources(const std::vector<std::string>& addresses, const HttpOptions& options, std::ostream& out,
                std::ostream& errors) {
  // Groups and channels come out in the model's order, and a channel in two groups is listed under
  // each.
  const SourcesRead sources(addresses, options, errors);
  const ChannelModel& model = sources.model();
  for (const Category& category : model.categories()) {
    out << "G\t" << EscapedField(category.name) << '\n';
    for (ChannelId id : category.channels) {
      const Channel& channel = *model.Find(id);
      out << "I\t" << EscapedField(channel.address) << '\t' << EscapedField(channel.name) << '\t'
          << EscapedField(channel.logo) << '\n';
    }
  }
  // The status is 1 when any source could not be read, even though the sources that were read are
  // still listed.
  return sources.allRead() ? 0 : 1;
}

int CheckSources(const std::vector<std::string>& addresses, const HttpOptions& options, std::ostream& out,
                 std::ostream& errors) {
  const SourcesRead sources(addresses, options, errors);
  const ChannelModel& model = sources.model();
  std::vector<StreamRequest> requests;
  // These views point into the model's channel names, which live as long as `sources`, that is, to
  // the end of the function.
  std::vector<std::string_view> names;
  for (const Category& category : model.categories())
    for (ChannelId id : category.channels) {
      const Channel& channel = *model.Find(id);
      requests.push_back({std::string(channel.address), {std::string(channel.userAgent), std::string(channel.referrer)}});
      names.push_back(channel.name);
    }
  // The callback stores each verdict at its request's index, so the lines are written in list
  // order.
  std::vector<StreamVerdict> verdicts(requests.size());
  const std::atomic<bool> never{false};
  CheckStreams(requests, options, kStreamChecksAtOnce, never,
               [&](std::size_t index, const StreamVerdict& verdict) { verdicts[index] = verdict; });
  for (std::size_t i = 0; i < requests.size(); ++i) {
    out << (verdicts[i].live ? "ok" : "dead") << '\t' << EscapedField(requests[i].address) << '\t'
        << EscapedField(names[i]);
    if (!verdicts[i].live) out << '\t' << EscapedField(verdicts[i].reason);
    out << '\n';
  }
  // The status reflects only whether the playlists were read, not whether streams are dead.
  return sources.allRead() ? 0 : 1;
}

int ListProgrammes(const std::vector<std::string>& addresses, const std::vector<std::string>& guides, GuideTime at,
                   const HttpOptions& options, std::ostream& out, std::ostream& errors, const GuideOffsets& offsets) {
  const SourcesRead sources(addresses, options, errors);
  // The guides keep kGuideWindowSeconds from `at`, with the start widened earlier for shifted
  // channels.
  const SourceGuides sourceGuides(sources.read(), guides, at, kGuideWindowSeconds, OffsetsOf(addresses, offsets),
                                  options, errors);
  ForEachChannelOnce(sources.model(), [&](const Channel& channel) {
    // A channel with nothing on at `at` writes no line.
    const std::optional<GuideProgramme> programme = sourceGuides.ProgrammeAt(channel.source, channel, at);
    if (!programme) return;
    out << EscapedField(channel.address) << '\t' << EscapedField(channel.name) << '\t'
        << EscapedField(programme->title) << '\t' << IsoTimeText(programme->start) << '\t'
        << IsoTimeText(programme->stop) << '\n';
  });
  // The status is 1 when any playlist or any guide could not be read whole.
  return sources.allRead() && sourceGuides.allRead() ? 0 : 1;
}

int ListProgrammesBetween(const std::vector<std::string>& addresses, const std::vector<std::string>& guides,
                          GuideTime from, GuideTime to, GuideTime now, const HttpOptions& options, std::ostream& out,
                          std::ostream& errors, const GuideOffsets& offsets) {
  const SourcesRead sources(addresses, options, errors);
  const SourceGuides sourceGuides(sources.read(), guides, from, to - from, OffsetsOf(addresses, offsets), options,
                                  errors);
  ForEachChannelOnce(sources.model(), [&](const Channel& channel) {
    // The channel's own playlist entry, found by its source and entry index, gives its catch-up
    // settings.
    const Playlist& playlist = *sources.read()[channel.source].playlist;
    const PlaylistCatchup* catchup = playlist.CatchupOf(playlist.channels[channel.entry]);
    for (const GuideProgramme& programme : sourceGuides.Programmes(channel.source, channel, from, to)) {
      // The last field is empty when the channel has no catch-up, or when CatchupAddress gives
      // none for this programme at `now`.
      const std::optional<std::string> watch =
          catchup ? CatchupAddress(*catchup, channel.address, programme.start.time, programme.stop.time, now)
                  : std::nullopt;
      out << EscapedField(channel.address) << '\t' << EscapedField(channel.name) << '\t'
          << IsoTimeText(programme.start) << '\t' << IsoTimeText(programme.stop) << '\t'
          << EscapedField(programme.title) << '\t' << EscapedField(watch.value_or("")) << '\n';
    }
  });
  return sources.allRead() && sourceGuides.allRead() ? 0 : 1;
}
