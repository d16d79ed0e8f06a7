// Channel sources: the saved list of them, and playlists read from files
// and from a real HTTP server into the channel list, as `znv --list`
// writes them.
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "app/cli/CommandLineModes.h"
#include "app/logos/Logos.h"
#include "app/model/Favourite.h"
#include "app/model/Settings.h"
#include "app/model/Source.h"
#include "app/model/Verdicts.h"
#include "app/net/PlaylistFetch.h"
#include "app/store/StateFiles.h"
#include "platform/files/LineFile.h"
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
  // A first change starts from the default sources.
  for (const Source& added : {sources[1], sources[2]}) ASSERT_TRUE(AddSourceTo(file, added));
  EXPECT_EQ(ReadSources(file), sources);
  ASSERT_TRUE(RemoveSourceFrom(file, sources[1]));
  EXPECT_EQ(ReadSources(file), (std::vector<Source>{sources[0], sources[2]}));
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
  for (const Favourite& favourite : {Favourite{"http://h/tv.m3u", "http://h/1\tone"}, Favourite{"", "play.asp?id=2"},
                                     Favourite{"", "play.asp?id=2"}})
    ASSERT_TRUE(AddFavouriteTo(file, favourite));
  EXPECT_EQ(ReadFavourites(file),
            (std::vector<Favourite>{{"http://h/tv.m3u", "http://h/1 one"}, {"", "play.asp?id=2"}}));
  ASSERT_TRUE(RemoveFavouriteFrom(file, {"http://h/tv.m3u", "http://h/1\tone"}));
  EXPECT_EQ(ReadFavourites(file), (std::vector<Favourite>{{"", "play.asp?id=2"}}));
  std::ofstream(file) << "# mine\r\n\r\nplaylist\t/a.m3u\thttp://h/a\r\nplaylist\t/a.m3u\nplaylist\t\thttp://h/b\n"
                         "directory\nsomething\tp?1\ndirectory\tp?1\nplaylist\t/a.m3u\thttp://h/a\n";
  EXPECT_EQ(ReadFavourites(file), (std::vector<Favourite>{{"/a.m3u", "http://h/a"}, {"", "p?1"}}));
}

// Every state file: a line this version cannot read (a hand edit, a later
// version's record) is counted when read and is still there, unchanged and
// in its place, after a change of the file.
TEST_F(Sources, a_state_files_unreadable_lines_survive_its_changes) {
  const std::string foreign = "something\ta later version wrote";
  const fs::path file = folder / "state";
  const struct {
    const char* name;
    std::string valid;
    std::function<std::size_t()> read;  // the lines it could not read
    std::function<bool()> change;
    std::string changedLine;
  } cases[] = {
      {"sources", "playlist\tA\t/a.m3u",
       [&] { std::size_t n = 0; ReadSources(file, &n); return n; },
       [&] { return AddSourceTo(file, {Source::Kind::kPlaylist, "B", "/b.m3u", ""}); }, "playlist\tB\t/b.m3u"},
      {"favourites", "directory\tp?1",
       [&] { std::size_t n = 0; ReadFavourites(file, &n); return n; },
       [&] { return AddFavouriteTo(file, {"", "p?2"}); }, "directory\tp?2"},
      {"settings", "volume=0.5",
       [&] { std::size_t n = 0; ReadSettings(file, &n); return n; },
       [&] {
         Settings settings;
         settings.listView = 1;
         return WriteSetting(file, settings, Setting::kListView);
       },
       "view=1"},
      {"check results", "100\tok\thttp://h/a\tfine",
       [&] { std::size_t n = 0; ReadCheckResults(file, &n); return n; },
       [&] { return WriteCheckResults(file, {{"http://h/b", {false, "gone", 200}}}); }, "200\tdead\thttp://h/b\tgone"},
  };
  for (const auto& c : cases) {
    std::ofstream(file) << "# mine\n" << foreign << "\n" << c.valid << "\nvolume=nan\n";
    EXPECT_EQ(c.read(), 2u) << c.name;
    ASSERT_TRUE(c.change()) << c.name;
    EXPECT_EQ(ReadLines(file), (std::vector<std::string>{"# mine", foreign, c.valid, "volume=nan", c.changedLine}))
        << c.name;
  }
}

// Two writers that change one file at once, as two viewers open together
// may: each keeps the other's changes, and the values of those it does not
// change stay as the other left them.
TEST_F(Sources, two_writers_of_one_state_file_keep_each_others_changes) {
  const fs::path favourites = folder / "favourites";
  constexpr int kEach = 40;
  std::vector<std::thread> writers;
  for (const char* source : {"/a.m3u", "/b.m3u"})
    writers.emplace_back([&favourites, source] {
      for (int i = 0; i < kEach; ++i) AddFavouriteTo(favourites, {source, "http://h/" + std::to_string(i)});
    });
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(ReadFavourites(favourites).size(), 2u * kEach);

  const fs::path settings = folder / "settings";
  Settings one, other;
  one.volume = 0.25;
  other.listView = 0;
  ASSERT_TRUE(WriteSetting(settings, one, Setting::kVolume));
  ASSERT_TRUE(WriteSetting(settings, other, Setting::kListView));
  EXPECT_EQ(ReadSettings(settings).volume, 0.25);
  EXPECT_EQ(ReadSettings(settings).listView, 0);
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
  server.Get("/lists/tv.m3u", [&](const httplib::Request&, httplib::Response& r) {
    r.set_content(playlist, "audio/x-mpegurl");
  });
  server.Get("/moved.m3u", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/lists/tv.m3u"); });
  server.Get("/packed.m3u", [&](const httplib::Request& q, httplib::Response& r) {
    // Only to a client that asked for it.
    if (q.get_header_value("Accept-Encoding").find("gzip") == std::string::npos) return void(r.status = 406);
    r.set_header("Content-Encoding", "gzip");
    r.set_content(Gzipped(playlist), "audio/x-mpegurl");
  });
  server.Get("/big.m3u", [&](const httplib::Request&, httplib::Response& r) {
    r.set_content(playlist + std::string(4096, '\n'), "audio/x-mpegurl");
  });
  server.Get("/stall.m3u", [&](const httplib::Request&, httplib::Response& r) {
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
