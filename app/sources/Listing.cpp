/*
 * Lets scripts list the channels of playlist sources, check their streams or read their guides,
 * all without showing the window. SourcesList fills a list box held by a hidden window, as the
 * window would, and remembers which read source and channel each item came from. AllRows then
 * walks the list in display order. ListSources and CheckSources write one escaped, TAB-separated
 * line per row. ListProgrammes also builds SourceGuides, which fetches each guide once and finds
 * what each channel shows at a given time.
 */
#include "app/sources/Listing.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <ostream>
#include <unordered_map>

#include "app/guide/GuideFetch.h"
#include "app/sources/Sources.h"
#include "listbox/QQListBox.h"
#include "platform/host/Headless.h"
#include "platform/text/Utf8.h"

namespace {

// A window of no desktop to hold the list.
HWND MakeHolder() {
  // A static's initializer registers the class, so registration is attempted only the first time.
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ZnvListingHolder";
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  // The window has no parent, a fixed 300×400 size and style 0; without WS_VISIBLE it stays
  // hidden.
  return CreateWindowExA(0, "ZnvListingHolder", "", 0, 0, 0, 300, 400, nullptr, nullptr, nullptr, nullptr);
}

// The rows of the list, every group opened first.
std::vector<std::int32_t> AllRows(QQListBox& list) {
  // Groups are expanded first so that every item has a row. The walk ends at the first row whose
  // handle is not positive.
  list.ExpandAllGroups();
  std::vector<std::int32_t> rows;
  for (std::int32_t row = 0;; ++row) {
    const std::int32_t handle = list.GetRowHandle(row);
    if (handle <= 0) return rows;
    rows.push_back(handle);
  }
}

// A playlist read, with where it came from (after redirects).
struct ReadSource {
  std::string address;
  Playlist playlist;
};

// Where an item of the list comes from: a channel of a source read.
struct ItemOrigin {
  // An index into the sources that were read. Addresses that failed are skipped, so it need not
  // match an address's position.
  std::size_t source = 0;
  // An index into that source's playlist channels.
  std::uint32_t channel = 0;
};

// A list filled from the sources as the window fills it, with what the
// playlists ask to be sent with their streams, and the playlists
// themselves; unreadable sources are named on `errors`.
class SourcesList {
 public:
  SourcesList(const std::vector<std::string>& addresses, const HttpOptions& options, std::ostream& errors) {
    // The window system is started before the holder window and the list are made.
    StartWindowSystem();
    holder_ = MakeHolder();
    list_.CreateList(holder_, {}, kSmallView, {}, {}, TextEncoding::kUtf8);
    for (const std::string& address : addresses) {
      const Source source = PlaylistSource(address);
      const PlaylistBytes bytes = ReadPlaylistBytes(address, options);
      if (!bytes.read) {
        errors << "znv: " << EscapedField(address) << ": " << bytes.failure << '\n';
        allRead_ = false;
        continue;
      }
      // The playlist is read with the address after redirects. The new entry's index, read_.size()
      // - 1, is what origins_ stores below.
      ReadSource& read = read_.emplace_back(ReadSource{bytes.address, ReadPlaylist(bytes.bytes, bytes.address)});
      if (read.playlist.localAddressesRefused > 0)
        errors << "znv: " << EscapedField(address) << ": " << LocalAddressesRefused(read.playlist) << '\n';
      // GroupLabel is given the count of all addresses, failed ones included. So groups carry the
      // source's name whenever more than one address was asked for.
      AddedPlaylist added = AddPlaylist(list_, read.playlist, GroupLabel(source, addresses.size()));
      streamHeaders_.merge(added.streamHeaders);
      // items and itemChannels are parallel, one entry per item added. A channel in two groups
      // therefore maps both of its items to the same channel.
      for (std::size_t i = 0; i < added.items.size(); ++i)
        origins_[added.items[i]] = {read_.size() - 1, added.itemChannels[i]};
    }
  }
  ~SourcesList() {
    // The groups are removed while the holder window still exists; only then is the holder
    // destroyed.
    list_.DeleteGroup();
    DestroyWindow(holder_);
    RunUntilIdle();
  }

  QQListBox& list() { return list_; }
  bool allRead() const { return allRead_; }
  const StreamHeadersByAddress& streamHeaders() const { return streamHeaders_; }
  const std::vector<ReadSource>& read() const { return read_; }
  // at throws std::out_of_range for a handle that AddPlaylist did not give, such as a group's.
  // Callers pass only item rows.
  ItemOrigin OriginOf(std::int32_t item) const { return origins_.at(item); }
  const PlaylistChannel& ChannelOf(std::int32_t item) const {
    const ItemOrigin origin = OriginOf(item);
    // The reference points into read_ and is valid only as long as this object lives.
    return read_[origin.source].playlist.channels[origin.channel];
  }

 private:
  HWND holder_;
  QQListBox list_;
  bool allRead_ = true;
  StreamHeadersByAddress streamHeaders_;
  std::vector<ReadSource> read_;
  std::unordered_map<std::int32_t, ItemOrigin> origins_;
};

// The guides of the sources read, each read once for the channels of
// every source that names it.
class SourceGuides {
 public:
  SourceGuides(const std::vector<ReadSource>& sources, const std::vector<std::string>& given, GuideTime from,
               const HttpOptions& options, std::ostream& errors) {
    std::vector<std::string> addresses;
    std::vector<GuideRequest> requests;
    for (const ReadSource& source : sources) {
      const std::vector<std::string> named =
          given.empty() ? PlaylistGuideAddresses(source.playlist, source.address) : given;
      if (named.empty()) errors << "znv: " << EscapedField(source.address) << ": 播放列表没有节目单\n";
      // An entry is pushed for every source, even one that names no guide, which keeps guidesOf_
      // in step with the source indices.
      std::vector<std::size_t>& guides = guidesOf_.emplace_back();
      for (const std::string& address : named) {
        // Addresses are deduplicated. The index is taken before any push, so for a new address it
        // equals the index it is about to get. For example, source A naming g1 and g2 and source B
        // naming g2 give addresses [g1, g2] and guidesOf_ [[0, 1], [1]].
        const auto known = std::find(addresses.begin(), addresses.end(), address);
        guides.push_back(static_cast<std::size_t>(known - addresses.begin()));
        if (known != addresses.end()) continue;
        addresses.push_back(address);
        requests.emplace_back().from = from;
      }
      for (const PlaylistChannel& channel : source.playlist.channels)
        for (std::size_t guide : guides) requests[guide].Want(channel.tvgId, channel.tvgName, channel.name);
    }
    const HttpOptions fetching = GuideFetchOptions(options);
    // A stop flag that is never set, since nothing here cancels a fetch.
    const std::atomic<bool> never{false};
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      FetchedGuide fetched = FetchGuide(addresses[i], fetching, requests[i], never);
      if (!fetched.failure.empty()) {
        errors << "znv: " << EscapedField(addresses[i]) << ": " << EscapedField(fetched.failure) << '\n';
        allRead_ = false;
      }
      // A failed fetch still stores its guide, which keeps guides_ indexed like addresses and
      // requests.
      guides_.push_back(std::move(fetched.guide));
    }
  }

  bool allRead() const { return allRead_; }

  // What `channel` of source `source` shows at `time`, from the first of
  // the source's guides that has something on for it.
  std::optional<GuideProgramme> ProgrammeAt(std::size_t source, const PlaylistChannel& channel, GuideTime time) const {
    for (std::size_t index : guidesOf_[source]) {
      const Guide& guide = guides_[index];
      const std::optional<Guide::Channel> found = guide.FindChannel(channel.tvgId, channel.tvgName, channel.name);
      if (!found) continue;
      if (std::optional<GuideProgramme> programme = guide.ProgrammeAt(*found, time)) return programme;
    }
    return std::nullopt;
  }

 private:
  std::vector<Guide> guides_;
  std::vector<std::vector<std::size_t>> guidesOf_;  // by source
  bool allRead_ = true;
};

}  // namespace

// The backslash itself is escaped, so every backslash in the output starts an escape. Any other
// byte that needs it is written as \x and two upper-case hex digits: 0x1B gives "\x1B", from the
// digits 0x1B >> 4 = 1 and 0x1B & 0xF = B.
std::string EscapedField(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  const auto hex = [&out](unsigned char c) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    ((out += "\\x") += kDigits[c >> 4]) += kDigits[c & 0xF];
  };
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    switch (c) {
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
          // Both bytes are written, and the trail byte is consumed here: C2 9B becomes "\xC2\x9B".
          hex(static_cast<unsigned char>(value[++i]));
        } else {
          // All other bytes, including the rest of UTF-8, pass through unchanged.
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

int ListSources(const std::vector<std::string>& addresses, const HttpOptions& options, std::ostream& out,
                std::ostream& errors) {
  SourcesList sources(addresses, options, errors);
  ItemInfo info;
  for (std::int32_t handle : AllRows(sources.list())) {
    // Rows whose info cannot be read are skipped. A group row has groupHandle 0.
    if (!sources.list().GetItemInfo(handle, info)) continue;
    if (info.groupHandle == 0)
      out << "G\t" << EscapedField(info.name) << '\n';
    else
      out << "I\t" << EscapedField(sources.ChannelOf(handle).address) << '\t' << EscapedField(info.name) << '\t'
          << EscapedField(sources.ChannelOf(handle).logo) << '\n';
  }
  return sources.allRead() ? 0 : 1;
}

int CheckSources(const std::vector<std::string>& addresses, const HttpOptions& options, std::ostream& out,
                 std::ostream& errors) {
  SourcesList sources(addresses, options, errors);
  std::vector<StreamRequest> requests;
  std::vector<std::string> names;
  ItemInfo info;
  for (std::int32_t handle : AllRows(sources.list()))
    if (sources.list().GetItemInfo(handle, info) && info.groupHandle != 0) {
      const std::string address(sources.ChannelOf(handle).address);
      requests.push_back({address, HeadersOf(sources.streamHeaders(), address)});
      names.push_back(info.name);
    }
  std::vector<StreamVerdict> verdicts(requests.size());
  const std::atomic<bool> never{false};
  // The callback stores each verdict at its request's index, so the lines come out in list order
  // whatever order the checks finish in.
  CheckStreams(requests, options, kStreamChecksAtOnce, never,
               [&](std::size_t index, const StreamVerdict& verdict) { verdicts[index] = verdict; });
  for (std::size_t i = 0; i < requests.size(); ++i) {
    out << (verdicts[i].live ? "ok" : "dead") << '\t' << EscapedField(requests[i].address) << '\t'
        << EscapedField(names[i]);
    if (!verdicts[i].live) out << '\t' << EscapedField(verdicts[i].reason);
    out << '\n';
  }
  // Dead streams do not change the status; only a source that could not be read does.
  return sources.allRead() ? 0 : 1;
}

int ListProgrammes(const std::vector<std::string>& addresses, const std::vector<std::string>& guides, GuideTime at,
                   const HttpOptions& options, std::ostream& out, std::ostream& errors) {
  SourcesList sources(addresses, options, errors);
  // The guides are fetched from `at` onwards, the same time that is then looked up.
  const SourceGuides sourceGuides(sources.read(), guides, at, options, errors);
  ItemInfo info;
  for (std::int32_t handle : AllRows(sources.list())) {
    if (!sources.list().GetItemInfo(handle, info) || info.groupHandle == 0) continue;
    const PlaylistChannel& channel = sources.ChannelOf(handle);
    const std::optional<GuideProgramme> programme = sourceGuides.ProgrammeAt(sources.OriginOf(handle).source, channel, at);
    // Channels with nothing on at `at` are left out of the output.
    if (!programme) continue;
    out << EscapedField(channel.address) << '\t' << EscapedField(info.name) << '\t' << EscapedField(programme->title)
        << '\t' << IsoTimeText(programme->start) << '\t' << IsoTimeText(programme->stop) << '\n';
  }
  // The status is also 1 when any guide could not be fetched.
  return sources.allRead() && sourceGuides.allRead() ? 0 : 1;
}
