#include "app/readers/Playlist.h"

#include <absl/hash/hash.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cctype>
#include <cstring>
#include <functional>
#include <optional>
#include <unordered_map>

#include "app/readers/Lines.h"
#include "platform/text/Gbk.h"
#include "platform/text/Utf8.h"

namespace {

// A tvg-shift: hours, whole or not, either way ("2", "-1", "+5.5"), as
// minutes; none for anything else, or more than a day.
std::optional<std::int32_t> ShiftMinutes(std::string_view hours) {
  if (!hours.empty() && hours.front() == '+') hours.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(hours.data(), hours.data() + hours.size(), value);
  if (error != std::errc() || end != hours.data() + hours.size() || !(std::abs(value) <= 24)) return std::nullopt;
  return static_cast<std::int32_t>(std::lround(value * 60));
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";


constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Hand-written playlists spell directives and keys in any case.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// A broken sequence never takes in an ASCII byte, so each run of other
// bytes is repaired on its own; a huge file is not decoded to UTF-32 whole.
std::string RepairedUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  const auto isAscii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  for (auto i = text.begin(); i != text.end();) {
    const auto ascii = std::find_if_not(i, text.end(), isAscii);
    out.append(i, ascii);
    i = std::find_if(ascii, text.end(), isAscii);
    out += RepairUtf8(std::string_view(ascii, i));
  }
  return out;
}

// The text to read, as UTF-8 without a byte order mark; `storage` keeps it
// when it is not the bytes themselves.
std::string_view ReadableText(std::string_view bytes, std::string& storage) {
  std::string_view text = bytes;
  if (!IsValidUtf8(bytes)) {
    // A byte order mark says UTF-8 however broken the rest is.
    std::optional<std::string> gb18030;
    if (!bytes.starts_with(kByteOrderMark)) gb18030 = Gb18030ToUtf8(bytes);
    storage = gb18030 ? std::move(*gb18030) : RepairedUtf8(bytes);
    text = storage;
  }
  // GB18030's own mark has become this one.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}


// Scans `key="value" key=value ...` and hands each pair to `take`. With
// `commaEndsList`, as on an #EXTINF line, the first comma outside a quoted
// value ends the list and what follows it is returned: the name. A value
// whose quote is never closed follows the rules told in Playlist.h.
template <class Take>
std::string_view ScanAttributes(std::string_view line, bool commaEndsList, Take take) {
  const std::size_t n = line.size();
  const auto endsToken = [&](char c) { return IsBlank(c) || (commaEndsList && c == ','); };
  std::size_t i = 0;
  for (;;) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i == n) return {};
    if (commaEndsList && line[i] == ',') return line.substr(i + 1);
    // A token without "=" is the duration, or stray text: passed over.
    const std::size_t keyStart = i;
    while (i < n && !endsToken(line[i]) && line[i] != '=') ++i;
    if (i == n || line[i] != '=') continue;
    const std::string_view key = line.substr(keyStart, i - keyStart);
    ++i;
    if (i < n && line[i] == '"') {
      const std::size_t open = i;
      const std::size_t close = line.find('"', open + 1);
      if (close != std::string_view::npos) {
        take(key, line.substr(open + 1, close - open - 1));
        i = close + 1;
        continue;
      }
      const std::size_t comma = commaEndsList ? line.rfind(',') : std::string_view::npos;
      if (comma != std::string_view::npos && comma > open) {
        take(key, line.substr(open + 1, comma - open - 1));
        return line.substr(comma + 1);
      }
      take(key, line.substr(open + 1));
      return {};
    }
    const std::size_t valueStart = i;
    while (i < n && !endsToken(line[i])) ++i;
    take(key, line.substr(valueStart, i - valueStart));
  }
}

// Length of the scheme that starts `s` (before its ':'), 0 when none.
std::size_t SchemeLength(std::string_view s) {
  const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (s.empty() || !isAlpha(s[0])) return 0;
  std::size_t i = 1;
  while (i < s.size() && (isAlpha(s[i]) || (s[i] >= '0' && s[i] <= '9') || s[i] == '+' || s[i] == '-' ||
                          s[i] == '.'))
    ++i;
  return i < s.size() && s[i] == ':' ? i : 0;
}

// What a playlist from the web may name: streams on the network, and
// logos and guides fetched over HTTP.
enum class Use { kStream, kFetched };
bool IsNetworkAddress(std::string_view address, Use use) {
  const std::size_t length = SchemeLength(address);
  if (length == 0) return false;
  std::string scheme(address.substr(0, length));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme == "http" || scheme == "https") return true;
  static constexpr std::string_view kStreamSchemes[] = {"rtsp", "rtsps", "rtmp", "rtmps", "mms",
                                                        "mmsh", "rtp",  "udp",  "srt"};
  return use == Use::kStream &&
         std::find(std::begin(kStreamSchemes), std::end(kStreamSchemes), scheme) != std::end(kStreamSchemes);
}

struct UriParts {
  std::optional<std::string_view> scheme, authority, query, fragment;
  std::string_view path;
};

UriParts SplitUri(std::string_view s) {
  UriParts parts;
  if (const std::size_t length = SchemeLength(s)) {
    parts.scheme = s.substr(0, length);
    s.remove_prefix(length + 1);
  }
  if (const std::size_t hash = s.find('#'); hash != std::string_view::npos) {
    parts.fragment = s.substr(hash + 1);
    s = s.substr(0, hash);
  }
  if (const std::size_t question = s.find('?'); question != std::string_view::npos) {
    parts.query = s.substr(question + 1);
    s = s.substr(0, question);
  }
  if (s.starts_with("//")) {
    const std::size_t slash = s.find('/', 2);
    parts.authority = s.substr(2, slash == std::string_view::npos ? std::string_view::npos : slash - 2);
    s = slash == std::string_view::npos ? std::string_view{} : s.substr(slash);
  }
  parts.path = s;
  return parts;
}

std::string RemoveDotSegments(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  const auto dropLastSegment = [&out] {
    const std::size_t slash = out.rfind('/');
    out.erase(slash == std::string::npos ? 0 : slash);
  };
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./") || in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../")) {
      in.remove_prefix(3);
      dropLastSegment();
    } else if (in == "/..") {
      in = "/";
      dropLastSegment();
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      const std::size_t end = in.find('/', in.front() == '/' ? 1 : 0);
      const std::size_t length = end == std::string_view::npos ? in.size() : end;
      out.append(in.substr(0, length));
      in.remove_prefix(length);
    }
  }
  return out;
}

std::string ResolveUri(std::string_view base, std::string_view reference) {
  const UriParts b = SplitUri(base);
  const UriParts r = SplitUri(reference);
  std::optional<std::string_view> authority = r.authority;
  std::optional<std::string_view> query = r.query;
  std::string path;
  if (r.authority) {
    path = RemoveDotSegments(r.path);
  } else {
    authority = b.authority;
    if (r.path.empty()) {
      path = b.path;
      if (!query) query = b.query;
    } else if (r.path.front() == '/') {
      path = RemoveDotSegments(r.path);
    } else {
      std::string merged;
      if (b.authority && b.path.empty()) {
        merged = "/";
      } else {
        const std::size_t slash = b.path.rfind('/');
        if (slash != std::string_view::npos) merged = b.path.substr(0, slash + 1);
      }
      merged += r.path;
      path = RemoveDotSegments(merged);
    }
  }
  std::string out;
  out.reserve(base.size() + reference.size());
  if (b.scheme) (out += *b.scheme) += ':';
  if (authority) (out += "//") += *authority;
  out += path;
  if (query) (out += '?') += *query;
  if (r.fragment) (out += '#') += *r.fragment;
  return out;
}

struct TransparentHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return absl::Hash<std::string_view>()(s); }
};

// Reads a playlist line by line. The texts of the entry being read are
// views into the playlist's text, copied only into the channel they end in.
class Reader {
 public:
  explicit Reader(std::string_view ownAddress)
      : ownAddress_(ownAddress), fromWeb_(IsNetworkAddress(ownAddress, Use::kFetched)) {}

  Playlist Read(std::string_view text) {
    // About what one channel's lines take in a playlist with attributes;
    // a playlist of bare addresses grows beyond it.
    playlist_.channels.reserve(text.size() / 256 + 1);
    LineSplitter lines(text);
    std::string_view line;
    while (lines.Next(line)) ReadLine(Trim(line));
    if (entry_.hasInfo) ++playlist_.skippedLines;
    return std::move(playlist_);
  }

 private:
  struct Entry {
    bool hasInfo = false;
    std::string_view name, tvgId, tvgName, logo, groupTitle, group, userAgent, referrer;
    std::optional<std::int32_t> shiftMinutes;
    std::optional<std::string_view> catchupMode, catchupSource;
    std::optional<std::int32_t> catchupDays, catchupCorrection;
  };

  void ReadLine(std::string_view line) {
    if (line.empty()) return;
    if (line.front() != '#') {
      AddChannel(line);
    } else if (StartsWithNoCase(line, "#EXTINF:")) {
      if (entry_.hasInfo) {
        ++playlist_.skippedLines;
        entry_ = {};
      }
      ReadInfo(line.substr(8));
    } else if (StartsWithNoCase(line, "#EXTGRP:")) {
      entry_.group = Trim(line.substr(8));
    } else if (StartsWithNoCase(line, "#EXTVLCOPT:")) {
      ReadOption(line.substr(11));
    } else if (StartsWithNoCase(line, "#EXTM3U")) {
      ReadHeader(line.substr(7));
    }
  }

  // A header's guides: its url-tvg, or else its x-tvg-url (another name
  // for it). A playlist made of several (a second #EXTM3U line) names the
  // guides of each: every header's are kept, each address once. Guide
  // addresses are often a comma-separated list: here a comma is text.
  void ReadHeader(std::string_view attributes) {
    bool named = false;
    ScanAttributes(attributes, false, [this, &named](std::string_view key, std::string_view value) {
      // The shift of the channels that give none, from this header on.
      if (EqualsNoCase(key, "tvg-shift")) shiftMinutes_ = ShiftMinutes(Trim(value)).value_or(0);
      // Likewise their catch-up.
      Entry header;
      if (ReadCatchupAttribute(key, Trim(value), header)) headerCatchup_ = CatchupWith(headerCatchup_, header);
      if (named || (!EqualsNoCase(key, "url-tvg") && !EqualsNoCase(key, "x-tvg-url"))) return;
      named = true;
      ForEachListed(Trim(value), [this](std::string_view address) {
        if (!Allowed(address, Use::kFetched) || ListsGuide(address)) return;
        if (!playlist_.guideAddress.empty()) playlist_.guideAddress += ',';
        playlist_.guideAddress += address;
      });
    });
  }

  bool ListsGuide(std::string_view address) const {
    bool listed = false;
    ForEachListed(playlist_.guideAddress, [&](std::string_view one) { listed = listed || one == address; });
    return listed;
  }

  // A malformed address is never used; a local one only from a playlist
  // on disk.
  bool Allowed(std::string_view reference, Use use) {
    if (HasControlCharacter(reference)) return false;
    if (!fromWeb_ || IsNetworkAddress(ResolveAddress(ownAddress_, reference), use)) return true;
    ++playlist_.localAddressesRefused;
    return false;
  }

  void ReadInfo(std::string_view rest) {
    entry_.hasInfo = true;
    const std::string_view name = ScanAttributes(rest, true, [this](std::string_view key, std::string_view value) {
      value = Trim(value);
      if (EqualsNoCase(key, "tvg-id"))
        entry_.tvgId = value;
      else if (EqualsNoCase(key, "tvg-name"))
        entry_.tvgName = value;
      else if (EqualsNoCase(key, "tvg-logo"))
        entry_.logo = value;
      else if (EqualsNoCase(key, "group-title"))
        entry_.groupTitle = value;
      else if (EqualsNoCase(key, "tvg-shift"))
        entry_.shiftMinutes = ShiftMinutes(value);
      else
        ReadCatchupAttribute(key, value, entry_);
    });
    entry_.name = Trim(name);
  }

  // True when it was one.
  bool ReadCatchupAttribute(std::string_view key, std::string_view value, Entry& entry) {
    if (EqualsNoCase(key, "catchup") || EqualsNoCase(key, "catchup-type"))
      entry.catchupMode = value;
    else if (EqualsNoCase(key, "catchup-source"))
      entry.catchupSource = Allowed(value, Use::kStream) ? value : std::string_view();
    else if (EqualsNoCase(key, "catchup-days"))
      entry.catchupDays = Days(value);
    else if (EqualsNoCase(key, "catchup-correction"))
      entry.catchupCorrection = ShiftMinutes(value);
    else
      return false;
    return true;
  }

  static std::int32_t Days(std::string_view text) {
    std::int32_t days = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
    return error == std::errc() && end == text.data() + text.size() && days > 0 ? std::min(days, 366) : 0;
  }

  // `base` with what `entry` says of catch-up put over it.
  static PlaylistCatchup CatchupWith(PlaylistCatchup base, const Entry& entry) {
    if (entry.catchupMode) {
      base.mode = *entry.catchupMode;
      for (char& c : base.mode) c = AsciiLower(c);
    }
    if (entry.catchupSource) base.source = *entry.catchupSource;
    if (entry.catchupDays) base.days = *entry.catchupDays;
    if (entry.catchupCorrection) base.correctionMinutes = *entry.catchupCorrection;
    return base;
  }

  // The channel's catch-up, as an index kept once for a run of alike
  // channels.
  std::uint32_t CatchupIndex() {
    PlaylistCatchup catchup = CatchupWith(headerCatchup_, entry_);
    if (catchup.mode.empty() && !catchup.source.empty()) catchup.mode = "default";
    if (catchup.mode.empty() || catchup.mode == "disabled") return 0;
    std::vector<PlaylistCatchup>& all = playlist_.catchups;
    if (all.empty() || !(all.back() == catchup)) all.push_back(std::move(catchup));
    return static_cast<std::uint32_t>(all.size());
  }

  void ReadOption(std::string_view option) {
    const std::size_t equals = option.find('=');
    if (equals == std::string_view::npos) return;
    const std::string_view key = Trim(option.substr(0, equals));
    const std::string_view value = Trim(option.substr(equals + 1));
    if (EqualsNoCase(key, "http-user-agent"))
      entry_.userAgent = value;
    else if (EqualsNoCase(key, "http-referrer") || EqualsNoCase(key, "http-referer"))
      entry_.referrer = value;
  }

  void AddChannel(std::string_view address) {
    if (!Allowed(address, Use::kStream)) {
      if (HasControlCharacter(address)) ++playlist_.skippedLines;
      entry_ = {};
      return;
    }
    PlaylistChannel& channel = playlist_.channels.emplace_back();
    PlaylistStore& store = playlist_.store;
    channel.address = Resolve(address);
    channel.name = store.Keep(!entry_.name.empty() ? entry_.name : !entry_.tvgName.empty() ? entry_.tvgName : address);
    if (!entry_.logo.empty() && Allowed(entry_.logo, Use::kFetched)) channel.logo = Resolve(entry_.logo);
    channel.tvgId = store.Keep(entry_.tvgId);
    channel.tvgName = store.Keep(entry_.tvgName);
    channel.userAgent = store.Keep(entry_.userAgent);
    channel.referrer = store.Keep(entry_.referrer);
    channel.shiftMinutes = entry_.shiftMinutes.value_or(shiftMinutes_);
    channel.catchup = CatchupIndex();

    groups_.clear();
    std::string_view titles = entry_.groupTitle;
    while (!titles.empty()) {
      const std::size_t semicolon = titles.find(';');
      AddGroup(Trim(titles.substr(0, semicolon)));
      titles = semicolon == std::string_view::npos ? std::string_view{} : titles.substr(semicolon + 1);
    }
    if (groups_.empty()) AddGroup(entry_.group);
    if (groups_.empty()) AddGroup(kUngroupedName);
    channel.groups = store.Keep(groups_);
    entry_ = {};
  }

  void AddGroup(std::string_view name) {
    if (name.empty()) return;
    const std::uint32_t index = GroupIndex(name);
    if (std::find(groups_.begin(), groups_.end(), index) == groups_.end()) groups_.push_back(index);
  }

  std::uint32_t GroupIndex(std::string_view name) {
    // Channels come group after group, so most ask for the group before.
    if (lastGroup_ && playlist_.groups[*lastGroup_] == name) return *lastGroup_;
    auto found = groupIndexes_.find(name);
    if (found == groupIndexes_.end()) {
      const auto index = static_cast<std::uint32_t>(playlist_.groups.size());
      playlist_.groups.emplace_back(name);
      found = groupIndexes_.emplace(std::string(name), index).first;
    }
    lastGroup_ = found->second;
    return found->second;
  }

  std::string_view Resolve(std::string_view reference) {
    if (ownAddress_.empty() || SchemeLength(reference)) return playlist_.store.Keep(reference);
    return playlist_.store.Keep(ResolveAddress(ownAddress_, reference));
  }

  std::string_view ownAddress_;
  const bool fromWeb_;
  Playlist playlist_;
  std::int32_t shiftMinutes_ = 0;  // the last header's tvg-shift
  PlaylistCatchup headerCatchup_;  // the headers' catch-up so far
  Entry entry_;
  std::vector<std::uint32_t> groups_;  // the groups of the channel being added
  std::unordered_map<std::string, std::uint32_t, TransparentHash, std::equal_to<>> groupIndexes_;
  std::optional<std::uint32_t> lastGroup_;
};

// Most texts of a playlist are short, and there are many.
constexpr std::size_t kStoreBlockSize = 1 << 20;

}  // namespace

std::string_view PlaylistStore::Keep(std::string_view text) {
  if (text.empty()) return {};
  char* room = Room(text.size(), 1);
  std::memcpy(room, text.data(), text.size());
  return {room, text.size()};
}

std::span<const std::uint32_t> PlaylistStore::Keep(std::span<const std::uint32_t> numbers) {
  auto* room = reinterpret_cast<std::uint32_t*>(Room(numbers.size_bytes(), alignof(std::uint32_t)));
  std::copy(numbers.begin(), numbers.end(), room);
  return {room, numbers.size()};
}

char* PlaylistStore::Room(std::size_t size, std::size_t alignment) {
  std::size_t padding = -reinterpret_cast<std::uintptr_t>(free_) & (alignment - 1);
  if (padding + size > left_) {
    // A long text has a block of its own, and the current one stays in use.
    if (size > kStoreBlockSize / 4) return blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(size)).get();
    free_ = blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(kStoreBlockSize)).get();
    left_ = kStoreBlockSize;
    padding = 0;
  }
  char* room = free_ + padding;
  free_ = room + size;
  left_ -= padding + size;
  return room;
}

Playlist ReadPlaylist(std::string_view bytes, std::string_view ownAddress) {
  std::string storage;
  return Reader(ownAddress).Read(ReadableText(bytes, storage));
}

std::string LocalAddressesRefused(const Playlist& playlist) {
  return std::to_string(playlist.localAddressesRefused) + " 个本地地址已忽略";
}

std::string ResolveAddress(std::string_view base, std::string_view reference) {
  if (base.empty() || SchemeLength(reference)) return std::string(reference);
  if (SchemeLength(base)) return ResolveUri(base, reference);
  // A file path. An empty reference is the file itself.
  if (reference.empty()) return std::string(base);
  if (reference.front() == '/') return std::string(reference);
  const std::size_t slash = base.rfind('/');
  if (slash == std::string_view::npos) return std::string(reference);
  std::string joined(base.substr(0, slash + 1));
  joined += reference;
  return joined;
}
