/*
 * Builds the address that plays a past programme. CatchupAddress checks that the programme lies
 * within the catch-up's reach, then picks a pattern by the catch-up's mode: the given source, the
 * channel's address with something added, or one rebuilt from the channel's address by
 * FlussonicPattern or XcPattern through Split and Joined. Expanded then replaces the pattern's
 * placeholders, asking Value for each braced name. Value formats times with Formatted and Part,
 * which read a moment as UTC, and divides lengths by Unit. Times carries the corrected start and
 * end and the uncorrected now through the expansion.
 */
#include "app/model/Catchup.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace std::chrono;

// The programme's start and end, already moved by the correction, and the time now, all in seconds
// since 1970.
struct Times {
  GuideTime start, end, now;
};

// The parts of a moment, in UTC: Y m d H M S.
std::string Part(GuideTime time, char part) {
  // floor<days> rounds toward the earlier day, so moments before 1970 still get a time of day from
  // 00:00:00 to 23:59:59; 3661 seconds is 1970-01-01, with H "01", M "01" and S "01".
  const sys_seconds moment{seconds(time)};
  const sys_days day = floor<days>(moment);
  const year_month_day date{day};
  const hh_mm_ss clock{moment - day};
  int value = 0;
  switch (part) {
    case 'Y':
      // The year is written in full and unpadded; every other part below gets two digits.
      return std::to_string(static_cast<int>(date.year()));
    case 'm':
      value = static_cast<int>(static_cast<unsigned>(date.month()));
      break;
    case 'd':
      value = static_cast<int>(static_cast<unsigned>(date.day()));
      break;
    case 'H':
      value = static_cast<int>(clock.hours().count());
      break;
    case 'M':
      value = static_cast<int>(clock.minutes().count());
      break;
    case 'S':
      value = static_cast<int>(clock.seconds().count());
      break;
    // Any other character is given back as itself, which is how Formatted keeps separators such as
    // '-' and ':' in a format.
    default:
      return std::string(1, part);
  }
  // Every value here is below 100, so two digits and the terminating zero fit in four bytes.
  char text[4];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

std::string Formatted(GuideTime time, std::string_view format) {
  std::string out;
  // Each character of the format is read as a part letter, so "Y-m-d" on time 0 gives
  // "1970-01-01".
  for (char c : format) out += Part(time, c);
  return out;
}

// A unit of seconds ("60"); 1 for anything else.
GuideTime Unit(std::string_view text) {
  GuideTime unit = 0;
  // The whole text must be a positive integer: "60" gives 60, while "", "0", "-5" or "60s" give 1,
  // so the divisions below never divide by zero.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), unit);
  return error == std::errc() && end == text.data() + text.size() && unit > 0 ? unit : 1;
}

// What a placeholder stands for; nothing when it is none.
std::optional<std::string> Value(std::string_view name, std::optional<std::string_view> argument, const Times& t) {
  // With an argument a time is formatted by it; without one it is its count of seconds as decimal
  // text.
  const auto moment = [&](GuideTime time) {
    return argument ? Formatted(time, *argument) : std::to_string(time);
  };
  if (name == "utc" || name == "start") return moment(t.start);
  if (name == "utcend" || name == "end") return moment(t.end);
  if (name == "lutc" || name == "now" || name == "timestamp") return moment(t.now);
  // Integer division truncates: a programme of 5700 s with {duration:60} gives 95, and one of 5730
  // s also gives 95.
  if (name == "duration") return std::to_string((t.end - t.start) / Unit(argument.value_or("")));
  if (name == "offset") return std::to_string((t.now - t.start) / Unit(argument.value_or("")));
  // A lone letter names a part of the start; with an argument it names nothing, so "{Y:x}" stays
  // as written.
  if (!argument && name.size() == 1 && std::string_view("YmdHMS").find(name[0]) != std::string_view::npos)
    return Part(t.start, name[0]);
  return std::nullopt;
}

std::string Expanded(std::string_view pattern, const Times& times) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    // "${" is taken as one opener; a '$' not followed by '{' is plain text, and open then points
    // at the character itself.
    const bool dollar = pattern[i] == '$' && i + 1 < pattern.size() && pattern[i + 1] == '{';
    const std::size_t open = dollar ? i + 1 : i;
    const std::size_t close = pattern[open] == '{' ? pattern.find('}', open) : std::string_view::npos;
    if (close != std::string_view::npos) {
      const std::string_view inner = pattern.substr(open + 1, close - open - 1);
      const std::size_t colon = inner.find(':');
      std::optional<std::string_view> argument;
      if (colon != std::string_view::npos) argument = inner.substr(colon + 1);
      // With no colon, substr(0, npos) takes the whole inner text as the name.
      if (const std::optional<std::string> value = Value(inner.substr(0, colon), argument, times)) {
        out += *value;
        i = close + 1;
        continue;
      }
    }
    // An unknown or unclosed placeholder is copied one character at a time, so a later '{' inside
    // it is tried again: "{a{utc}" keeps "{a" and expands "{utc}".
    out += pattern[i++];
  }
  return out;
}

// An address cut at its host, its path and its query.
struct AddressParts {
  std::string_view origin;  // "http://host:port"
  std::vector<std::string_view> path;  // its segments
  std::string_view query;   // "?a=b", or empty
};

std::optional<AddressParts> Split(std::string_view address) {
  const std::size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return std::nullopt;
  AddressParts parts;
  // The query starts at the first '?' or '#' after the scheme and is kept whole, fragment
  // included, to be put back after a rebuilt path.
  const std::size_t query = address.find_first_of("?#", scheme + 3);
  if (query != std::string_view::npos) {
    parts.query = address.substr(query);
    address = address.substr(0, query);
  }
  const std::size_t path = address.find('/', scheme + 3);
  if (path == std::string_view::npos) return std::nullopt;
  parts.origin = address.substr(0, path);
  for (std::string_view rest = address.substr(path + 1); !rest.empty();) {
    const std::size_t slash = rest.find('/');
    parts.path.push_back(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  if (parts.path.empty() || parts.path.back().empty()) return std::nullopt;
  return parts;
}

std::string Joined(const AddressParts& parts, std::size_t segments) {
  std::string out(parts.origin);
  for (std::size_t i = 0; i < segments; ++i) (out += '/') += parts.path[i];
  return out;
}

std::optional<std::string> FlussonicPattern(std::string_view channel) {
  const std::optional<AddressParts> parts = Split(channel);
  if (!parts) return std::nullopt;
  const std::string_view file = parts->path.back();
  const std::string stream = Joined(*parts, parts->path.size() - 1);
  if (file == "mpegts" || file.ends_with(".ts"))
    return stream + "/timeshift_abs-{utc}.ts" + std::string(parts->query);
  if (file.ends_with(".m3u8"))
    return stream + "/" + std::string(file.substr(0, file.size() - 5)) + "-{utc}-{duration}.m3u8" +
           std::string(parts->query);
  return std::nullopt;
}

std::optional<std::string> XcPattern(std::string_view channel) {
  std::optional<AddressParts> parts = Split(channel);
  if (!parts) return std::nullopt;
  std::vector<std::string_view>& path = parts->path;
  // A leading "live" segment is optional; what remains must be exactly three segments, the first
  // two and the id.
  if (!path.empty() && path.front() == "live") path.erase(path.begin());
  if (path.size() != 3) return std::nullopt;
  std::string id(path[2]);
  // An id without an extension is played as MPEG-TS.
  if (id.find('.') == std::string::npos) id += ".ts";
  return std::string(parts->origin) + "/timeshift/" + std::string(path[0]) + "/" + std::string(path[1]) +
         "/{duration:60}/{Y}-{m}-{d}:{H}-{M}/" + id;
}

}  // namespace

std::optional<std::string> CatchupAddress(const PlaylistCatchup& catchup, std::string_view channelAddress,
                                          GuideTime start, GuideTime stop, GuideTime now) {
  // The reach is counted in 64 bits; days of 0 or less fall back to kDefaultCatchupWatchDays,
  // which is 7 days or 604800 seconds.
  const GuideTime reach = std::int64_t{catchup.days > 0 ? catchup.days : kDefaultCatchupWatchDays} * 24 * 60 * 60;
  // Only a programme that has started, started within the reach and has a positive length is
  // played again; one that started exactly at the reach's edge is still allowed.
  if (start >= now || start < now - reach || stop <= start) return std::nullopt;
  // The correction moves start and end but not now, so {offset} counts from the corrected start.
  const GuideTime correction = std::int64_t{catchup.correctionMinutes} * 60;
  const Times times{start + correction, stop + correction, now};
  const std::string_view mode = catchup.mode;
  std::optional<std::string> pattern;
  if (mode == "append") {
    pattern = std::string(channelAddress) + catchup.source;
  } else if (mode == "shift") {
    pattern = std::string(channelAddress) + (channelAddress.find('?') == std::string_view::npos ? "?" : "&") +
              "utc={utc}&lutc={lutc}";
  } else if (!catchup.source.empty() && (mode == "default" || mode == "flussonic" || mode == "fs" || mode == "xc")) {
    pattern = catchup.source;
  } else if (mode == "flussonic" || mode == "fs") {
    pattern = FlussonicPattern(channelAddress);
  } else if (mode == "xc") {
    pattern = XcPattern(channelAddress);
  }
  if (!pattern) return std::nullopt;
  return Expanded(*pattern, times);
}
