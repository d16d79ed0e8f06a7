// The viewer's commands and its channel list, with a recording desktop.
#include <atomic>
#include <thread>
#include <cstring>
#include <mutex>
#include <map>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "app/channels/Channels.h"
#include "app/check/CheckResults.h"
#include "app/commands/Commands.h"
#include "app/directory/ChannelDirectory.h"
#include "app/logos/Logos.h"
#include "app/settings/Settings.h"
#include "listbox/core/Item.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ListTest.h"
#include "tests/support/LocalServer.h"
#include "tests/support/RecordingDesktop.h"

namespace {

TEST(Viewer, the_about_box_says_exactly_this) {
  RecordingDesktop desktop;
  ShowAbout();
  ASSERT_EQ(desktop.Messages().size(), 1u);
  EXPECT_EQ(desktop.Messages()[0].title, "关于Vardo.网络电视(ZNV)"_gbk);
  EXPECT_EQ(desktop.Messages()[0].text,
            "软件名称：Vardo.网络电视\r\n软件版本：1.0.0.1\r\n\r\n欢迎访问Vardo.网络安全社区\r\nhttp//:"_gbk + ForumHost());
  EXPECT_EQ(desktop.Messages()[0].flags, MB_ICONINFORMATION);
}

TEST(Viewer, the_link_commands_open_the_makers_sites) {
  RecordingDesktop desktop;
  OpenHomeSite();
  OpenForumSite();
  OpenDownloadSite();
  EXPECT_EQ(desktop.Opened(), (std::vector<std::string>{HomeSite(), "http://" + ForumHost(), DownloadSite()}));
  EXPECT_TRUE(desktop.Messages().empty());
}

TEST(Viewer, start_and_exit_also_without_a_list) {
  StartViewer();
  EXPECT_FALSE(IsWindow(TheChannelList().listWindow()));
  ExitViewer();
  EXPECT_TRUE(TheListRegistry().empty());
}

class Channels : public ListTest {};

TEST_F(Channels, the_window_gets_a_small_list_and_a_double_click_plays_the_channel) {
  RecordingDesktop desktop;
  SetDirectorySiteRoot("http://127.0.0.1:1/");  // nothing there: the list stays empty
  OnMainWindowCreated(parent);
  QQListBox& list = TheChannelList();
  ASSERT_TRUE(IsWindow(list.listWindow()));
  EXPECT_EQ(State(list).viewMode, 2);
  EXPECT_EQ(State(list).itemRowHeight, 20);
  EXPECT_FALSE(State(list).handlers.onItemClick);
  EXPECT_TRUE(State(list).handlers.onItemDoubleClick);

  HandleCounter() = 10000;
  SetDirectorySiteRoot("http://tv.example/");
  const std::int32_t group = list.AddGroup("A", 1);
  const struct {
    const char* link;
    std::string expected;
  } cases[] = {
      {"play.asp?id=12", "http://tv.example/play.asp?id=12"},
      {"/live/3", "http://tv.example//live/3"},                       // two slashes, left as they are
      {"http://other.example/x", "http://tv.example/http://other.example/x"},  // appended all the same
  };
  for (const auto& c : cases) {
    ItemInfo info = Channel(group, "ch");
    info.signature = c.link;
    ASSERT_TRUE(list.AddItem(info));
    PlayChannel(info.itemHandle, 0, 0);
    EXPECT_EQ(desktop.Browsed().back(), c.expected);
  }
  // A removed item (or none) sends the browser to the root itself.
  PlayChannel(999999, 0, 0);
  EXPECT_EQ(desktop.Browsed().back(), "http://tv.example/");
  // Through the list: a double click on the first channel (row 1, 20 pixels high).
  AdvanceClock(1000);
  Click(MouseButton::Left, 10, 24 + 5);
  AdvanceClock(100);
  Click(MouseButton::Left, 10, 24 + 5);
  EXPECT_EQ(desktop.Browsed().back(), "http://tv.example/play.asp?id=12");
  // A double click on a group reaches nobody.
  const std::size_t before = desktop.Browsed().size();
  AdvanceClock(1000);
  Click(MouseButton::Left, 10, 5);
  AdvanceClock(100);
  Click(MouseButton::Left, 10, 5);
  EXPECT_EQ(desktop.Browsed().size(), before);
  // The exit routine frees no bitmaps (the program ends); a test must.
  FreeAvatars(*State(list).itemDocument);
  ExitViewer();
}

// Loading the directory while the window goes on: the fetch on a worker,
// the channels added on the window's thread (here, the test's, when it
// runs the desktop's queued tasks), the hint saying what happens.
class Loading : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    server.server().Get("/index.asp", [this](const httplib::Request&, httplib::Response& r) {
      if (stall) {
        while (stall && !stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (status != 200) {
        r.status = status;
        return;
      }
      r.set_content(Utf8ToGbk(page), "text/html; charset=gbk");
    });
    SetDirectorySiteRoot(server.Url("/"));
    quick.totalTimeoutMs = 1000;
  }
  void TearDown() override {
    stop = true;
    StopLoadingChannels();
    SetChannelSources(DefaultSources());
    if (IsWindow(TheChannelList().listWindow())) FreeAvatars(*State(TheChannelList()).itemDocument);
    ExitViewer();
    ListTest::TearDown();
  }
  bool Loaded() { return desktop.RunTasksUntil([] { return !ChannelsLoading(); }); }
  std::string LastHint() { return desktop.Hints().empty() ? "<none>" : desktop.Hints().back(); }

  static constexpr char kPage[] =
      "<div class='box'><div class='boxtop'>央视</div><a id=1 href='p?1'>CCTV-1</a><a id=2 href='p?2'>CCTV-2</a>"
      "<div class='boxtop'>卫视</div><a id=3 href='p?3'>湖南卫视</a></div>\r\n</div>";
  // What the server reads outlives it: declared first, destroyed last.
  std::string page = kPage;
  std::atomic<int> status{200};
  std::atomic<bool> stall{false}, stop{false};
  RecordingDesktop desktop{true};
  HttpOptions quick;
  LocalServer server;
};

TEST_F(Loading, the_list_fills_as_the_blocking_load_fills_it_and_the_hint_goes) {
  OnMainWindowCreated(parent, quick);
  HandleCounter() = 10000;
  EXPECT_TRUE(ChannelsLoading());
  EXPECT_EQ(LastHint(), "正在加载频道列表…");
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(LastHint(), "");
  const std::string loaded = Xml(TheChannelList());

  // The same page through the blocking path, into a list of its own, with
  // handles counted from the same start.
  parent = TopLevel("other", 0, 0, 128, 384);
  QQListBox other = MakeList(kSmallView);
  LoadChannelDirectory(other);
  // The windows in the root and the bitmaps' handles differ; nothing else may.
  auto comparable = [](const std::string& xml) {
    const std::regex handles("(头像图标句柄|灰度头像句柄)=\"[0-9]+\"");
    return std::regex_replace(xml.substr(xml.find('>')), handles, "$1");
  };
  EXPECT_EQ(comparable(loaded), comparable(Xml(other)));
  EXPECT_NE(loaded.find("CCTV-2"), std::string::npos);
  FreeAvatars(*State(other).itemDocument);
}

TEST_F(Loading, every_failure_says_what_failed_and_f5_after_the_server_mends_fills_the_list) {
  const struct {
    const char* name;
    std::function<void()> arrange;
    std::string words;
  } cases[] = {
      {"refused", [this] { SetDirectorySiteRoot("http://127.0.0.1:1/"); }, "连接被拒绝"},
      {"404", [this] { status = 404; }, "HTTP 404"},
      {"no box", [this] { page = "<html>维护中</html>"; }, "没有频道"},
      {"stalled", [this] { stall = true; }, "1 秒内没有应答"},
  };
  OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    RefreshChannels();
    EXPECT_EQ(LastHint(), "正在加载频道列表…");
    ASSERT_TRUE(Loaded());
    EXPECT_NE(LastHint().find(c.words), std::string::npos) << LastHint();
    EXPECT_NE(LastHint().find("F5"), std::string::npos);
    EXPECT_EQ(SendMessageA(TheChannelList().listWindow(), LB_GETCOUNT, 0, 0), 0);
    // The server mends; a refresh fills the list again.
    SetDirectorySiteRoot(server.Url("/"));
    status = 200;
    page = kPage;
    stall = false;
    RefreshChannels();
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(LastHint(), "");
    EXPECT_EQ(SendMessageA(TheChannelList().listWindow(), LB_GETCOUNT, 0, 0), 2);  // two closed groups
  }
}

TEST_F(Loading, playing_names_the_channel_in_the_title) {
  OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  QQListBox& list = TheChannelList();
  const std::int32_t cctv2 = list.FindItemByName("CCTV-2");
  ASSERT_NE(cctv2, 0);
  PlayChannel(cctv2, 0, 0);
  EXPECT_EQ(desktop.Titles(), std::vector<std::string>{"CCTV-2 - Vardo.网络电视(ZNV)"});
  EXPECT_EQ(desktop.Browsed().back(), server.Url("/") + "p?2");
}

// The directory and two playlists load side by side: the groups of each
// carry their source's name, a playlist that cannot be read says so
// without emptying the others, the status area tells what each source
// gave, and a playlist channel plays its own stream, with its headers.
TEST_F(Loading, every_source_adds_its_groups_and_a_failing_one_spoils_none) {
  server.server().Get("/lists/news.m3u", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("#EXTINF:-1,No address\n#EXTINF:-1 group-title=\"新闻\",Al Jazeera الجزيرة\n"
                  "#EXTVLCOPT:http-user-agent=Box/1\nlive/aj.m3u8\n",
                  "audio/x-mpegurl");
  });
  SetChannelSources({DefaultSources()[0], PlaylistSource(server.Url("/lists/news.m3u")),
                     {Source::Kind::kPlaylist, "坏列表", server.Url("/lists/gone.m3u")}});
  OnMainWindowCreated(parent, quick);
  EXPECT_EQ(LastHint(), "正在加载频道列表…");
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(LastHint(), "无法读取坏列表：HTTP 404\n按 F5 或选择“选项 → 刷新频道列表”重试");
  EXPECT_EQ(desktop.Statuses().back(), "频道目录：已载入；news：1 个频道，跳过 1 行无法读取的内容；坏列表：无法读取");
  QQListBox& list = TheChannelList();
  EXPECT_NE(list.FindGroupByName("央视 · 频道目录"), 0);
  EXPECT_NE(list.FindGroupByName("卫视 · 频道目录"), 0);
  EXPECT_NE(list.FindGroupByName("新闻 · news"), 0);
  const std::int32_t aj = list.FindItemByName("Al Jazeera الجزيرة");
  ASSERT_NE(aj, 0);
  PlayChannel(aj, 0, 0);
  ASSERT_EQ(desktop.Played().size(), 1u);
  EXPECT_EQ(desktop.Played().back().address, server.Url("/lists/live/aj.m3u8"));
  EXPECT_EQ(desktop.Played().back().headers.userAgent, "Box/1");
  EXPECT_EQ(desktop.Titles().back(), "Al Jazeera الجزيرة - Vardo.网络电视(ZNV)");
  PlayChannel(list.FindItemByName("CCTV-2"), 0, 0);
  EXPECT_EQ(desktop.Browsed().back(), server.Url("/") + "p?2");
}

// The channel check greys out exactly the channels whose streams do not
// play, tells its progress and puts the playable ones first. A group's
// right-click menu checks that group alone; the verdicts are kept, and the
// next load shows them, saying when they were found and when that is
// over a day ago.
TEST_F(Loading, the_channel_check_marks_dead_channels_offline_and_sorts_the_live_first) {
  server.server().Get("/live.ts", [](const httplib::Request&, httplib::Response& r) {
    std::string ts(188 * 4, '\xFF');
    for (std::size_t i = 0; i < ts.size(); i += 188) ts[i] = 0x47;
    r.set_content(ts, "video/mp2t");
  });
  server.server().Get("/tv.m3u", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("#EXTINF:-1 group-title=\"G\",Gone\nmissing.ts\n#EXTINF:-1 group-title=\"G\",Live\nlive.ts\n"
                  "#EXTINF:-1 group-title=\"G\",Page\nindex.html\n#EXTINF:-1 group-title=\"H\",Elsewhere\nnone.ts\n",
                  "audio/x-mpegurl");
  });
  const std::filesystem::path results =
      std::filesystem::temp_directory_path() / ("znv-checks-" + std::to_string(getpid()));
  std::filesystem::remove(results);
  SetCheckResultsFile(results);
  server.server().Get("/index.html", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("<html></html>", "text/html");
  });
  SetChannelSources({PlaylistSource(server.Url("/tv.m3u"))});
  OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  QQListBox& list = TheChannelList();
  // A right click on group G's header, the first row.
  SendMessageA(list.listWindow(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 10));
  ASSERT_EQ(desktop.Menus().size(), 1u);
  const MenuEntry entry = desktop.Menus().back().at(0);
  EXPECT_EQ(entry.label, "检查本组频道");
  ASSERT_TRUE(entry.enabled);
  entry.command();
  ASSERT_TRUE(ChannelCheckRunning());
  EXPECT_FALSE(StartChannelCheck()) << "one check at a time";
  EXPECT_EQ(desktop.Statuses().back(), "已检查 0 / 3，0 个无法播放");
  ASSERT_TRUE(desktop.RunTasksUntil([] { return !ChannelCheckRunning(); }));
  EXPECT_EQ(desktop.Statuses().back(), "检查完成：已检查 3 / 3，2 个无法播放");
  const auto online = [&](const char* name) {
    RowRecord record;
    ReadRowRecord(State(list), list.FindItemByName(name), record);
    return record.online;
  };
  EXPECT_TRUE(online("Live"));
  EXPECT_FALSE(online("Gone"));
  EXPECT_FALSE(online("Page"));
  list.ExpandAllGroups();
  EXPECT_EQ(list.GetRowHandle(1), list.FindItemByName("Live"));
  EXPECT_EQ(list.GetRowHandle(2), list.FindItemByName("Gone"));
  EXPECT_TRUE(online("Elsewhere")) << "another group's channel was checked";

  // The next loads: the kept verdicts show at once, fresh and a day old.
  EXPECT_EQ(ReadCheckResults(results).size(), 3u);
  for (const bool old : {false, true}) {
    if (old) {
      KeptVerdicts verdicts = ReadCheckResults(results);
      for (auto& [address, verdict] : verdicts) verdict.checkedAt -= 2 * kVerdictGoesOldAfterSeconds;
      ASSERT_TRUE(WriteCheckResults(results, verdicts));
    }
    SetCheckResultsFile(results);
    RefreshChannels();
    ASSERT_TRUE(Loaded());
    EXPECT_FALSE(online("Gone"));
    EXPECT_FALSE(online("Page"));
    EXPECT_TRUE(online("Live"));
    const std::string status = desktop.Statuses().back();
    EXPECT_NE(status.find("）：2 个无法播放"), std::string::npos) << status;
    EXPECT_EQ(status.ends_with("，结果已超过一天"), old) << status;
  }
  SetCheckResultsFile({});
  std::filesystem::remove(results);
}

// The channel played last is kept in the settings and, after a restart,
// selected once its source is in, and played too when the option is on.
TEST_F(Loading, the_last_channel_comes_back_after_a_restart) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("znv-settings-" + std::to_string(getpid()));
  std::filesystem::remove(file);
  server.server().Get("/tv.m3u", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("#EXTINF:-1,One\none.ts\n#EXTINF:-1,Two\ntwo.ts\n", "audio/x-mpegurl");
  });
  SetSettingsFile(file);
  SetChannelSources({DefaultSources()[0], PlaylistSource(server.Url("/tv.m3u"))});
  OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  QQListBox& list = TheChannelList();
  PlayChannel(list.FindItemByName("Two"), 0, 0);
  const Settings kept = ReadSettings(file);
  EXPECT_EQ(kept.lastSource, server.Url("/tv.m3u"));
  EXPECT_EQ(kept.lastChannel, server.Url("/two.ts"));

  for (const bool play : {false, true}) {
    SetSettingsFile(file);
    SetPlayLastChannelAtStart(play);
    const std::size_t played = desktop.Played().size();
    RefreshChannels();
    ASSERT_TRUE(Loaded());
    ItemInfo selected;
    ASSERT_TRUE(list.GetSelectedItemInfo(selected)) << play;
    EXPECT_EQ(selected.name, "Two");
    EXPECT_EQ(desktop.Played().size(), played + (play ? 1 : 0));
    if (play) {
      EXPECT_EQ(desktop.Played().back().address, server.Url("/two.ts"));
    }
  }
  EXPECT_TRUE(ReadSettings(file).playLastChannelAtStart);
  SetSettingsFile({});
  std::filesystem::remove(file);
}

// A playlist on disk may name its logos as files beside it, or as file:
// addresses; they are shown as they are, and go with the stream to the
// player.
TEST_F(Loading, logos_of_a_playlist_on_disk_come_from_files) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("znv-local-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "logos");
  const auto write = [](const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
  };
  write(folder / "logos" / "blue.bmp", test_images::Bmp(Image{2, 2, std::vector<std::uint32_t>(4, 0x0000FF)}, 24));
  const std::vector<std::uint8_t> green = test_images::Bmp(Image{2, 2, std::vector<std::uint32_t>(4, 0x00FF00)}, 24);
  write(folder / "logos" / "green one.bmp", green);
  const std::string playlist = "#EXTINF:-1 tvg-logo=\"logos/blue.bmp\",Blue\nhttp://h/b\n"
                               "#EXTINF:-1 tvg-logo=\"file://" + (folder / "logos").string() +
                               "/green%20one.bmp\",Green\nhttp://h/g\n";
  std::ofstream(folder / "tv.m3u") << playlist;
  SetChannelSources({PlaylistSource((folder / "tv.m3u").string())});
  OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  ASSERT_TRUE(desktop.RunTasksUntil([] { return !LogosLoading(); }));
  QQListBox& list = TheChannelList();
  for (const auto& [name, colour] : {std::pair{"Blue", 0x0000FFu}, std::pair{"Green", 0x00FF00u}}) {
    RowRecord record;
    ReadRowRecord(State(list), list.FindItemByName(name), record);
    std::uint32_t pixels[4] = {};
    GetBitmapPixels(record.avatarBitmap, pixels, 4);
    EXPECT_EQ(pixels[0], colour) << name;
  }
  PlayChannel(list.FindItemByName("Green"), 0, 0);
  ASSERT_EQ(desktop.Played().size(), 1u);
  EXPECT_EQ(desktop.Played().back().logo, green);
  std::filesystem::remove_all(folder);
}

// The menu's source commands change the saved sources and load the list
// again; a run of playlists named on the command line saves nothing.
TEST_F(Loading, adding_and_removing_a_source_saves_the_sources_and_reloads) {
  server.server().Get("/sport.m3u", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("#EXTINF:-1 group-title=\"体育\",S1\nhttp://h/s1\n", "audio/x-mpegurl");
  });
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("znv-sources-" + std::to_string(getpid())) / "sources";
  SetChannelSources(DefaultSources(), file);
  OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  QQListBox& list = TheChannelList();
  EXPECT_NE(list.FindGroupByName("央视"), 0);

  const Source sport = PlaylistSource(server.Url("/sport.m3u"));
  ASSERT_TRUE(AddChannelSource(sport));
  EXPECT_FALSE(AddChannelSource(sport));  // a load runs
  ASSERT_TRUE(Loaded());
  EXPECT_FALSE(AddChannelSource(sport));  // there already
  EXPECT_EQ(ReadSources(file), (std::vector<Source>{DefaultSources()[0], sport}));
  EXPECT_NE(list.FindGroupByName("体育 · sport"), 0);
  EXPECT_NE(list.FindGroupByName("央视 · 频道目录"), 0);

  ASSERT_TRUE(RemoveChannelSource(0));
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(ReadSources(file), std::vector<Source>{sport});
  EXPECT_NE(list.FindGroupByName("体育"), 0);  // one source: no label
  EXPECT_EQ(list.FindGroupByName("央视 · 频道目录"), 0);
  EXPECT_FALSE(RemoveChannelSource(5));

  SetChannelSources({sport});  // this run only
  ASSERT_TRUE(AddChannelSource(DefaultSources()[0]));
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(ReadSources(file), std::vector<Source>{sport});
  std::filesystem::remove_all(file.parent_path());
}

// Logos arrive as avatars from a real server, each fetch on the logo
// worker: the quick ones while a slow one still hangs, equal ones sharing
// their pixels, failing ones leaving the default avatar; the next load
// asks for each once more, conditionally, and keeps the cached copy.
TEST_F(Loading, logos_arrive_as_avatars_without_waiting_for_each_other_and_come_from_the_cache_next_time) {
  const std::filesystem::path cache =
      std::filesystem::temp_directory_path() / ("znv-cache-" + std::to_string(getpid()));
  std::filesystem::remove_all(cache);
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  auto solid = [](std::uint32_t colour) {
    return test_images::Bmp(Image{4, 4, std::vector<std::uint32_t>(16, colour)}, 24);
  };
  std::atomic<bool> slowMayAnswer{false};
  std::mutex counting;
  std::map<std::string, int> asked, askedAgain;
  server.server().Get(R"(/logo/(\w+)\.bmp)", [&](const httplib::Request& q, httplib::Response& r) {
    const std::string name = q.matches[1];
    {
      std::lock_guard lock(counting);
      ++(q.has_header("If-None-Match") ? askedAgain : asked)[name];
    }
    if (name == "missing") return void(r.status = 404);
    if (name == "corrupt") return r.set_content("not a picture", "image/bmp");
    if (name == "slow")
      while (!slowMayAnswer && !stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (q.get_header_value("If-None-Match") == "\"" + name + "\"") return void(r.status = 304);
    r.set_header("ETag", "\"" + name + "\"");
    const std::vector<std::uint8_t> bytes = solid(name == "slow" ? 0x0000FF : 0xFF0000);
    r.set_content(std::string(bytes.begin(), bytes.end()), "image/bmp");
  });
  server.server().Get("/logos.m3u", [](const httplib::Request&, httplib::Response& r) {
    std::string playlist;
    for (const char* channel : {"r1 red", "r2 red", "r3 red", "s1 slow", "m1 missing", "c1 corrupt", "n1"}) {
      const std::string name(channel, 2), logo = std::strlen(channel) > 3 ? channel + 3 : "";
      playlist += "#EXTINF:-1" + (logo.empty() ? "" : " tvg-logo=\"/logo/" + logo + ".bmp\"") + "," + name +
                  "\nhttp://h/" + name + "\n";
    }
    r.set_content(playlist, "audio/x-mpegurl");
  });
  SetChannelSources({PlaylistSource(server.Url("/logos.m3u"))});
  OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  QQListBox& list = TheChannelList();
  auto avatar = [&](const char* name) {
    RowRecord record;
    ReadRowRecord(State(list), list.FindItemByName(name), record);
    return record.avatarBitmap;
  };
  auto firstPixel = [&](const char* name) {
    std::uint32_t pixels[16] = {};
    GetBitmapPixels(avatar(name), pixels, 16);
    return pixels[0];
  };
  const std::uint32_t defaultPixel = firstPixel("n1");
  ASSERT_NE(defaultPixel, 0xFF0000u);
  // The red ones come while the slow one still hangs.
  ASSERT_TRUE(desktop.RunTasksUntil([&] { return firstPixel("r3") == 0xFF0000; }));
  EXPECT_EQ(firstPixel("r1"), 0xFF0000u);
  EXPECT_EQ(firstPixel("s1"), defaultPixel);
  EXPECT_TRUE(LogosLoading());
  slowMayAnswer = true;
  ASSERT_TRUE(desktop.RunTasksUntil([] { return !LogosLoading(); }));
  EXPECT_EQ(firstPixel("s1"), 0x0000FFu);
  EXPECT_EQ(firstPixel("m1"), defaultPixel);
  EXPECT_EQ(firstPixel("c1"), defaultPixel);
  const SharedBitmapPixels a = GetSharedBitmapPixels(avatar("r1")), b = GetSharedBitmapPixels(avatar("r2"));
  EXPECT_TRUE(a.buffer && a.buffer == b.buffer);
  EXPECT_EQ(asked, (std::map<std::string, int>{{"red", 1}, {"slow", 1}, {"missing", 1}, {"corrupt", 1}}));
  EXPECT_TRUE(askedAgain.empty());

  // Loaded again: each cached logo is asked about once, and is current.
  RefreshChannels();
  ASSERT_TRUE(Loaded());
  ASSERT_TRUE(desktop.RunTasksUntil([] { return !LogosLoading(); }));
  // What was no picture, or not there, is asked for as if new.
  EXPECT_EQ(askedAgain, (std::map<std::string, int>{{"red", 1}, {"slow", 1}}));
  EXPECT_EQ(asked, (std::map<std::string, int>{{"red", 1}, {"slow", 1}, {"missing", 2}, {"corrupt", 2}}));
  EXPECT_EQ(firstPixel("r2"), 0xFF0000u);
  EXPECT_EQ(firstPixel("s1"), 0x0000FFu);
  unsetenv("XDG_CACHE_HOME");
  std::filesystem::remove_all(cache);
}

}  // namespace
