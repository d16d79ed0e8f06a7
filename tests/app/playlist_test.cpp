/*
 * Tests the M3U playlist reader: `ReadPlaylist` takes playlist text and the playlist's own address
 * and returns a `Playlist` of channels, group names, a guide address and counts of skipped lines
 * and refused local addresses. Most cases flatten the result with `Render` and compare it to
 * expected text, then check with `ExpectWellFormed` the rules every read must keep, whatever its
 * input. Separate tests cover joined playlists with several headers, the tvg-shift fallback, very
 * long lines, `ResolveAddress` on its own, and how a playlist from the web differs from one read
 * from disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/readers/Playlist.h"
#include "platform/text/Utf8.h"

namespace {

// One line per channel in file order, with only the fields it has and its
// groups by name, then the groups in their order: a difference in any field
// shows up as a differing line.
std::string Render(const Playlist& playlist) {
  std::string out;
  // The guide line appears only when the playlist has a guide address, so the empty playlist
  // renders as just "groups:\n".
  if (!playlist.guideAddress.empty()) out += "guide " + playlist.guideAddress + "\n";
  const auto field = [&out](const char* key, std::string_view value) {
    // Empty fields are left out, so each expected line lists only the fields its entry set, always
    // in the order logo, id, tvg-name, ua, ref. `shiftMinutes` is not rendered; a separate test
    // checks it.
    if (!value.empty()) ((out += " ") += key) += "=" + std::string(value);
  };
  for (const PlaylistChannel& c : playlist.channels) {
    out += std::string(c.name) + " <" + std::string(c.address) + ">";
    field("logo", c.logo);
    field("id", c.tvgId);
    field("tvg-name", c.tvgName);
    field("ua", c.userAgent);
    field("ref", c.referrer);
    out += " @";
    for (std::size_t i = 0; i < c.groups.size(); ++i) {
      if (i) out += ";";
      // A channel's groups are indices into `playlist.groups`. An index past the end renders as
      // "<bad index>", so the comparison fails instead of reading out of range.
      out += c.groups[i] < playlist.groups.size() ? playlist.groups[c.groups[i]] : "<bad index>";
    }
    out += "\n";
  }
  out += "groups:";
  for (const std::string& group : playlist.groups) out += " " + group;
  out += "\n";
  // The skipped count is written only when it is nonzero, so most expected texts omit it.
  if (playlist.skippedLines) out += "skipped " + std::to_string(playlist.skippedLines) + "\n";
  return out;
}

// What every playlist read must hold, whatever its text.
void ExpectWellFormed(const Playlist& playlist) {
  // Marks each group that some channel names; any group still unmarked at the end has no channel.
  std::vector<bool> used(playlist.groups.size());
  for (const PlaylistChannel& c : playlist.channels) {
    // Every channel must carry at least one group; entries without one get "未分组", as the expected
    // texts show.
    EXPECT_FALSE(c.groups.empty()) << c.name;
    for (std::uint32_t g : c.groups)
      if (g < used.size()) used[g] = true;
    // The read text fields must be valid UTF-8 even when the input bytes are broken or in GB18030.
    // User agent and referrer are not checked here.
    for (std::string_view text : {c.name, c.address, c.logo, c.tvgId, c.tvgName}) EXPECT_TRUE(IsValidUtf8(text)) << text;
  }
  EXPECT_EQ(std::count(used.begin(), used.end(), false), 0) << "a group without channels";
}

// `ownAddress` is the base that relative addresses and logos resolve against; with an empty one
// they stay as written. `expected` is the `Render` output.
struct PlaylistCase {
  const char* name;
  std::string text;
  std::string ownAddress;
  std::string expected;
};

// Each case is one independent read; the trace names the failing case and both checks run on every
// case.
TEST(Playlist, reads_each_form_of_entry) {
  const PlaylistCase cases[] = {
      {"header with url-tvg, the first of the two guide attributes",
       "#EXTM3U url-tvg=\"http://g/e.xml\" x-tvg-url=\"http://g/x.xml\"\n#EXTINF:-1,One\nhttp://h/1\n", "",
       "guide http://g/e.xml\nOne <http://h/1> @未分组\ngroups: 未分组\n"},
      {"x-tvg-url alone, a comma in its unquoted list",
       "#EXTM3U x-tvg-url=http://g/a.xml,http://g/b.xml\nhttp://h/1\n", "",
       "guide http://g/a.xml,http://g/b.xml\nhttp://h/1 <http://h/1> @未分组\ngroups: 未分组\n"},
      {"attributes, unknown ones ignored",
       "#EXTINF:-1 tvg-id=\"cctv1\" tvg-name=\"CCTV1\" tvg-logo=\"http://l/1.png\" catchup=\"default\" "
       "group-title=\"央视\",CCTV-1 综合\nhttp://h/1\n",
       "", "CCTV-1 综合 <http://h/1> logo=http://l/1.png id=cctv1 tvg-name=CCTV1 @央视\ngroups: 央视\n"},
      {"semicolon-separated groups, trimmed, empty and repeated parts dropped",
       "#EXTINF:-1 group-title=\"新闻; 体育;;新闻\",A\nhttp://h/a\n#EXTINF:-1 group-title=\"体育\",B\nhttp://h/b\n", "",
       "A <http://h/a> @新闻;体育\nB <http://h/b> @体育\ngroups: 新闻 体育\n"},
      {"EXTGRP where there is no group-title",
       "#EXTINF:-1,A\n#EXTGRP: 电影 \nhttp://h/a\n#EXTINF:-1 group-title=\"剧集\",B\n#EXTGRP:电影\nhttp://h/b\n"
       "#EXTINF:-1 group-title=\"\",C\n#EXTGRP:电影\nhttp://h/c\n#EXTINF:-1,D\nhttp://h/d\n",
       "",
       "A <http://h/a> @电影\nB <http://h/b> @剧集\nC <http://h/c> @电影\nD <http://h/d> @未分组\n"
       "groups: 电影 剧集 未分组\n"},
      {"EXTVLCOPT options stay with their own channel",
       "#EXTINF:-1,A\n#EXTVLCOPT:http-user-agent=Mozilla/5.0 (X11; Linux)\n#EXTVLCOPT:http-referrer=http://r/\n"
       "#EXTVLCOPT:network-caching=1000\nhttp://h/a\n#EXTINF:-1,B\n#EXTVLCOPT:http-referer=http://r2/\nhttp://h/b\n"
       "#EXTINF:-1,C\nhttp://h/c\n",
       "",
       "A <http://h/a> ua=Mozilla/5.0 (X11; Linux) ref=http://r/ @未分组\nB <http://h/b> ref=http://r2/ @未分组\n"
       "C <http://h/c> @未分组\ngroups: 未分组\n"},
      {"bare addresses are channels named by them",
       "http://h/a\n#EXTINF:-1 group-title=\"G\",B\nhttp://h/b\nudp://@239.0.0.1:1234\n", "",
       "http://h/a <http://h/a> @未分组\nB <http://h/b> @G\nudp://@239.0.0.1:1234 <udp://@239.0.0.1:1234> @未分组\n"
       "groups: 未分组 G\n"},
      {"groups in the order of their first channel",
       "#EXTINF:-1 group-title=\"二\",A\nhttp://h/a\n#EXTINF:-1 group-title=\"一\",B\nhttp://h/b\n#EXTINF:-1,C\n"
       "http://h/c\n#EXTINF:-1 group-title=\"二\",D\nhttp://h/d\n#EXTINF:-1 group-title=\"一;三\",E\nhttp://h/e\n",
       "",
       "A <http://h/a> @二\nB <http://h/b> @一\nC <http://h/c> @未分组\nD <http://h/d> @二\nE <http://h/e> @一;三\n"
       "groups: 二 一 未分组 三\n"},
      {"byte order mark before the header",
       "\xEF\xBB\xBF#EXTM3U url-tvg=\"http://g/e.xml\"\n#EXTINF:-1,A\nhttp://h/a\n", "",
       "guide http://g/e.xml\nA <http://h/a> @未分组\ngroups: 未分组\n"},
      {"CR LF and lone CR line ends", "#EXTINF:-1,A\r\nhttp://h/a\r\n#EXTINF:-1,B\rhttp://h/b\r\r\nhttp://h/c", "",
       "A <http://h/a> @未分组\nB <http://h/b> @未分组\nhttp://h/c <http://h/c> @未分组\ngroups: 未分组\n"},
      {"blank lines, comments and unknown directives",
       "\n\n  \t\n# a comment\n#EXTINF:-1,A\n\n#EXT-X-UNKNOWN:x\n#KODIPROP:y\n   http://h/a  \n\n", "",
       "A <http://h/a> @未分组\ngroups: 未分组\n"},
      {"missing quotes: values end at a space or a comma",
       "#EXTINF:-1 tvg-id=abc group-title=News,A B\nhttp://h/a\n#EXTINF:-1 tvg-name=T\nhttp://h/b\n", "",
       "A B <http://h/a> id=abc @News\nT <http://h/b> tvg-name=T @未分组\ngroups: News 未分组\n"},
      {"unclosed quote: the value runs to the last comma, or to the end with no name",
       "#EXTINF:-1 tvg-name=\"CCTV 5,CCTV-5 体育\nhttp://h/5\n#EXTINF:-1 tvg-name=\"CCTV 6\nhttp://h/6\n"
       "#EXTINF:-1 tvg-id=\"x\nhttp://h/7\n#EXTINF:-1,After\nhttp://h/8\n",
       "",
       "CCTV-5 体育 <http://h/5> tvg-name=CCTV 5 @未分组\nCCTV 6 <http://h/6> tvg-name=CCTV 6 @未分组\n"
       "http://h/7 <http://h/7> id=x @未分组\nAfter <http://h/8> @未分组\ngroups: 未分组\n"},
      {"a comma inside a quoted value is not the name's comma",
       "#EXTINF:-1 tvg-name=\"A, B\" group-title=\"X,Y\",Name, with comma\nhttp://h/a\n", "",
       "Name, with comma <http://h/a> tvg-name=A, B @X,Y\ngroups: X,Y\n"},
      {"an empty name is the tvg-name, else the address",
       "#EXTINF:-1 tvg-name=\"T\",\nhttp://h/1\n#EXTINF:-1,  \nhttp://h/2\n", "",
       "T <http://h/1> tvg-name=T @未分组\nhttp://h/2 <http://h/2> @未分组\ngroups: 未分组\n"},
      {"relative addresses against an http address",
       "#EXTINF:-1 tvg-logo=\"logos/1.png\",A\na.m3u8\n#EXTINF:-1 tvg-logo=\"//img/2.png\",B\n../b.m3u8\n/c.m3u8\n"
       "//cdn/d.m3u8\nrtmp://r/live\n",
       "http://h/lists/tv.m3u?token=1",
       "A <http://h/lists/a.m3u8> logo=http://h/lists/logos/1.png @未分组\n"
       "B <http://h/b.m3u8> logo=http://img/2.png @未分组\n/c.m3u8 <http://h/c.m3u8> @未分组\n"
       "//cdn/d.m3u8 <http://cdn/d.m3u8> @未分组\nrtmp://r/live <rtmp://r/live> @未分组\ngroups: 未分组\n"},
      {"relative addresses against a file path",
       "#EXTINF:-1 tvg-logo=\"../logos/1.png\",A\na.ts\nsub/b.ts\n/abs/c.ts\nhttp://h/d\n", "/home/u/tv/list.m3u",
       "A </home/u/tv/a.ts> logo=/home/u/tv/../logos/1.png @未分组\nsub/b.ts </home/u/tv/sub/b.ts> @未分组\n"
       "/abs/c.ts </abs/c.ts> @未分组\nhttp://h/d <http://h/d> @未分组\ngroups: 未分组\n"},
      {"GB18030 file, with a character GBK lacks",
       "#EXTINF:-1 group-title=\"\xD1\xEB\xCA\xD3\",\xD6\xD0 \x94\x39\xFC\x36\nhttp://h/1\n", "",
       "中 😀 <http://h/1> @央视\ngroups: 央视\n"},
      {"invalid UTF-8 replaced, one mark per broken sequence",
       "#EXTINF:-1,Bad\xFF name \xE4\xB8\nhttp://h/\xC0\x80x\n#EXTINF:-1,Next\nhttp://h/n\n", "",
       "Bad\uFFFD name \uFFFD <http://h/\uFFFD\uFFFDx> @未分组\nNext <http://h/n> @未分组\ngroups: 未分组\n"},
      {"a byte order mark keeps broken UTF-8 from being read as GB18030",
       "\xEF\xBB\xBF#EXTINF:-1,\xD6\xD0\nhttp://h/1\n", "", "\uFFFD\uFFFD <http://h/1> @未分组\ngroups: 未分组\n"},
      {"EXTINF without address is dropped with its options and counted",
       "#EXTINF:-1,Lost\n#EXTVLCOPT:http-user-agent=U\n#EXTINF:-1,Kept\nhttp://h/k\n#EXTINF:-1,End\n", "",
       "Kept <http://h/k> @未分组\ngroups: 未分组\nskipped 2\n"},
      {"empty playlist", "", "", "groups:\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each read starts from scratch, so state such as the header's guide or a pending `#EXTINF`
    // cannot leak from one case into the next.
    const Playlist playlist = ReadPlaylist(c.text, c.ownAddress);
    EXPECT_EQ(Render(playlist), c.expected);
    ExpectWellFormed(playlist);
  }
}

// Playlists joined into one (a second #EXTM3U line): every header's guides
// are kept, each once, in order.
TEST(Playlist, every_header_names_its_guides) {
  const Playlist playlist = ReadPlaylist(
      "#EXTM3U url-tvg=\"http://a/one.xml, http://a/two.xml\"\n#EXTINF:-1,A\nhttp://h/a\n"
      "#EXTM3U x-tvg-url=\"http://b/three.xml.gz,http://a/two.xml\"\n#EXTINF:-1,B\nhttp://h/b\n"
      "#EXTM3U\n#EXTINF:-1,C\nhttp://h/c\n",
      "http://lists.example/tv.m3u");
  EXPECT_EQ(playlist.channels.size(), 3u);
  // Guides are joined with commas in first-seen order, with the duplicate dropped: one, two, then
  // three.
  EXPECT_EQ(playlist.guideAddress, "http://a/one.xml,http://a/two.xml,http://b/three.xml.gz");
}

// tvg-shift, in hours: a channel's own, else the last header's before it.
TEST(Playlist, a_channel_takes_its_own_shift_or_its_headers) {
  // Shifts in hours become minutes. The header's 2 gives 120; the channels' own -1 and +5.5 give
  // -60 and 330. Unreadable "soon" and out-of-range 48 fall back to the header's 120. The bare
  // second header sets no shift, so its channel still gets 120, and the unquoted -3 of the third
  // gives -180.
  const Playlist playlist = ReadPlaylist(
      "#EXTM3U tvg-shift=\"2\"\n"
      "#EXTINF:-1,Header\nhttp://h/1\n"
      "#EXTINF:-1 tvg-shift=\"-1\",Own\nhttp://h/2\n"
      "#EXTINF:-1 tvg-shift=\"+5.5\",Half\nhttp://h/3\n"
      "#EXTINF:-1 tvg-shift=\"soon\",Unreadable\nhttp://h/4\n"
      "#EXTINF:-1 tvg-shift=\"48\",Too far\nhttp://h/5\n"
      "#EXTM3U\n#EXTINF:-1,Second list\nhttp://h/6\n"
      "#EXTM3U tvg-shift=-3\n#EXTINF:-1,Third list\nhttp://h/7\n");
  std::vector<std::int32_t> shifts;
  for (const PlaylistChannel& channel : playlist.channels) shifts.push_back(channel.shiftMinutes);
  EXPECT_EQ(shifts, (std::vector<std::int32_t>{120, -60, 330, 120, 120, 120, -180}));
}

TEST(Playlist, very_long_lines_are_read_whole) {
  std::string name;
  // 1<<20 copies of a three-byte character: a name of 3 MiB on one line.
  for (int i = 0; i < 1 << 20; ++i) name += "名";
  // 2<<20 is 2 MiB of 'x' inside the logo address.
  const std::string logo = "http://l/" + std::string(2 << 20, 'x') + ".png";
  // The first entry's unclosed quote spans megabytes too.
  const std::string text = "#EXTINF:-1 tvg-id=\"" + std::string(3 << 20, 'y') + "\n#EXTINF:-1 tvg-logo=\"" + logo +
                           "\"," + name + "\r\nhttp://h/1\r\n#EXTINF:-1,Next\r\nhttp://h/2\r\n";
  // Called without an own address; every address here is already absolute.
  const Playlist playlist = ReadPlaylist(text);
  ASSERT_EQ(playlist.channels.size(), 2u);
  EXPECT_EQ(playlist.channels[0].name, name);
  EXPECT_EQ(playlist.channels[0].logo, logo);
  EXPECT_EQ(playlist.channels[1].name, "Next");
  // The one skipped entry is the multi-megabyte first `#EXTINF`, which has no address of its own.
  EXPECT_EQ(playlist.skippedLines, 1u);
}

// One resolution: `reference` read relative to `base`, with the expected full address.
struct ResolveCase {
  const char* base;
  const char* reference;
  const char* expected;
};

// The URL cases follow RFC 3986 reference resolution, where dot segments are removed. The
// file-path cases only join to the directory and keep "..", and a base with no directory leaves
// the reference unchanged.
TEST(Playlist, resolves_addresses) {
  const ResolveCase cases[] = {
      // RFC 3986's own examples.
      {"http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "./g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "g/", "http://a/b/c/g/"},
      {"http://a/b/c/d;p?q", "/g", "http://a/g"},
      {"http://a/b/c/d;p?q", "//g", "http://g"},
      {"http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y"},
      {"http://a/b/c/d;p?q", "g?y", "http://a/b/c/g?y"},
      {"http://a/b/c/d;p?q", "#s", "http://a/b/c/d;p?q#s"},
      {"http://a/b/c/d;p?q", "g?y#s", "http://a/b/c/g?y#s"},
      {"http://a/b/c/d;p?q", ";x", "http://a/b/c/;x"},
      {"http://a/b/c/d;p?q", "", "http://a/b/c/d;p?q"},
      {"http://a/b/c/d;p?q", ".", "http://a/b/c/"},
      {"http://a/b/c/d;p?q", "..", "http://a/b/"},
      {"http://a/b/c/d;p?q", "../g", "http://a/b/g"},
      {"http://a/b/c/d;p?q", "../../g", "http://a/g"},
      {"http://a/b/c/d;p?q", "../../../g", "http://a/g"},
      {"http://a/b/c/d;p?q", "/./g", "http://a/g"},
      {"http://a/b/c/d;p?q", "/../g", "http://a/g"},
      {"http://a/b/c/d;p?q", "g.", "http://a/b/c/g."},
      {"http://a/b/c/d;p?q", "..g", "http://a/b/c/..g"},
      {"http://a/b/c/d;p?q", "./g/.", "http://a/b/c/g/"},
      {"http://a/b/c/d;p?q", "g;x=1/../y", "http://a/b/c/y"},
      {"http://a/b/c/d;p?q", "g:h", "g:h"},
      // A playlist's own address.
      {"https://h", "x.m3u8", "https://h/x.m3u8"},
      {"http://h/p/list.m3u?t=1#top", "a.ts", "http://h/p/a.ts"},
      {"http://h/p/list.m3u", "rtp://239.1.1.1:5000", "rtp://239.1.1.1:5000"},
      {"http://h/p/list.m3u", "udp://@239.0.0.1:1234", "udp://@239.0.0.1:1234"},
      // File paths: joined to the directory, ".." kept.
      {"/home/u/tv/list.m3u", "a.ts", "/home/u/tv/a.ts"},
      {"/home/u/tv/list.m3u", "../b.ts", "/home/u/tv/../b.ts"},
      {"/home/u/tv/list.m3u", "/abs.ts", "/abs.ts"},
      {"/home/u/tv/list.m3u", "https://h/x", "https://h/x"},
      {"dir/list.m3u", "a.ts", "dir/a.ts"},
      {"list.m3u", "a.ts", "a.ts"},
      {"", "a.ts", "a.ts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + c.reference);
    // `ResolveAddress` is called directly, with no playlist around it.
    EXPECT_EQ(ResolveAddress(c.base, c.reference), c.expected);
  }
}

// A playlist from the web names only what is on the network: its local
// streams, logos and guides are left out and counted, malformed addresses
// dropped; a playlist on disk may name local files.
TEST(Playlist, a_playlist_from_the_web_names_nothing_local) {
  // One text mixes network addresses, local schemes (file:, FILE:, v4l2:), bare paths and an
  // address carrying an escape sequence (G).
  const std::string text =
      "#EXTM3U url-tvg=\"file:///home/u/guide.xml, guide.xml.gz ,/etc/guide.xml\"\n"
      "#EXTINF:-1 tvg-logo=\"file:///home/u/private.png\",A\nhttp://h/a.ts\n"
      "#EXTINF:-1,B\nfile:///etc/passwd\n"
      "#EXTINF:-1 tvg-logo=\"rtsp://h/logo.png\",C\nrtsp://h/c\n"
      "#EXTINF:-1,D\nv4l2:///dev/video0\n"
      "#EXTINF:-1,E\nFILE:/etc/hostname\n"
      "#EXTINF:-1 tvg-logo=\"/logo.png\",F\n/f.m3u8\n"
      "#EXTINF:-1,G\nhttp://h/g.ts\x1B[2J\n";
  // The same text read twice; only the own address differs, so any difference in the output comes
  // from where the playlist came from.
  const PlaylistCase cases[] = {
      {"from the web", text, "http://h/list.m3u",
       "guide guide.xml.gz,/etc/guide.xml\n"
       "A <http://h/a.ts> @未分组\n"
       "C <rtsp://h/c> @未分组\n"
       "F <http://h/f.m3u8> logo=http://h/logo.png @未分组\n"
       "groups: 未分组\nskipped 1\n"},
      {"from a file", text, "/home/u/list.m3u",
       "guide file:///home/u/guide.xml,guide.xml.gz,/etc/guide.xml\n"
       "A <http://h/a.ts> logo=file:///home/u/private.png @未分组\n"
       "B <file:///etc/passwd> @未分组\n"
       "C <rtsp://h/c> logo=rtsp://h/logo.png @未分组\n"
       "D <v4l2:///dev/video0> @未分组\n"
       "E <FILE:/etc/hostname> @未分组\n"
       "F </f.m3u8> logo=/logo.png @未分组\n"
       "groups: 未分组\nskipped 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Playlist playlist = ReadPlaylist(c.text, c.ownAddress);
    EXPECT_EQ(Render(playlist), c.expected);
    ExpectWellFormed(playlist);
  }
  // file: guide, two logos (file:, rtsp:), three streams (file:, v4l2:, FILE:).
  EXPECT_EQ(ReadPlaylist(text, "http://h/list.m3u").localAddressesRefused, 6u);
  EXPECT_EQ(ReadPlaylist(text, "/home/u/list.m3u").localAddressesRefused, 0u);
  // `LocalAddressesRefused` turns the count into the message shown to the user. An https own
  // address counts as the web, just as http does.
  EXPECT_EQ(LocalAddressesRefused(ReadPlaylist(text, "https://h/list.m3u")), "6 个本地地址已忽略");
}

}  // namespace
