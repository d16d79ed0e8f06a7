// Catch-up: the attributes a playlist gives, on a channel or in its
// header, and the address each mode makes of a past programme.
#include <gtest/gtest.h>

#include "app/model/Catchup.h"
#include "app/readers/Playlist.h"

namespace {

// Every case is worked from these three times: the programme lasts 2700 seconds (kStop minus
// kStart) and kNow is 3600 seconds after its start, which is the {duration} and {offset} of the
// default mode.
constexpr GuideTime kStart = 1797163200;  // 2026-12-13T12:00:00Z
constexpr GuideTime kStop = kStart + 45 * 60;
// The same moment is passed as now to every case, so {lutc}, {now} and {timestamp} all become
// 1797166800.
constexpr GuideTime kNow = kStart + 60 * 60;

// The table also fixes the units: {duration:60} and {offset:60} divide by 60 (2700 gives 45, 3600
// gives 60), and {lutc:H} gives hour 13 because lutc is kNow, one hour after the start.
TEST(Catchup, every_mode_and_placeholder_makes_its_address) {
  // Each row gives a catch-up as mode, source, then optionally days and correction in minutes,
  // plus the live address and the programme's times.
  const struct {
    const char* what;
    PlaylistCatchup catchup;
    const char* channel;
    // The correction row shifts both times by 60 minutes: 1797163200 plus 3600 is 1797166800 and
    // 1797165900 plus 3600 is 1797169500, while lutc stays kNow.
    GuideTime start, stop;
    const char* address;  // "" for none
  } cases[] = {
      {"default: times in seconds", {"default", "http://127.0.0.1/cu/{utc}/{utcend}/{lutc}/{duration}/{offset}"},
       "http://127.0.0.1/live.ts", kStart, kStop, "http://127.0.0.1/cu/1797163200/1797165900/1797166800/2700/3600"},
      {"default: other names, with and without $",
       {"default", "http://127.0.0.1/cu?a=${start}&b=${end}&c=${timestamp}&d={start}&e={end}&f={now}&g={timestamp}"},
       "http://127.0.0.1/live.ts", kStart, kStop,
       "http://127.0.0.1/cu?a=1797163200&b=1797165900&c=1797166800&d=1797163200&e=1797165900&f=1797166800&g=1797166800"},
      {"default: the start's parts", {"default", "http://127.0.0.1/{Y}/{m}/{d}/{H}{M}{S}.ts"}, "http://127.0.0.1/live.ts",
       kStart + 5 * 60 + 7, kStop, "http://127.0.0.1/2026/12/13/120507.ts"},
      {"default: formats and units",
       {"default", "http://127.0.0.1/{utc:Y-m-d H:M:S}/{utcend:YmdHMS}/{lutc:H}/{duration:60}/{offset:60}"},
       "http://127.0.0.1/live.ts", kStart, kStop, "http://127.0.0.1/2026-12-13 12:00:00/20261213124500/13/45/60"},
      {"default: an unknown placeholder stays", {"default", "http://127.0.0.1/{foo}/{utc}/{"}, "http://127.0.0.1/x",
       kStart, kStop, "http://127.0.0.1/{foo}/1797163200/{"},
      {"default with no source", {"default", ""}, "http://127.0.0.1/live.ts", kStart, kStop, ""},
      {"append", {"append", "?start={utc}&dur={duration}"}, "http://127.0.0.1/live/1.m3u8", kStart, kStop,
       "http://127.0.0.1/live/1.m3u8?start=1797163200&dur=2700"},
      {"shift", {"shift", ""}, "http://127.0.0.1/live/1.m3u8", kStart, kStop,
       "http://127.0.0.1/live/1.m3u8?utc=1797163200&lutc=1797166800"},
      {"shift, after a query", {"shift", ""}, "http://127.0.0.1/live/1.m3u8?token=a", kStart, kStop,
       "http://127.0.0.1/live/1.m3u8?token=a&utc=1797163200&lutc=1797166800"},
      {"flussonic HLS", {"flussonic", ""}, "http://127.0.0.1:8080/ch1/index.m3u8?token=abc", kStart, kStop,
       "http://127.0.0.1:8080/ch1/index-1797163200-2700.m3u8?token=abc"},
      {"fs HLS, another name", {"fs", ""}, "http://127.0.0.1/a/b/video.m3u8", kStart, kStop,
       "http://127.0.0.1/a/b/video-1797163200-2700.m3u8"},
      {"fs MPEG-TS", {"fs", ""}, "http://127.0.0.1/ch1/mpegts?token=abc", kStart, kStop,
       "http://127.0.0.1/ch1/timeshift_abs-1797163200.ts?token=abc"},
      {"flussonic, a source given", {"flussonic", "http://127.0.0.1/fs/{utc}"}, "http://127.0.0.1/ch1/index.m3u8",
       kStart, kStop, "http://127.0.0.1/fs/1797163200"},
      {"flussonic, not its form", {"flussonic", ""}, "http://127.0.0.1/ch1/", kStart, kStop, ""},
      {"xc", {"xc", ""}, "http://127.0.0.1:8080/live/user/pass/123.ts", kStart, kStop,
       "http://127.0.0.1:8080/timeshift/user/pass/45/2026-12-13:12-00/123.ts"},
      {"xc without live/ or a form", {"xc", ""}, "http://127.0.0.1/user/pass/123", kStart, kStop,
       "http://127.0.0.1/timeshift/user/pass/45/2026-12-13:12-00/123.ts"},
      {"xc, not its form", {"xc", ""}, "http://127.0.0.1/123.ts", kStart, kStop, ""},
      {"a correction moves the programme's times", {"default", "http://127.0.0.1/{utc}-{utcend}/{lutc}", 0, 60},
       "http://127.0.0.1/x", kStart, kStop, "http://127.0.0.1/1797166800-1797169500/1797166800"},
      {"on now: from its start", {"shift", ""}, "http://127.0.0.1/x", kStart, kNow + 60, "http://127.0.0.1/x?utc=1797163200&lutc=1797166800"},
      {"not started yet", {"shift", ""}, "http://127.0.0.1/x", kNow + 60, kNow + 120, ""},
      {"further back than its days", {"shift", "", 1}, "http://127.0.0.1/x", kNow - 25 * 3600, kNow - 24 * 3600, ""},
      {"within its days", {"shift", "", 2}, "http://127.0.0.1/x", kNow - 25 * 3600, kNow - 24 * 3600,
       "http://127.0.0.1/x?utc=1797076800&lutc=1797166800"},
      {"further back than a week, days not said", {"shift", ""}, "http://127.0.0.1/x", kNow - 8 * 86400,
       kNow - 8 * 86400 + 60, ""},
      {"a mode unknown", {"vod", "http://127.0.0.1/{utc}"}, "http://127.0.0.1/x", kStart, kStop, ""},
  };
  // The day limits are traced here: a start 25 hours before kNow (1797076800) is refused with one
  // day allowed, accepted with two, and eight days back is refused when no days are given.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An absent address becomes the empty string, so rows expecting none compare against "".
    EXPECT_EQ(CatchupAddress(c.catchup, c.channel, c.start, c.stop, kNow).value_or(""), c.address);
  }
}

// A header's catch-up is every later channel's, each attribute overridden
// by the channel's own; a source alone is the default mode; "disabled"
// and a local source from the web are none.
TEST(Catchup, a_playlist_gives_it_in_its_header_and_on_each_channel) {
  // Two #EXTM3U lines give two headers; the second, with empty attributes, takes the first
  // header's catch-up away from every channel after it.
  const Playlist playlist = ReadPlaylist(
      "#EXTM3U catchup=\"shift\" catchup-days=\"3\" catchup-correction=\"-1.5\"\n"
      "#EXTINF:-1,Header's\nhttp://127.0.0.1/a.ts\n"
      "#EXTINF:-1 catchup-days=\"5\",Days of its own\nhttp://127.0.0.1/b.ts\n"
      "#EXTINF:-1 catchup-source=\"?t={utc}\" CATCHUP=\"Append\",Appended\nhttp://127.0.0.1/c.ts\n"
      "#EXTINF:-1 catchup=\"disabled\",None\nhttp://127.0.0.1/d.ts\n"
      "#EXTM3U catchup=\"\" catchup-days=\"\" catchup-correction=\"0\"\n"
      "#EXTINF:-1,After a header without\nhttp://127.0.0.1/e.ts\n"
      "#EXTINF:-1 catchup-source=\"http://127.0.0.1/cu/{utc}\",Source alone\nhttp://127.0.0.1/f.ts\n"
      "#EXTINF:-1 catchup-source=\"file:///etc/passwd?{utc}\",Local\nhttp://127.0.0.1/g.ts\n",
      "http://127.0.0.1/tv.m3u");
  // Header lines are not channels: seven #EXTINF entries give seven channels.
  ASSERT_EQ(playlist.channels.size(), 7u);
  const auto catchup = [&](std::size_t i) {
    // CatchupOf returns null when a channel has no catch-up, which the lambda reports as "none".
    const PlaylistCatchup* c = playlist.CatchupOf(playlist.channels[i]);
    return c ? c->mode + "|" + c->source + "|" + std::to_string(c->days) + "|" + std::to_string(c->correctionMinutes)
             : std::string("none");
  };
  // The header's correction of -1.5 comes back as -90 minutes.
  EXPECT_EQ(catchup(0), "shift||3|-90");
  EXPECT_EQ(catchup(1), "shift||5|-90");
  // An upper-case attribute name and mode still give "append", and the header's days and
  // correction fill what the channel leaves unsaid.
  EXPECT_EQ(catchup(2), "append|?t={utc}|3|-90");
  EXPECT_EQ(catchup(3), "none");
  // The channel after the second header gets no catch-up at all, not the first header's.
  EXPECT_EQ(catchup(4), "none");
  // With only a source and no header catch-up, the mode is default and days and correction are 0.
  EXPECT_EQ(catchup(5), "default|http://127.0.0.1/cu/{utc}|0|0");
  EXPECT_EQ(catchup(6), "none");
  // The file source read from a playlist fetched over http is the one address refused and counted.
  EXPECT_EQ(playlist.localAddressesRefused, 1u);
}

}  // namespace
