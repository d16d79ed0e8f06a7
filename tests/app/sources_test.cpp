// Channel sources: the saved list of them, and playlists read from files
// and from a real HTTP server into the channel list, as `znv --list`
// writes them.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/favourites/Favourites.h"
#include "app/settings/Settings.h"
#include "app/sources/Listing.h"
#include "app/sources/Sources.h"
#include "tests/support/Gzip.h"
#include "tests/support/ListTest.h"
#include "tests/support/LocalServer.h"

namespace fs = std::filesystem;

namespace {

class Sources : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("znv-sources-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string File(const std::string& name, const std::string& text) {
    std::ofstream(folder / name, std::ios::binary) << text;
    return (folder / name).string();
  }

  // What `znv --list` prints and answers for these sources.
  struct Listed {
    int status;
    std::string out, errors;
  };
  Listed List(const std::vector<std::string>& addresses, const HttpOptions& options = PlaylistFetchOptions({})) {
    std::ostringstream out, errors;
    const int status = ListSources(addresses, options, out, errors);
    return {status, out.str(), errors.str()};
  }

  fs::path folder;
};

TEST_F(Sources, the_saved_sources_round_trip_and_a_missing_file_gives_the_directory) {
  const fs::path file = folder / "config" / "znv" / "sources";
  EXPECT_EQ(ReadSources(file), DefaultSources());
  const std::vector<Source> sources = {DefaultSources()[0],
                                       {Source::Kind::kPlaylist, "我的列表", "/home/me/tv.m3u", "/home/me/guide.xml.gz"},
                                       PlaylistSource("http://lists.example/iptv/cn.m3u8?token=1")};
  EXPECT_EQ(sources[2].name, "cn");
  ASSERT_TRUE(WriteSources(file, sources));
  EXPECT_EQ(ReadSources(file), sources);
  // A person's edits: comments, blank lines, CR LF, a line that names no source.
  std::ofstream(file) << "# mine\r\n\r\nplaylist\tA\t/a.m3u\r\nsomething else\nplaylist\tno address\ndirectory\n";
  EXPECT_EQ(ReadSources(file), (std::vector<Source>{{Source::Kind::kPlaylist, "A", "/a.m3u", ""},
                                                    {Source::Kind::kDirectory, "频道目录", "", ""}}));
}

// The favourites' file as a person may leave it: comments, blank lines,
// CR LF, lines that name no channel, a favourite written twice.
// A volume in the settings is a number from 0 to 1; what is not a finite
// number leaves the default.
TEST_F(Sources, the_settings_take_only_a_finite_volume) {
  const fs::path file = folder / "settings";
  const struct {
    const char* text;
    double volume;
  } cases[] = {{"0.25", 0.25}, {"7", 1}, {"-1", 0}, {"nan", 1}, {"inf", 1}, {"-inf", 1}, {"loud", 1}};
  for (const auto& c : cases) {
    std::ofstream(file) << "volume=" << c.text << "\n";
    EXPECT_EQ(ReadSettings(file).volume, c.volume) << c.text;
  }
}

TEST_F(Sources, the_saved_favourites_read_a_persons_edits) {
  const fs::path file = folder / "config" / "znv" / "favourites";
  EXPECT_TRUE(ReadFavourites(file).empty());
  const std::vector<Favourite> favourites = {{"http://h/tv.m3u", "http://h/1\tone"}, {"", "play.asp?id=2"}};
  ASSERT_TRUE(WriteFavourites(file, favourites));
  EXPECT_EQ(ReadFavourites(file),
            (std::vector<Favourite>{{"http://h/tv.m3u", "http://h/1 one"}, {"", "play.asp?id=2"}}));
  std::ofstream(file) << "# mine\r\n\r\nplaylist\t/a.m3u\thttp://h/a\r\nplaylist\t/a.m3u\nplaylist\t\thttp://h/b\n"
                         "directory\nsomething\tp?1\ndirectory\tp?1\nplaylist\t/a.m3u\thttp://h/a\n";
  EXPECT_EQ(ReadFavourites(file), (std::vector<Favourite>{{"/a.m3u", "http://h/a"}, {"", "p?1"}}));
}

TEST_F(Sources, playlist_files_are_listed_group_by_group_with_escapes_and_labels) {
  const std::string news = File("news.m3u",
                                "#EXTM3U\n#EXTINF:-1 tvg-logo=\"logos/a.png\" group-title=\"新闻;体育\",قناة\tA\n"
                                "http://h/a\n#EXTINF:-1,Back\\slash\nb.m3u8\n");
  const Listed one = List({news});
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.errors, "");
  EXPECT_EQ(one.out, "G\t新闻\nI\thttp://h/a\tقناة\\tA\t" + (folder / "logos/a.png").string() +
                         "\nG\t体育\nI\thttp://h/a\tقناة\\tA\t" + (folder / "logos/a.png").string() +
                         "\nG\t未分组\nI\t" + (folder / "b.m3u8").string() + "\tBack\\\\slash\t\n");
  // A terminal acts on none of a name's control characters: C0, DEL and
  // C1 (here CSI, U+009B) come out as the bytes they are.
  const std::string hostile = File("hostile.m3u", "#EXTINF:-1,\x1B[2J\x07" "A\x7F\xC2\x9B" "31mB\nhttp://h/e\n");
  EXPECT_EQ(List({hostile}).out, "G\t未分组\nI\thttp://h/e\t\\x1B[2J\\x07A\\x7F\\xC2\\x9B31mB\t\n");
  // Two sources: groups carry their source's name; one that cannot be read
  // is named and ends in a failure, the other still listed.
  const std::string sport = File("sport.m3u", "#EXTINF:-1 group-title=\"体育\",S\nhttp://h/s\n");
  const Listed two = List({sport, (folder / "missing.m3u").string()});
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(two.out, "G\t体育 · sport\nI\thttp://h/s\tS\t\n");
  EXPECT_NE(two.errors.find("missing.m3u: 无法打开文件"), std::string::npos);
}

TEST_F(Sources, playlists_from_a_server_resolve_follow_and_fail_in_words) {
  LocalServer server;
  const std::string playlist = "#EXTINF:-1 tvg-logo=\"/logos/1.png\" group-title=\"G\",One\nlive/1.m3u8\n";
  std::atomic<bool> stop{false};
  server.server().Get("/lists/tv.m3u", [&](const httplib::Request&, httplib::Response& r) {
    r.set_content(playlist, "audio/x-mpegurl");
  });
  server.server().Get("/moved.m3u", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/lists/tv.m3u"); });
  server.server().Get("/packed.m3u", [&](const httplib::Request& q, httplib::Response& r) {
    // Only to a client that asked for it.
    if (q.get_header_value("Accept-Encoding").find("gzip") == std::string::npos) return void(r.status = 406);
    r.set_header("Content-Encoding", "gzip");
    r.set_content(Gzipped(playlist), "audio/x-mpegurl");
  });
  server.server().Get("/big.m3u", [&](const httplib::Request&, httplib::Response& r) {
    r.set_content(playlist + std::string(4096, '\n'), "audio/x-mpegurl");
  });
  server.server().Get("/stall.m3u", [&](const httplib::Request&, httplib::Response& r) {
    // Headers, then nothing.
    r.set_chunked_content_provider("audio/x-mpegurl", [&](std::size_t, httplib::DataSink&) {
      for (int i = 0; i < 50 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return false;
    });
  });
  const std::string listed = "G\tG\nI\t" + server.Url("/lists/live/1.m3u8") + "\tOne\t" + server.Url("/logos/1.png") + "\n";
  EXPECT_EQ(List({server.Url("/lists/tv.m3u")}).out, listed);
  // Relative addresses resolve against where the playlist came from.
  EXPECT_EQ(List({server.Url("/moved.m3u")}).out, listed);
  EXPECT_EQ(List({server.Url("/packed.m3u")}).out,
            "G\tG\nI\t" + server.Url("/live/1.m3u8") + "\tOne\t" + server.Url("/logos/1.png") + "\n");

  HttpOptions small = PlaylistFetchOptions({});
  small.maxBytes = 1024;
  small.stallTimeoutMs = 1000;
  const struct {
    const char* path;
    const char* words;
  } failures[] = {
      {"/missing.m3u", "HTTP 404"},
      {"/big.m3u", "太大"},
      {"/stall.m3u", "没有应答"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.path);
    const Listed failed = List({server.Url(f.path)}, small);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.errors.find(f.words), std::string::npos) << failed.errors;
  }
  stop = true;
}

}  // namespace

namespace {

// The logo cache keeps within its bound by dropping the least recently
// used logos, each with its validators.
TEST_F(Sources, the_logo_cache_drops_the_least_recently_used_first) {
  const auto now = fs::file_time_type::clock::now();
  for (int i = 0; i < 4; ++i) {
    const std::string key = "logo" + std::to_string(i);
    File(key + ".logo", std::string(100, 'x'));
    File(key + ".meta", "http://l/" + key + "\n\n\n");
    fs::last_write_time(folder / (key + ".logo"), now - std::chrono::hours(10 - i));  // logo0 the oldest
  }
  TrimLogoCache(folder, 400);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 8);
  TrimLogoCache(folder, 250);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(fs::exists(folder / ("logo" + std::to_string(i) + ".logo")), i >= 2) << i;
  EXPECT_FALSE(fs::exists(folder / "logo1.meta"));
  EXPECT_TRUE(fs::exists(folder / "logo2.meta"));
}

}  // namespace
