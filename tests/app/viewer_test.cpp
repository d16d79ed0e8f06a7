// The viewer's commands and its channel list, with a recording desktop.
#include <sqlite3.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <cstring>
#include <mutex>
#include <map>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "app/logos/LetterTile.h"
#include "app/logos/Logos.h"
#include "app/model/Favourite.h"
#include "app/model/Settings.h"
#include "app/model/Verdicts.h"
#include "app/store/GuideStore.h"
#include "app/store/Store.h"
#include "app/viewer/Commands.h"
#include "app/viewer/DirectoryList.h"
#include "app/viewer/LocalTime.h"
#include "app/viewer/Viewer.h"
#include "listbox/core/Item.h"
#include "platform/files/LineFile.h"
#include "platform/host/Headless.h"
#include "tests/support/Gzip.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ListTest.h"
#include "tests/support/LocalServer.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/ViewerTest.h"

namespace {

// A moment as a guide writes it, in UTC.
std::string XmltvTime(std::time_t t) {
  std::ostringstream text;
  text << std::put_time(std::gmtime(&t), "%Y%m%d%H%M%S +0000");
  return text.str();
}

// A guide's programme on `channel`, with what else it says (a description).
std::string ProgrammeXml(const std::string& channel, std::time_t start, std::time_t stop, const std::string& title,
                         const std::string& more = "") {
  return "<programme channel=\"" + channel + "\" start=\"" + XmltvTime(start) + "\" stop=\"" + XmltvTime(stop) +
         "\"><title>" + title + "</title>" + more + "</programme>";
}

TEST(Viewer, the_about_box_says_exactly_this) {
  RecordingDesktop desktop;
  ShowAbout(desktop.services());
  ASSERT_EQ(desktop.Messages().size(), 1u);
  EXPECT_EQ(desktop.Messages()[0].title, "关于Vardo.网络电视(ZNV)"_gbk);
  EXPECT_EQ(desktop.Messages()[0].text,
            "软件名称：Vardo.网络电视\r\n软件版本：1.0.0.1\r\n\r\n欢迎访问Vardo.网络安全社区\r\nhttp//:"_gbk + ForumHost());
  EXPECT_EQ(desktop.Messages()[0].flags, MB_ICONINFORMATION);
}

// A tile's letter: the first letter or digit, upper-cased when ASCII, else
// the first character of any script.
TEST(Viewer, a_letter_tile_shows_the_first_letter_of_a_name) {
  const struct {
    const char* name;
    const char* letter;
  } cases[] = {{"cctv-1", "C"}, {"  (9) News", "9"}, {"「新闻」台", "「"}, {"قناة", "ق"}, {"Ёлка", "Ё"}, {"- -", ""}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(TileLetter(c.name), c.letter) << c.name;
}

TEST(Viewer, the_link_commands_open_the_makers_sites) {
  RecordingDesktop desktop;
  OpenHomeSite(desktop.services());
  OpenForumSite(desktop.services());
  OpenDownloadSite(desktop.services());
  EXPECT_EQ(desktop.Opened(), (std::vector<std::string>{HomeSite(), "http://" + ForumHost(), DownloadSite()}));
  EXPECT_TRUE(desktop.Messages().empty());
}

TEST(Viewer, start_and_exit_also_without_a_list) {
  {
    RecordingDesktop desktop;
    Viewer viewer(desktop.services());
    EXPECT_FALSE(IsWindow(viewer.list().listWindow()));
  }
  EXPECT_TRUE(TheListRegistry().empty());
}

// Loading the directory while the window goes on: the fetch on a worker,
// the channels added on the window's thread (here, the test's, when it
// runs the desktop's queued tasks), the hint saying what happens.
class Loading : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    server.Get("/index.asp", [this](const httplib::Request&, httplib::Response& r) {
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
    ViewerTest::TearDown();
  }
  std::string LastHint() { return desktop.Hints().empty() ? "<none>" : desktop.Hints().back(); }

  // The menu a right click on a row shows, an item's group opened first;
  // none when the row is not shown.
  std::vector<MenuEntry> RightClick(std::int32_t handle) {
    QQListBox& list = List();
    ItemInfo info;
    if (list.GetItemInfo(handle, info) && info.groupHandle != 0) list.ExpandGroup(info.groupHandle);
    for (std::int32_t row = 0, shown; (shown = list.GetRowHandle(row)) != -1; ++row) {
      if (shown != handle) continue;
      RECT rect{};
      SendMessageA(list.listWindow(), LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
      const std::size_t menus = desktop.Menus().size();
      SendMessageA(list.listWindow(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, rect.top + 5));
      if (desktop.Menus().size() == menus + 1) return desktop.Menus().back();
    }
    return {};
  }
  // Its entries, each with whether it can be chosen.
  using Entry = std::pair<std::string, bool>;
  static std::vector<Entry> Entries(const std::vector<MenuEntry>& menu) {
    std::vector<Entry> entries;
    for (const MenuEntry& entry : menu) entries.emplace_back(entry.label, entry.enabled);
    return entries;
  }
  // Chooses the entry of a right click on the row; false when it is not
  // there or cannot be chosen.
  // A left click on the channel's row, its group opened.
  bool Click(std::int32_t handle) {
    QQListBox& list = List();
    list.ExpandGroup(list.GetItemGroup(handle));
    for (std::int32_t row = 0, shown; (shown = list.GetRowHandle(row)) != -1; ++row) {
      if (shown != handle) continue;
      RECT rect{};
      SendMessageA(list.listWindow(), LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
      SendMessageA(list.listWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, rect.top + 5));
      SendMessageA(list.listWindow(), WM_LBUTTONUP, 0, MAKELPARAM(20, rect.top + 5));
      return true;
    }
    return false;
  }
  bool Choose(std::int32_t handle, const std::string& label) {
    for (const MenuEntry& entry : RightClick(handle))
      if (entry.label == label && entry.enabled) {
        entry.command();
        return true;
      }
    return false;
  }
  // The names of a group's channels, in row order, the group opened.
  std::vector<std::string> ChannelNames(std::int32_t group) {
    QQListBox& list = List();
    list.ExpandGroup(group);
    std::vector<std::string> names;
    for (std::int32_t row = 0, shown; (shown = list.GetRowHandle(row)) != -1; ++row)
      if (ItemInfo info; shown != group && list.GetItemInfo(shown, info) && info.groupHandle == group)
        names.push_back(info.name);
    return names;
  }
  // The favourites in the store once the writes asked for are done.
  std::vector<Favourite> KeptFavourites() {
    V().jobs().WaitInOrder();
    return V().store().Favourites();
  }
  bool Online(std::int32_t item) {
    RowRecord record;
    return ReadRowRecord(State(List()), item, record) && record.online;
  }
  // A playlist at /tv.m3u, and a stream that plays at /live.ts.
  void ServeTv(std::string playlist) {
    server.Get("/live.ts", [](const httplib::Request&, httplib::Response& r) {
      std::string ts(188 * 4, '\xFF');
      for (std::size_t i = 0; i < ts.size(); i += 188) ts[i] = 0x47;
      r.set_content(ts, "video/mp2t");
    });
    server.Get("/tv.m3u", [playlist](const httplib::Request&, httplib::Response& r) {
      r.set_content(playlist, "audio/x-mpegurl");
    });
  }
  // The handle of the channel named so in the group.
  std::int32_t ChannelIn(std::int32_t group, const std::string& name) {
    QQListBox& list = List();
    list.ExpandGroup(group);
    for (std::int32_t row = 0, shown; (shown = list.GetRowHandle(row)) != -1; ++row)
      if (ItemInfo info; list.GetItemInfo(shown, info) && info.groupHandle == group && info.name == name) return shown;
    return 0;
  }

  static constexpr char kPage[] =
      "<div class='box'><div class='boxtop'>央视</div><a id=1 href='p?1'>CCTV-1</a><a id=2 href='p?2'>CCTV-2</a>"
      "<div class='boxtop'>卫视</div><a id=3 href='p?3'>湖南卫视</a></div>\r\n</div>";
  // What the server reads outlives it: declared first, destroyed last.
  std::string page = kPage;
  std::atomic<int> status{200};
  std::atomic<bool> stall{false}, stop{false};
  HttpOptions quick;
  LocalServer server;
};

TEST_F(Loading, the_list_fills_as_the_blocking_load_fills_it_and_the_hint_goes) {
  V().OnMainWindowCreated(parent, quick);
  HandleCounter() = 10000;
  EXPECT_TRUE(V().ChannelsLoading());
  EXPECT_EQ(LastHint(), "正在加载频道列表…");
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(LastHint(), "");
  const std::string loaded = Xml(List());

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

// The window gets a small list; a double click on a directory channel (or
// Enter) opens the site's root followed by its link as it stands.
TEST_F(Loading, the_window_gets_a_small_list_and_a_double_click_plays_the_channel) {
  page = "<div class='box'><div class='boxtop'>A</div><a id=1 href='play.asp?id=12'>ch1</a>"
         "<a id=2 href='/live/3'>ch2</a><a id=3 href='http://other.example/x'>ch3</a></div>\r\n</div>";
  V().OnMainWindowCreated(parent, quick);
  QQListBox& list = List();
  ASSERT_TRUE(IsWindow(list.listWindow()));
  EXPECT_EQ(State(list).viewMode, 2);
  EXPECT_EQ(State(list).itemRowHeight, 20);
  EXPECT_TRUE(State(list).handlers.onItemClick);  // the status follows a click
  EXPECT_TRUE(State(list).handlers.onItemDoubleClick);
  ASSERT_TRUE(Loaded());
  const std::string root = server.Url("/");
  const struct {
    const char* name;
    std::string expected;
  } cases[] = {
      {"ch1", root + "play.asp?id=12"},
      {"ch2", root + "/live/3"},                       // two slashes, left as they are
      {"ch3", root + "http://other.example/x"},  // appended all the same
  };
  for (const auto& c : cases) {
    V().PlayChannel(list.FindItemByName(c.name));
    EXPECT_EQ(desktop.Browsed().back(), c.expected);
  }
  // A removed item (or none) sends the browser to the root itself.
  V().PlayChannel(999999);
  EXPECT_EQ(desktop.Browsed().back(), root);
  // Through the list: a double click on the first channel (row 1, under a
  // 24-pixel header).
  list.ExpandGroup(list.FindGroupByName("A"));
  AdvanceClock(1000);
  ::Click(MouseButton::Left, 10, 24 + 5);
  AdvanceClock(100);
  ::Click(MouseButton::Left, 10, 24 + 5);
  EXPECT_EQ(desktop.Browsed().back(), root + "play.asp?id=12");
  // A double click on a group reaches nobody.
  const std::size_t before = desktop.Browsed().size();
  AdvanceClock(1000);
  ::Click(MouseButton::Left, 10, 5);
  AdvanceClock(100);
  ::Click(MouseButton::Left, 10, 5);
  EXPECT_EQ(desktop.Browsed().size(), before);
}

// The search filters by name; finding nothing says so over the list, and
// a load that brings a match while it is on takes that back.
TEST_F(Loading, the_search_says_when_it_finds_nothing_until_a_load_brings_a_match) {
  page = "<div class='box'><div class='boxtop'>央视</div><a id=1 href='p?1'>CCTV-1</a></div>\r\n</div>";
  V().OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  V().FilterChannels("cctv-2");
  EXPECT_EQ(LastHint(), "没有名称含“cctv-2”的频道");
  EXPECT_EQ(V().FirstChannelShown(), 0);
  page = kPage;
  V().RefreshChannels();
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(LastHint(), "");
  EXPECT_EQ(V().FirstChannelShown(), List().FindItemByName("CCTV-2"));
  V().FilterChannels("");
  EXPECT_EQ(List().GetFilter(), "");
}

// An 8 MB listing page is read off the window's thread: the window's loop
// goes on turning while it is read, and only adds what was read.
TEST_F(Loading, a_huge_listing_page_is_read_off_the_windows_thread) {
  std::string filler;
  while (filler.size() < (8 << 20)) filler += "<p>这一行不是频道，只是很长的页面里的一行字。</p>\r\n";
  page = std::string(kPage).insert(std::string(kPage).find("<div class='boxtop'>卫视"), filler);
  const auto readStart = std::chrono::steady_clock::now();
  const DirectoryListing read = ReadListingPage(Utf8ToGbk(page));
  const auto readTime = std::chrono::steady_clock::now() - readStart;
  ASSERT_EQ(read.categories.size(), 2u);
  ASSERT_GT(readTime, std::chrono::milliseconds(50)) << "the page is too easy to show anything";

  // Time enough to fetch 8 MB on a slow build (a sanitizer's).
  quick.totalTimeoutMs = 60000;
  V().OnMainWindowCreated(parent, quick);
  auto last = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration longestGap{};
  ASSERT_TRUE(desktop.RunTasksUntil([&] {
    const auto now = std::chrono::steady_clock::now();
    longestGap = std::max(longestGap, now - last);
    last = now;
    return !V().ChannelsLoading();
  }, std::chrono::seconds(60)));
  EXPECT_NE(Xml(List()).find("湖南卫视"), std::string::npos);
  EXPECT_LT(longestGap, readTime / 2) << "the window waited while the page was read";
}

// A source that never finishes does not hold F5 up: the load is given up
// for a new one, and the old worker is joined once it has ended.
TEST_F(Loading, f5_gives_up_a_load_that_never_finishes) {
  server.Get("/never.m3u", [this](const httplib::Request&, httplib::Response& r) {
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    r.set_content("#EXTM3U\n", "audio/x-mpegurl");
  });
  ServeTv("#EXTM3U\n#EXTINF:-1 group-title=\"G\",Arrived\nlive.ts\n");
  V().SetChannelSources({PlaylistSource(server.Url("/never.m3u"))});
  HttpOptions patient = quick;
  patient.totalTimeoutMs = 600000;
  V().OnMainWindowCreated(parent, patient);
  EXPECT_FALSE(desktop.RunTasksUntil([this] { return !V().ChannelsLoading(); }, std::chrono::milliseconds(500)));
  V().SetChannelSources({PlaylistSource(server.Url("/tv.m3u"))});
  V().RefreshChannels();
  ASSERT_TRUE(Loaded());
  EXPECT_NE(List().FindItemByName("Arrived"), 0);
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
  V().OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    V().RefreshChannels();
    EXPECT_EQ(LastHint(), "正在加载频道列表…");
    ASSERT_TRUE(Loaded());
    EXPECT_NE(LastHint().find(c.words), std::string::npos) << LastHint();
    EXPECT_NE(LastHint().find("F5"), std::string::npos);
    EXPECT_EQ(SendMessageA(List().listWindow(), LB_GETCOUNT, 0, 0), 0);
    // The server mends; a refresh fills the list again.
    SetDirectorySiteRoot(server.Url("/"));
    status = 200;
    page = kPage;
    stall = false;
    V().RefreshChannels();
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(LastHint(), "");
    EXPECT_EQ(SendMessageA(List().listWindow(), LB_GETCOUNT, 0, 0), 2);  // two closed groups
  }
}

TEST_F(Loading, playing_names_the_channel_in_the_title) {
  V().OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  QQListBox& list = List();
  const std::int32_t cctv2 = list.FindItemByName("CCTV-2");
  ASSERT_NE(cctv2, 0);
  V().PlayChannel(cctv2);
  EXPECT_EQ(desktop.Titles(), std::vector<std::string>{"CCTV-2 - Vardo.网络电视(ZNV)"});
  EXPECT_EQ(desktop.Browsed().back(), server.Url("/") + "p?2");
}

// The directory and two playlists load side by side: the groups of each
// carry their source's name, a playlist that cannot be read says so
// without emptying the others, the status area tells what each source
// gave, and a playlist channel plays its own stream, with its headers.
TEST_F(Loading, every_source_adds_its_groups_and_a_failing_one_spoils_none) {
  server.Get("/lists/news.m3u", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("#EXTINF:-1,No address\n#EXTINF:-1 group-title=\"新闻\",Al Jazeera الجزيرة\n"
                  "#EXTVLCOPT:http-user-agent=Box/1\nlive/aj.m3u8\n",
                  "audio/x-mpegurl");
  });
  V().SetChannelSources({DefaultSources()[0], PlaylistSource(server.Url("/lists/news.m3u")),
                     {Source::Kind::kPlaylist, "坏列表", server.Url("/lists/gone.m3u"), ""}});
  V().OnMainWindowCreated(parent, quick);
  EXPECT_EQ(LastHint(), "正在加载频道列表…");
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(LastHint(), "无法读取坏列表：HTTP 404\n按 F5 或选择“选项 → 刷新频道列表”重试");
  EXPECT_EQ(desktop.Statuses().back(), "频道目录：已载入；news：1 个频道，跳过 1 行无法读取的内容；坏列表：无法读取");
  QQListBox& list = List();
  EXPECT_NE(list.FindGroupByName("央视 · 频道目录"), 0);
  EXPECT_NE(list.FindGroupByName("卫视 · 频道目录"), 0);
  EXPECT_NE(list.FindGroupByName("新闻 · news"), 0);
  const std::int32_t aj = list.FindItemByName("Al Jazeera الجزيرة");
  ASSERT_NE(aj, 0);
  V().PlayChannel(aj);
  ASSERT_EQ(desktop.Played().size(), 1u);
  EXPECT_EQ(desktop.Played().back().address, server.Url("/lists/live/aj.m3u8"));
  EXPECT_EQ(desktop.Played().back().headers.userAgent, "Box/1");
  EXPECT_EQ(desktop.Titles().back(), "Al Jazeera الجزيرة - Vardo.网络电视(ZNV)");
  V().PlayChannel(list.FindItemByName("CCTV-2"));
  EXPECT_EQ(desktop.Browsed().back(), server.Url("/") + "p?2");
}

// A playlist's guide (the one its header names, gzip-compressed; then one
// the user gave its source, before it) puts what is on under each channel's
// name, matched by tvg-id or by name; playing a channel says what is on
// and what comes next.
TEST_F(Loading, what_is_on_shows_under_each_channel_from_its_guide) {
  const std::time_t now = std::time(nullptr);
  const auto clock = [](std::time_t t) {
    std::ostringstream text;
    text << std::put_time(std::localtime(&t), "%H:%M");
    return text.str();
  };
  const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><tv><channel id=\"news.cn\"><display-name>新闻台</display-name></channel>"
                             "<channel id=\"m\"><display-name>MUSIC</display-name></channel>";
  const std::string guide = header + ProgrammeXml("news.cn", now - 3600, now + 1800, "新闻联播") +
                            ProgrammeXml("news.cn", now + 1800, now + 3600, "天气预报") +
                            ProgrammeXml("m", now - 600, now + 600, "Song") + "</tv>";
  const std::string other = header + ProgrammeXml("news.cn", now - 60, now + 60, "另一个节目单") + "</tv>";
  server.Get("/guide.xml.gz", [guide](const httplib::Request&, httplib::Response& r) {
    r.set_content(Gzipped(guide), "application/gzip");
  });
  server.Get("/other.xml", [other](const httplib::Request&, httplib::Response& r) {
    r.set_content(other, "text/xml");
  });
  ServeTv("#EXTM3U url-tvg=\"guide.xml.gz\"\n#EXTINF:-1 tvg-id=\"news.cn\" group-title=\"G\",CCTV 新闻\nlive.ts\n"
          "#EXTINF:-1 group-title=\"G\",music\nlive.ts\n#EXTINF:-1 group-title=\"G\",Other\nlive.ts\n"
          "#EXTINF:-1 tvg-id=\"news.cn\" tvg-shift=\"1\" group-title=\"G\",News +1\nlive.ts\n");
  V().SetChannelSources({PlaylistSource(server.Url("/tv.m3u"))});
  V().OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  QQListBox& list = List();
  const auto line = [&](const char* name) {
    ItemInfo info;
    return list.GetItemInfo(list.FindItemByName(name), info) ? info.signature : "<none>";
  };
  ASSERT_TRUE(desktop.RunTasksUntil([&] { return !line("CCTV 新闻").empty(); })) << "no programme shows";
  EXPECT_EQ(line("CCTV 新闻"), "新闻联播（至 " + clock(now + 1800) + "）");
  EXPECT_EQ(line("music"), "Song（至 " + clock(now + 600) + "）");
  EXPECT_EQ(line("Other"), "");
  // An hour later: what the guide had on an hour ago, ending an hour later.
  EXPECT_EQ(line("News +1"), "新闻联播（至 " + clock(now + 1800 + 3600) + "）");
  EXPECT_EQ(desktop.Statuses().back(), "tv：4 个频道；节目单：3 个频道有节目");
  // The guide settings' offsets add to it: every channel's, then the
  // source's own, which takes it back.
  V().SetGuideOffset(60);
  EXPECT_EQ(line("CCTV 新闻"), "新闻联播（至 " + clock(now + 1800 + 3600) + "）");
  // Two hours back, the guide has nothing yet.
  EXPECT_EQ(line("News +1"), "");
  V().SetSourceGuideOffset(0, -60);
  EXPECT_EQ(line("CCTV 新闻"), "新闻联播（至 " + clock(now + 1800) + "）");
  EXPECT_EQ(V().SourceGuideOffsetMinutes(0), -60);
  V().SetGuideOffset(0);
  V().SetSourceGuideOffset(0, 0);
  EXPECT_EQ(line("News +1"), "新闻联播（至 " + clock(now + 1800 + 3600) + "）");
  // The address stays the channel's own, whatever the line shows.
  V().PlayChannel(list.FindItemByName("CCTV 新闻"));
  EXPECT_EQ(desktop.Played().back().address, server.Url("/live.ts"));
  EXPECT_EQ(desktop.Statuses().back(), "正在播出：新闻联播（" + clock(now - 3600) + "–" + clock(now + 1800) +
                                           "）；下一个：天气预报（" + clock(now + 1800) + "）");
  // A click on another channel speaks of it alone: its programme, or its name.
  ASSERT_TRUE(Click(list.FindItemByName("music")));
  EXPECT_EQ(desktop.Statuses().back(), "正在播出：Song（" + clock(now - 600) + "–" + clock(now + 600) + "）");
  ASSERT_TRUE(Click(list.FindItemByName("Other")));
  EXPECT_EQ(desktop.Statuses().back(), "Other");
  // The pointer over a row: its tooltip holds the whole name and the
  // programme with its times; over a header, none.
  const auto hover = [&](std::int32_t handle) {
    for (std::int32_t row = 0, shown; (shown = list.GetRowHandle(row)) != -1; ++row) {
      if (shown != handle) continue;
      RECT rect{};
      SendMessageA(list.listWindow(), LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
      SendMessageA(list.listWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(30, rect.top + 5));
    }
    return desktop.Tooltips().empty() ? std::string("<none>") : desktop.Tooltips().back();
  };
  EXPECT_EQ(hover(list.FindItemByName("CCTV 新闻")), "CCTV 新闻\n正在播出：新闻联播（" + clock(now - 3600) + "–" +
                                                         clock(now + 1800) + "）；下一个：天气预报（" +
                                                         clock(now + 1800) + "）");
  EXPECT_EQ(hover(list.FindGroupByName("G")), "");
  // A medium row has no room for the line: the selected one grows to show it.
  const std::int32_t news = list.FindItemByName("CCTV 新闻");
  list.ExpandGroup(list.GetItemGroup(news));
  V().SetChannelListView(kMediumView);
  list.SelectItem(news);
  for (std::int32_t row = 0; row < list.GetRowCount(); ++row)
    EXPECT_EQ(SendMessageA(list.listWindow(), LB_GETITEMHEIGHT, row, 0),
              list.GetRowHandle(row) == news               ? kLargeRowHeight
              : list.GetHandleKind(list.GetRowHandle(row)) == HandleKind::kGroup ? kGroupRowHeight
                                                                                 : kMediumRowHeight)
        << row;
  V().SetChannelListView(kSmallView);

  V().SetChannelSources({{Source::Kind::kPlaylist, "tv", server.Url("/tv.m3u"), server.Url("/other.xml")}});
  V().RefreshChannels();
  ASSERT_TRUE(Loaded());
  ASSERT_TRUE(desktop.RunTasksUntil([&] { return !line("CCTV 新闻").empty(); })) << "no programme shows";
  // The source's own guide comes first; the playlist's still shows what
  // it alone has.
  ASSERT_TRUE(desktop.RunTasksUntil([&] { return !line("music").empty(); })) << "the playlist's guide is not read";
  EXPECT_EQ(line("CCTV 新闻"), "另一个节目单（至 " + clock(now + 60) + "）");
  EXPECT_EQ(line("music"), "Song（至 " + clock(now + 600) + "）");
}

// A guide kept shows at the next start at once, without asking the
// server, until it is due; then it is asked for again with its ETag: "not
// modified" keeps it, a failure keeps it and says so, a new one replaces
// it.
TEST_F(Loading, a_kept_guide_shows_at_start_and_is_fetched_again_when_due) {
  const std::time_t now = std::time(nullptr);
  const auto guide = [now](const char* title) {
    return "<tv>" + ProgrammeXml("news.cn", now - 600, now + 3600, title) + "</tv>";
  };
  std::mutex mutex;
  std::string served = guide("早间新闻"), etag = "\"1\"";
  int status = 200;
  std::vector<std::string> asked;  // each request's If-None-Match
  server.Get("/guide.xml", [&](const httplib::Request& request, httplib::Response& r) {
    std::lock_guard lock(mutex);
    asked.push_back(request.get_header_value("If-None-Match"));
    if (status != 200) {
      r.status = status;
    } else if (request.get_header_value("If-None-Match") == etag) {
      r.status = 304;
    } else {
      r.set_header("ETag", etag);
      r.set_content(served, "text/xml");
    }
  });
  ServeTv("#EXTM3U url-tvg=\"guide.xml\"\n#EXTINF:-1 tvg-id=\"news.cn\" group-title=\"G\",News\nlive.ts\n");
  const std::filesystem::path db =
      std::filesystem::temp_directory_path() / ("znv-guides-" + std::to_string(getpid()) + ".db");
  const std::filesystem::path guides = GuideStore::PathBeside(db);
  std::filesystem::remove(db);
  std::filesystem::remove(guides);
  // A start: the line under News once the guide's outcome is said.
  const auto start = [&] {
    Start(db);
    V().SetChannelSources({PlaylistSource(server.Url("/tv.m3u"))});
    V().OnMainWindowCreated(parent, quick);
    EXPECT_TRUE(Loaded());
    EXPECT_TRUE(desktop.RunTasksUntil([&] { return desktop.Statuses().back().find("节目单") != std::string::npos; }));
    ItemInfo info;
    return List().GetItemInfo(List().FindItemByName("News"), info) ? info.signature : "<none>";
  };
  // Hours go by since the last fetch.
  const auto age = [&](int hours) {
    sqlite3* kept = nullptr;
    ASSERT_EQ(sqlite3_open(guides.c_str(), &kept), SQLITE_OK);
    const std::string aging = "UPDATE guides SET fetched = fetched - " + std::to_string(hours * 3600);
    EXPECT_EQ(sqlite3_exec(kept, aging.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(kept);
  };
  // Twelve hours and more.
  const auto makeDue = [&] {
    End();
    age(13);
  };
  const auto askedSoFar = [&] {
    std::lock_guard lock(mutex);
    return asked;
  };

  EXPECT_EQ(start().substr(0, 12), "早间新闻");
  EXPECT_EQ(askedSoFar(), std::vector<std::string>{""});
  {
    std::lock_guard lock(mutex);
    status = 500;
  }
  EXPECT_EQ(start().substr(0, 12), "早间新闻");
  EXPECT_EQ(desktop.Statuses().back(), "tv：1 个频道；节目单：1 个频道有节目");
  EXPECT_EQ(askedSoFar().size(), 1u) << "a guide not yet due was fetched";

  makeDue();
  EXPECT_EQ(start().substr(0, 12), "早间新闻");
  EXPECT_EQ(desktop.Statuses().back(), "tv：1 个频道；节目单更新失败：HTTP 500，仍用已存的节目单");
  {
    std::lock_guard lock(mutex);
    status = 200;
  }
  makeDue();
  EXPECT_EQ(start().substr(0, 12), "早间新闻");
  EXPECT_EQ(desktop.Statuses().back(), "tv：1 个频道；节目单：1 个频道有节目");
  EXPECT_EQ(askedSoFar().back(), "\"1\"");
  {
    std::lock_guard lock(mutex);
    served = guide("午间新闻");
    etag = "\"2\"";
  }
  makeDue();
  EXPECT_EQ(start().substr(0, 12), "午间新闻");
  // A source whose guides are kept for an hour: two hours on, its guide
  // is due, and the setting is kept across the start.
  V().SetSourceGuideRefresh(0, 1);
  const std::size_t before = askedSoFar().size();
  End();
  ASSERT_NO_FATAL_FAILURE(age(2));
  EXPECT_EQ(start().substr(0, 12), "午间新闻");
  EXPECT_EQ(askedSoFar().size(), before + 1) << "a guide due by its source's interval was not fetched";
  End();
  std::filesystem::remove(db);
  std::filesystem::remove(guides);
}

// The programme guide's grid opens on now over the channels (each once, in
// the list's order) and draws what it has: a line at now, past programmes
// dimmed. Enter on the programme on now plays the channel; on a past one,
// its catch-up address with the programme's times; on one to come, sets a
// reminder that the store keeps; a reminder due tells it, and plays the
// channel when asked to.
TEST_F(Loading, the_guide_grid_plays_watches_again_and_sets_reminders) {
  const std::time_t now = std::time(nullptr);
  const auto programme = [](const char* channel, std::time_t start, std::time_t stop, const char* title,
                            const std::string& more = "") {
    return ProgrammeXml(channel, start, stop, title, "<desc>" + std::string(title) + " 的介绍</desc>" + more);
  };
  // The view starts half an hour before now at the latest: the past shows.
  const std::time_t pastStart = now - 7200, onStart = now - 600, nextStart = now + 1800;
  const std::string guide = "<tv>" + programme("news.cn", pastStart, onStart, "早间新闻") +
                            programme("news.cn", onStart, nextStart, "午间新闻",
                                      "<icon src=\"" + server.Url("/icon.png") + "\"/>") +
                            programme("news.cn", nextStart, now + 7200, "晚间新闻") +
                            programme("music.cn", onStart, now + 7200, "音乐") + "</tv>";
  server.Get("/guide.xml", [guide](const httplib::Request&, httplib::Response& r) {
    r.set_content(guide, "text/xml");
  });
  const test_images::Bytes red = test_images::Png(2, 2, {0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF});
  server.Get("/icon.png", [red](const httplib::Request&, httplib::Response& r) {
    r.set_content(std::string(red.begin(), red.end()), "image/png");
  });
  ServeTv("#EXTM3U url-tvg=\"guide.xml\" catchup=\"shift\"\n"
          "#EXTINF:-1 tvg-id=\"news.cn\" group-title=\"A\",News\nlive.ts\n"
          "#EXTINF:-1 tvg-id=\"music.cn\" group-title=\"A\",Music\nlive.ts?m\n"
          "#EXTINF:-1 tvg-id=\"news.cn\" group-title=\"B\",News\nlive.ts\n");
  const std::filesystem::path db =
      std::filesystem::temp_directory_path() / ("znv-grid-" + std::to_string(getpid()) + ".db");
  std::filesystem::remove(db);
  std::filesystem::remove(GuideStore::PathBeside(db));
  const auto start = [&] {
    Start(db);
    V().SetChannelSources({PlaylistSource(server.Url("/tv.m3u"))});
    V().OnMainWindowCreated(parent, quick);
    ASSERT_TRUE(Loaded());
    ASSERT_TRUE(desktop.RunTasksUntil([&] { return desktop.Statuses().back().find("节目单") != std::string::npos; }));
  };
  start();

  GuideGrid& grid = V().OpenGuideGrid(nullptr, {0, 0, 800, 300});
  const auto loaded = [&] {
    return desktop.RunTasksUntil([&] {
      RunUntilIdle();
      return grid.Selected() != nullptr;
    });
  };
  ASSERT_TRUE(loaded());
  EXPECT_EQ(grid.selectedRow(), 0u);
  EXPECT_EQ(grid.Selected()->title, "午间新闻");
  EXPECT_EQ(grid.Selected()->description, "午间新闻 的介绍");
  // Its icon, fetched, shows at the left of its details.
  const int iconY = 300 - GuideGrid::kDetailsHeight / 2;
  EXPECT_NE(SurfacePixel(grid.window(), 50, iconY), RGB(0xFF, 0, 0));
  EXPECT_TRUE(desktop.RunTasksUntil([&] {
    RunUntilIdle();
    return SurfacePixel(grid.window(), 50, iconY) == RGB(0xFF, 0, 0);
  })) << "the programme's icon does not show";
  // News stands in two groups and is one row.
  V().FilterGuideGrid({});
  ASSERT_TRUE(loaded());
  EXPECT_EQ(V().GuideCategories(), (std::vector<std::string>{"A", "B"}));
  V().FilterGuideGrid({GuideFilter::Kind::kCategory, 1});
  ASSERT_TRUE(loaded());
  EXPECT_EQ(grid.Selected()->title, "午间新闻");
  V().FilterGuideGrid({});
  ASSERT_TRUE(loaded());

  // What it draws: the line at now, and the past dimmed.
  RunUntilIdle();
  const int nowX = GuideGrid::kChannelColumnWidth +
                   static_cast<int>((now - grid.leftTime()) * GuideGrid::kPixelsPerHour / 3600);
  const int rowY = GuideGrid::kHeaderHeight + GuideGrid::kRowHeight / 2;
  EXPECT_EQ(SurfacePixel(grid.window(), nowX, rowY + GuideGrid::kRowHeight), RGB(0xE0, 0x20, 0x20));
  const int pastX = GuideGrid::kChannelColumnWidth +
                    static_cast<int>((onStart - 60 - grid.leftTime()) * GuideGrid::kPixelsPerHour / 3600);
  ASSERT_GT(pastX, GuideGrid::kChannelColumnWidth) << "the view starts too late to show the past";
  EXPECT_EQ(SurfacePixel(grid.window(), pastX, rowY), RGB(0xEC, 0xEC, 0xEC));

  const auto key = [&](UINT virtualKey) {
    SendMessageA(grid.window(), WM_KEYDOWN, virtualKey, 0);
    RunUntilIdle();
  };
  key(VK_RETURN);
  ASSERT_FALSE(desktop.Played().empty());
  EXPECT_EQ(desktop.Played().back().address, server.Url("/live.ts"));
  EXPECT_EQ(desktop.Played().back().programme.title, "");

  key(VK_LEFT);
  ASSERT_TRUE(grid.Selected());
  EXPECT_EQ(grid.Selected()->title, "早间新闻");
  key(VK_RETURN);
  EXPECT_TRUE(desktop.Played().back().address.starts_with(server.Url("/live.ts") + "?utc=" + std::to_string(pastStart) +
                                                          "&lutc="));
  EXPECT_EQ(desktop.Played().back().programme.title, "早间新闻");
  EXPECT_EQ(desktop.Played().back().programme.start, pastStart);

  key(VK_RIGHT);
  key(VK_RIGHT);
  ASSERT_TRUE(grid.Selected());
  EXPECT_EQ(grid.Selected()->title, "晚间新闻");
  const std::size_t played = desktop.Played().size();
  key(VK_RETURN);
  EXPECT_EQ(desktop.Played().size(), played);
  ASSERT_EQ(V().reminders().size(), 1u);
  EXPECT_EQ(V().reminders()[0].title, "晚间新闻");
  EXPECT_EQ(V().reminders()[0].start, nextStart);
  EXPECT_TRUE(desktop.Statuses().back().starts_with("已设置提醒：News，晚间新闻")) << desktop.Statuses().back();

  // A reminder kept comes back at the next start; one due tells and plays.
  V().CloseGuideGrid();
  End();
  {
    Store store(db);
    EXPECT_EQ(store.Reminders().size(), 1u);
    EXPECT_TRUE(store.AddReminder({server.Url("/tv.m3u"), server.Url("/live.ts?m"), now - 5, "Music", "音乐"}));
    Settings settings;
    settings.switchAtReminder = true;
    EXPECT_TRUE(store.WriteSetting(settings, Setting::kSwitchAtReminder));
  }
  start();
  EXPECT_EQ(V().reminders().size(), 2u);
  const auto told = [&] {
    for (const std::string& status : desktop.Statuses())
      if (status.starts_with("节目提醒：")) return status;
    return std::string();
  };
  // The window's clock is the test's: the timer is due once it moves.
  AdvanceClock(20);
  ASSERT_TRUE(desktop.RunTasksUntil([&] {
    RunUntilIdle();
    return !told().empty();
  }));
  EXPECT_EQ(told(), "节目提醒：Music：音乐（" + LocalTimeText(now - 5, "%H:%M") + "）开始了");
  EXPECT_EQ(V().reminders().size(), 1u) << "the one told is dropped";
  EXPECT_EQ(desktop.Played().back().address, server.Url("/live.ts?m"));
  End();
  std::filesystem::remove(db);
  std::filesystem::remove(GuideStore::PathBeside(db));
}

// A channel's guide channel can be chosen by hand from its menu among its
// guide's channels; the choice is kept for the next start, and 自动匹配
// goes back to matching by id and name.
TEST_F(Loading, a_guide_channel_chosen_by_hand_is_kept) {
  const std::time_t now = std::time(nullptr);
  const std::string on = "start=\"" + XmltvTime(now - 600) + "\" stop=\"" + XmltvTime(now + 600) + "\"";
  const std::string guide = "<tv><channel id=\"a\"><display-name>Alpha</display-name></channel>"
                            "<channel id=\"b\"><display-name>Beta</display-name></channel>"
                            "<programme channel=\"a\" " + on + "><title>A 节目</title></programme>"
                            "<programme channel=\"b\" " + on + "><title>B 节目</title></programme></tv>";
  server.Get("/guide.xml", [guide](const httplib::Request&, httplib::Response& r) {
    r.set_content(guide, "text/xml");
  });
  ServeTv("#EXTM3U url-tvg=\"guide.xml\"\n#EXTINF:-1 tvg-id=\"a\" group-title=\"G\",News\nlive.ts\n");
  const std::filesystem::path db =
      std::filesystem::temp_directory_path() / ("znv-choice-" + std::to_string(getpid()) + ".db");
  std::filesystem::remove(db);
  std::filesystem::remove(GuideStore::PathBeside(db));
  const auto line = [&] {
    ItemInfo info;
    return List().GetItemInfo(List().FindItemByName("News"), info) ? info.signature : "<none>";
  };
  const auto start = [&] {
    Start(db);
    V().SetChannelSources({PlaylistSource(server.Url("/tv.m3u"))});
    V().OnMainWindowCreated(parent, quick);
    EXPECT_TRUE(Loaded());
    EXPECT_TRUE(desktop.RunTasksUntil([&] { return !line().empty(); }));
  };
  // Picks the choice named so when the menu's command asks.
  const auto choose = [&](const std::string& label) {
    const std::size_t asked = desktop.Choices().size();
    ASSERT_TRUE(Choose(List().FindItemByName("News"), "选择节目单…"));
    ASSERT_TRUE(desktop.RunTasksUntil([&] { return desktop.Choices().size() == asked + 1; }));
    const RecordingDesktop::Choice question = desktop.Choices().back();
    EXPECT_EQ(question.title, "选择节目单：News");
    EXPECT_EQ(question.choices, (std::vector<std::string>{"自动匹配", "Alpha  (a)", "Beta  (b)"}));
    const auto index = std::find(question.choices.begin(), question.choices.end(), label) - question.choices.begin();
    question.chosen(static_cast<std::size_t>(index));
  };
  start();
  EXPECT_TRUE(line().starts_with("A 节目"));
  choose("Beta  (b)");
  EXPECT_TRUE(desktop.RunTasksUntil([&] { return line().starts_with("B 节目"); })) << line();
  start();
  EXPECT_TRUE(desktop.RunTasksUntil([&] { return line().starts_with("B 节目"); })) << "the choice is not kept";
  choose("自动匹配");
  EXPECT_TRUE(desktop.RunTasksUntil([&] { return line().starts_with("A 节目"); })) << line();
  End();
  std::filesystem::remove(db);
  std::filesystem::remove(GuideStore::PathBeside(db));
}

// The search box finds programmes too, by title, in a group under the
// channels: Enter on a past one watches it again, on one to come sets a
// reminder; clearing the search takes the group away.
TEST_F(Loading, the_search_box_finds_programmes_under_the_channels) {
  const std::time_t now = std::time(nullptr);
  const std::string guide = "<tv>" + ProgrammeXml("n", now - 7200, now - 1800, "早间新闻") +
                            ProgrammeXml("n", now - 1800, now + 1800, "午间新闻") +
                            ProgrammeXml("n", now + 1800, now + 7200, "晚间新闻") +
                            ProgrammeXml("m", now - 1800, now + 7200, "音乐", "<desc>音乐节目的介绍</desc>") + "</tv>";
  server.Get("/guide.xml", [guide](const httplib::Request&, httplib::Response& r) {
    r.set_content(guide, "text/xml");
  });
  ServeTv("#EXTM3U url-tvg=\"guide.xml\" catchup=\"shift\"\n#EXTINF:-1 tvg-id=\"n\" group-title=\"G\",News\nlive.ts\n"
          "#EXTINF:-1 tvg-id=\"m\" group-title=\"G\",Music\nlive.ts?m\n");
  V().SetChannelSources({PlaylistSource(server.Url("/tv.m3u"))});
  V().OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  ASSERT_TRUE(desktop.RunTasksUntil([&] { return desktop.Statuses().back().find("节目单") != std::string::npos; }));
  QQListBox& list = List();
  V().FilterChannels("新闻");
  ASSERT_TRUE(desktop.RunTasksUntil([&] { return list.FindGroupByName("节目（3）") != 0; }));
  const auto row = [&](const char* title) {
    for (std::int32_t r = 0, shown; (shown = list.GetRowHandle(r)) != -1; ++r) {
      ItemInfo info;
      if (list.GetItemInfo(shown, info) && info.groupHandle != 0 && info.name.ends_with(title)) return shown;
    }
    return 0;
  };
  ASSERT_NE(row("早间新闻"), 0);
  ItemInfo info;
  ASSERT_TRUE(list.GetItemInfo(row("午间新闻"), info));
  EXPECT_TRUE(info.signature.starts_with("News  ")) << info.signature;
  V().PlayChannel(row("早间新闻"));
  ASSERT_FALSE(desktop.Played().empty());
  EXPECT_TRUE(desktop.Played().back().address.starts_with(server.Url("/live.ts") + "?utc=" + std::to_string(now - 7200)));
  V().PlayChannel(row("晚间新闻"));
  ASSERT_EQ(V().reminders().size(), 1u);
  EXPECT_EQ(V().reminders()[0].title, "晚间新闻");
  V().PlayChannel(row("午间新闻"));
  EXPECT_EQ(desktop.Played().back().address, server.Url("/live.ts"));
  V().FilterChannels("");
  EXPECT_EQ(list.FindGroupByName("节目（3）"), 0);
  EXPECT_NE(list.FindItemByName("Music"), 0);
  // In descriptions too, when asked.
  V().FilterChannels("音乐节目");
  V().SetSearchDescriptions(true);
  V().FilterChannels("音乐节目的");
  ASSERT_TRUE(desktop.RunTasksUntil([&] { return list.FindGroupByName("节目（1）") != 0; }));
  EXPECT_NE(row("音乐"), 0);
}

// The channel check greys out exactly the channels whose streams do not
// play, tells its progress and puts the playable ones first. A group's
// right-click menu checks that group alone; the verdicts are kept, and the
// next load shows them, saying when they were found and when that is
// over a day ago.
TEST_F(Loading, the_channel_check_marks_dead_channels_offline_and_sorts_the_live_first) {
  server.Get("/live.ts", [](const httplib::Request&, httplib::Response& r) {
    std::string ts(188 * 4, '\xFF');
    for (std::size_t i = 0; i < ts.size(); i += 188) ts[i] = 0x47;
    r.set_content(ts, "video/mp2t");
  });
  server.Get("/tv.m3u", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("#EXTINF:-1 group-title=\"G\",Gone\nmissing.ts\n#EXTINF:-1 group-title=\"G\",Live\nlive.ts\n"
                  "#EXTINF:-1 group-title=\"G\",Page\nindex.html\n#EXTINF:-1 group-title=\"H\",Elsewhere\nnone.ts\n",
                  "audio/x-mpegurl");
  });
  const std::filesystem::path db =
      std::filesystem::temp_directory_path() / ("znv-checks-" + std::to_string(getpid()) + ".db");
  std::filesystem::remove(db);
  Start(db);
  server.Get("/index.html", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("<html></html>", "text/html");
  });
  V().SetChannelSources({PlaylistSource(server.Url("/tv.m3u"))});
  V().OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  ASSERT_TRUE(Choose(List().FindGroupByName("G"), "检查本组频道"));
  ASSERT_TRUE(V().ChannelCheckRunning());
  EXPECT_FALSE(V().StartChannelCheck()) << "one check at a time";
  EXPECT_EQ(desktop.Statuses().back(), "已检查 0 / 3，0 个无法播放");
  ASSERT_TRUE(desktop.RunTasksUntil([this] { return !V().ChannelCheckRunning(); }));
  EXPECT_EQ(desktop.Statuses().back(), "检查完成：已检查 3 / 3，2 个无法播放");
  const auto online = [&](const char* name) {
    RowRecord record;
    ReadRowRecord(State(List()), List().FindItemByName(name), record);
    return record.online;
  };
  EXPECT_TRUE(online("Live"));
  EXPECT_FALSE(online("Gone"));
  EXPECT_FALSE(online("Page"));
  List().ExpandAllGroups();
  EXPECT_EQ(List().GetRowHandle(1), List().FindItemByName("Live"));
  EXPECT_EQ(List().GetRowHandle(2), List().FindItemByName("Gone"));
  EXPECT_TRUE(online("Elsewhere")) << "another group's channel was checked";
  // A dead channel selected says why, and when that was found.
  ASSERT_TRUE(Click(List().FindItemByName("Gone")));
  const std::string gone = desktop.Statuses().back();
  EXPECT_TRUE(gone.starts_with("无法播放：HTTP 404（检查于 ")) << gone;
  // In the small view a dead channel's name is grey, a live one's black.
  const auto darkestInk = [&](const char* name) {
    RunUntilIdle();
    RECT listRect{}, parentRect{}, row{};
    GetWindowRect(List().listWindow(), &listRect);
    GetWindowRect(parent, &parentRect);
    for (std::int32_t r = 0; List().GetRowHandle(r) != -1; ++r)
      if (List().GetRowHandle(r) == List().FindItemByName(name))
        SendMessageA(List().listWindow(), LB_GETITEMRECT, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&row));
    int darkest = 255;
    for (int y = row.top + 2; y < row.bottom - 2; ++y)
      for (int x = 5; x < 60; ++x) {
        const COLORREF c = SurfacePixel(parent, listRect.left - parentRect.left + x, listRect.top - parentRect.top + y);
        darkest = std::min<int>(darkest, std::max({GetRValue(c), GetGValue(c), GetBValue(c)}));
      }
    return darkest;
  };
  EXPECT_GE(darkestInk("Gone"), 140);
  EXPECT_LT(darkestInk("Live"), 60);

  // The next starts: the kept verdicts show at once, fresh and a day old.
  V().jobs().WaitInOrder();
  EXPECT_EQ(V().store().Verdicts().size(), 3u);
  for (const bool old : {false, true}) {
    if (old) {
      KeptVerdicts verdicts = V().store().Verdicts();
      for (auto& [address, verdict] : verdicts) verdict.checkedAt -= 2 * kVerdictGoesOldAfterSeconds;
      ASSERT_TRUE(V().store().WriteVerdicts(verdicts));
    }
    Start(db);
    V().SetChannelSources({PlaylistSource(server.Url("/tv.m3u"))});
    V().OnMainWindowCreated(parent, quick);
    ASSERT_TRUE(Loaded());
    EXPECT_FALSE(online("Gone"));
    EXPECT_FALSE(online("Page"));
    EXPECT_TRUE(online("Live"));
    const std::string status = desktop.Statuses().back();
    EXPECT_NE(status.find("）：2 个无法播放"), std::string::npos) << status;
    EXPECT_EQ(status.ends_with("，结果已超过一天"), old) << status;
  }
  // The option hides the dead channels: they, and a group left with none,
  // are out of the list until it is off again.
  V().SetHideDeadChannels(true);
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(List().FindItemByName("Gone"), 0);
  EXPECT_EQ(List().FindItemByName("Page"), 0);
  EXPECT_NE(List().FindItemByName("Live"), 0);
  EXPECT_NE(desktop.Statuses().back().find("隐藏 2 个无法播放的频道"), std::string::npos) << desktop.Statuses().back();
  V().SetHideDeadChannels(false);
  ASSERT_TRUE(Loaded());
  EXPECT_NE(List().FindItemByName("Gone"), 0);
  End();
  std::filesystem::remove(db);
}

// A channel's menu, for a directory channel and a playlist one: what it
// offers, and what playing, copying the address and checking do.
TEST_F(Loading, a_channels_menu_plays_it_copies_its_address_and_checks_it_alone) {
  ServeTv("#EXTINF:-1 group-title=\"G\",Live\n#EXTVLCOPT:http-user-agent=Box/1\nlive.ts\n"
          "#EXTINF:-1 group-title=\"G\",Gone\nmissing.ts\n");
  V().SetChannelSources({DefaultSources()[0], PlaylistSource(server.Url("/tv.m3u"))});
  V().OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  QQListBox& list = List();
  const struct {
    const char* name;
    bool playlist;
    std::string opens;
  } cases[] = {
      {"CCTV-2", false, server.Url("/") + "p?2"},
      {"Live", true, server.Url("/live.ts")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t item = list.FindItemByName(c.name);
    // A playlist without a guide has none to choose from.
    EXPECT_EQ(Entries(RightClick(item)), (std::vector<Entry>{{"播放", true},
                                                             {"添加到收藏", true},
                                                             {"复制地址", true},
                                                             {"检查此频道", c.playlist},
                                                             {"选择节目单…", false}}));
    ASSERT_TRUE(Choose(item, "播放"));
    if (c.playlist) {
      ASSERT_EQ(desktop.Played().size(), 1u);
      EXPECT_EQ(desktop.Played().back().address, c.opens);
      EXPECT_EQ(desktop.Played().back().headers.userAgent, "Box/1");
    } else {
      EXPECT_EQ(desktop.Browsed().back(), c.opens);
    }
    EXPECT_EQ(desktop.Titles().back(), std::string(c.name) + " - Vardo.网络电视(ZNV)");
    ASSERT_TRUE(Choose(item, "复制地址"));
    EXPECT_EQ(desktop.Copied().back(), c.opens);
  }
  ASSERT_TRUE(Choose(list.FindItemByName("Gone"), "检查此频道"));
  EXPECT_EQ(desktop.Statuses().back(), "已检查 0 / 1，0 个无法播放");
  EXPECT_EQ(Entries(RightClick(list.FindItemByName("Live")))[3], Entry("检查此频道", false)) << "one check at a time";
  ASSERT_TRUE(desktop.RunTasksUntil([this] { return !V().ChannelCheckRunning(); }));
  EXPECT_EQ(desktop.Statuses().back(), "检查完成：已检查 1 / 1，1 个无法播放");
  EXPECT_FALSE(Online(list.FindItemByName("Gone")));
}

// Two entries of a playlist that name one address are two channels, each
// with its own request headers: each plays and is checked with its own,
// and each keeps its own verdict.
TEST_F(Loading, two_entries_of_one_address_are_two_channels_with_their_own_headers) {
  std::mutex asking;
  std::vector<std::string> agents;
  server.Get("/picky.ts", [&](const httplib::Request& q, httplib::Response& r) {
    {
      std::lock_guard lock(asking);
      agents.push_back(q.get_header_value("User-Agent"));
    }
    if (q.get_header_value("User-Agent") != "Box/1") return void(r.status = 403);
    std::string ts(188 * 4, '\xFF');
    for (std::size_t i = 0; i < ts.size(); i += 188) ts[i] = 0x47;
    r.set_content(ts, "video/mp2t");
  });
  ServeTv("#EXTINF:-1 group-title=\"G\",Boxed\n#EXTVLCOPT:http-user-agent=Box/1\npicky.ts\n"
          "#EXTINF:-1 group-title=\"G\",Plain\npicky.ts\n");
  V().SetChannelSources({PlaylistSource(server.Url("/tv.m3u"))});
  V().OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  const std::int32_t boxed = List().FindItemByName("Boxed"), plain = List().FindItemByName("Plain");
  V().PlayChannel(boxed);
  V().PlayChannel(plain);
  ASSERT_EQ(desktop.Played().size(), 2u);
  EXPECT_EQ(desktop.Played()[0].headers.userAgent, "Box/1");
  EXPECT_EQ(desktop.Played()[1].headers.userAgent, "");
  ASSERT_TRUE(V().StartChannelCheck());
  ASSERT_TRUE(desktop.RunTasksUntil([this] { return !V().ChannelCheckRunning(); }));
  EXPECT_EQ(desktop.Statuses().back(), "检查完成：已检查 2 / 2，1 个无法播放");
  EXPECT_TRUE(Online(boxed));
  EXPECT_FALSE(Online(plain));
  {
    std::lock_guard lock(asking);
    EXPECT_NE(std::find(agents.begin(), agents.end(), "Box/1"), agents.end());
    EXPECT_NE(std::find_if(agents.begin(), agents.end(), [](const std::string& a) { return a != "Box/1"; }),
              agents.end());
  }
  ASSERT_TRUE(Click(plain));
  EXPECT_TRUE(desktop.Statuses().back().starts_with("无法播放：HTTP 403")) << desktop.Statuses().back();
  ASSERT_TRUE(Click(boxed));
  EXPECT_EQ(desktop.Statuses().back(), "Boxed");
}

// A group's menu opens and closes every group, before its check.
TEST_F(Loading, a_groups_menu_opens_and_closes_every_group) {
  V().OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  const std::int32_t group = List().FindGroupByName("央视");
  EXPECT_EQ(Entries(RightClick(group)),
            (std::vector<Entry>{{"全部展开", true}, {"全部折叠", true}, {"检查本组频道", false}}));
  const struct {
    const char* label;
    LRESULT rows;
  } cases[] = {{"全部展开", 2 + 3}, {"全部折叠", 2}, {"全部展开", 2 + 3}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Choose(group, c.label));
    EXPECT_EQ(SendMessageA(List().listWindow(), LB_GETCOUNT, 0, 0), c.rows) << c.label;
  }
}

// Favourites from a channel's menu: copies in the group 收藏 in the order
// added, kept in the store. A copy plays and copies its address as its
// original does, and a check of either greys both; the group's check takes
// its playlist channels. A favourite leaves from its copy or its original,
// and the group with the last. A line of an earlier version's file that
// names no favourite is said once, as the file comes into the store, and
// stays in the file.
TEST_F(Loading, favourites_are_added_and_removed_from_a_channels_menu) {
  ServeTv("#EXTINF:-1 group-title=\"G\",Live\n#EXTVLCOPT:http-user-agent=Box/1\nlive.ts\n"
          "#EXTINF:-1 group-title=\"G\",Gone\nmissing.ts\n#EXTINF:-1 group-title=\"G\",Lost\nlost.ts\n");
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("znv-favourites-" + std::to_string(getpid()));
  std::ofstream(file) << "unknown\tthing\n";
  const std::filesystem::path db = file.string() + ".db";
  std::filesystem::remove(db);
  StateFiles oldFiles;
  oldFiles.favourites = file;
  Start(db, oldFiles);
  const Source tv = PlaylistSource(server.Url("/tv.m3u"));
  V().SetChannelSources({DefaultSources()[0], tv});
  V().OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  const std::string unreadable = file.string() + " 中有 1 行无法读取，已原样保留";
  EXPECT_TRUE(desktop.Statuses().back().ends_with("；" + unreadable)) << desktop.Statuses().back();
  const std::int32_t live = List().FindItemByName("Live"), gone = List().FindItemByName("Gone"),
                     lost = List().FindItemByName("Lost"), cctv2 = List().FindItemByName("CCTV-2");
  EXPECT_EQ(List().FindGroupByName("收藏"), 0);
  for (const std::int32_t item : {gone, live, cctv2, lost}) ASSERT_TRUE(Choose(item, "添加到收藏")) << item;
  const std::int32_t favourites = List().FindGroupByName("收藏");
  ASSERT_NE(favourites, 0);
  EXPECT_EQ(ChannelNames(favourites), (std::vector<std::string>{"Gone", "Live", "CCTV-2", "Lost"}));
  EXPECT_EQ(KeptFavourites(), (std::vector<Favourite>{{tv.address, server.Url("/missing.ts")},
                                                          {tv.address, server.Url("/live.ts")},
                                                          {"", "p?2"},
                                                          {tv.address, server.Url("/lost.ts")}}));
  for (const std::int32_t item : {live, ChannelIn(favourites, "Live")})
    EXPECT_EQ(Entries(RightClick(item)).at(1), Entry("从收藏中移除", true)) << item;

  ASSERT_TRUE(Choose(ChannelIn(favourites, "Live"), "播放"));
  ASSERT_EQ(desktop.Played().size(), 1u);
  EXPECT_EQ(desktop.Played().back().address, server.Url("/live.ts"));
  EXPECT_EQ(desktop.Played().back().headers.userAgent, "Box/1");
  ASSERT_TRUE(Choose(ChannelIn(favourites, "CCTV-2"), "复制地址"));
  EXPECT_EQ(desktop.Copied().back(), server.Url("/") + "p?2");

  // The original checked greys the copy; the group's check greys an original.
  ASSERT_TRUE(Choose(gone, "检查此频道"));
  ASSERT_TRUE(desktop.RunTasksUntil([this] { return !V().ChannelCheckRunning(); }));
  EXPECT_FALSE(Online(ChannelIn(favourites, "Gone")));
  ASSERT_TRUE(Choose(favourites, "检查本组频道"));
  ASSERT_TRUE(desktop.RunTasksUntil([this] { return !V().ChannelCheckRunning(); }));
  EXPECT_EQ(desktop.Statuses().back(), "检查完成：已检查 3 / 3，2 个无法播放");
  EXPECT_FALSE(Online(lost));
  EXPECT_TRUE(Online(live));

  ASSERT_TRUE(Choose(ChannelIn(favourites, "Gone"), "从收藏中移除"));
  ASSERT_TRUE(Choose(live, "从收藏中移除"));
  ASSERT_TRUE(Choose(lost, "从收藏中移除"));
  EXPECT_EQ(ChannelNames(favourites), std::vector<std::string>{"CCTV-2"});
  EXPECT_EQ(Entries(RightClick(live)).at(1), Entry("添加到收藏", true));
  EXPECT_EQ(KeptFavourites(), (std::vector<Favourite>{{"", "p?2"}}));
  ASSERT_TRUE(Choose(ChannelIn(favourites, "CCTV-2"), "从收藏中移除"));
  EXPECT_EQ(List().FindGroupByName("收藏"), 0);
  EXPECT_TRUE(KeptFavourites().empty());
  EXPECT_EQ(ReadLines(file).back(), "unknown\tthing");
  V().RefreshChannels();
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(desktop.Statuses().back().find(unreadable), std::string::npos) << "said once";
  End();
  std::filesystem::remove(file);
  std::filesystem::remove(db);
}

// Favourites survive a restart: the list loaded again from a new start with
// the same store, the playlist's channels in another order, the
// directory late and another playlist gone. The group comes first, its
// copies in the order added, with their originals' logos, headers and
// programme lines; the favourite whose source failed stays kept, and so do
// all when every source fails, leaving no empty group.
TEST_F(Loading, favourites_survive_a_restart_with_the_channels_in_another_order) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("znv-home-" + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  std::atomic<bool> restarted{false}, failing{false};
  const std::vector<std::uint8_t> red = test_images::Bmp(Image{4, 4, std::vector<std::uint32_t>(16, 0xFF0000)}, 24);
  server.Get("/logo.bmp", [&red](const httplib::Request&, httplib::Response& r) {
    r.set_content(std::string(red.begin(), red.end()), "image/bmp");
  });
  server.Get("/tv.m3u", [&restarted, &failing](const httplib::Request&, httplib::Response& r) {
    if (failing) return void(r.status = 404);
    std::vector<std::string> channels = {
        "#EXTINF:-1 tvg-logo=\"/logo.bmp\",One\n#EXTVLCOPT:http-user-agent=Box/2\none.ts\n",
        "#EXTINF:-1,Two\ntwo.ts\n", "#EXTINF:-1,Three\nthree.ts\n"};
    if (restarted) std::reverse(channels.begin(), channels.end());
    std::string playlist = "#EXTM3U url-tvg=\"guide.xml\"\n";
    for (const std::string& channel : channels) playlist += channel;
    r.set_content(playlist, "audio/x-mpegurl");
  });
  server.Get("/guide.xml", [](const httplib::Request&, httplib::Response& r) {
    const auto at = [](std::time_t t) {
      char text[32];
      std::strftime(text, sizeof text, "%Y%m%d%H%M%S +0000", std::gmtime(&t));
      return std::string(text);
    };
    const std::time_t now = std::time(nullptr);
    r.set_content("<tv><channel id=\"one\"><display-name>One</display-name></channel><programme channel=\"one\" "
                  "start=\"" + at(now - 600) + "\" stop=\"" + at(now + 600) + "\"><title>Morning</title></programme></tv>",
                  "text/xml");
  });
  server.Get("/other.m3u", [&restarted](const httplib::Request&, httplib::Response& r) {
    if (restarted) return void(r.status = 404);
    r.set_content("#EXTINF:-1,Other\nother.ts\n", "audio/x-mpegurl");
  });
  const Source tv = PlaylistSource(server.Url("/tv.m3u")), other = PlaylistSource(server.Url("/other.m3u"));
  Start(Store::DefaultPath());
  V().SetChannelSources({DefaultSources()[0], tv, other});
  quick.totalTimeoutMs = 10000;  // the late directory's page
  V().OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  for (const char* name : {"Two", "CCTV-2", "Other", "One"})
    ASSERT_TRUE(Choose(List().FindItemByName(name), "添加到收藏")) << name;
  const std::vector<Favourite> kept = {{tv.address, server.Url("/two.ts")},
                                       {"", "p?2"},
                                       {other.address, server.Url("/other.ts")},
                                       {tv.address, server.Url("/one.ts")}};
  ASSERT_EQ(KeptFavourites(), kept);
  EXPECT_TRUE(std::filesystem::exists(home / "data" / "znv" / "znv.db"));
  ASSERT_TRUE(desktop.RunTasksUntil([this] { return !V().LogosLoading(); }));

  End();
  restarted = true;
  stall = true;
  Start(Store::DefaultPath());
  V().SetChannelSources({DefaultSources()[0], tv, other});
  V().OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(desktop.RunTasksUntil([&] { return List().FindItemByName("Three") != 0; }));
  stall = false;
  ASSERT_TRUE(Loaded());
  const std::int32_t favourites = List().FindGroupByName("收藏");
  EXPECT_EQ(List().GetRowHandle(0), favourites);
  EXPECT_EQ(ChannelNames(favourites), (std::vector<std::string>{"Two", "CCTV-2", "One"}));
  EXPECT_EQ(KeptFavourites(), kept);
  ASSERT_TRUE(desktop.RunTasksUntil([this] { return !V().LogosLoading(); }));
  const auto line = [this](std::int32_t item) {
    ItemInfo info;
    return List().GetItemInfo(item, info) ? info.signature : "<none>";
  };
  List().ExpandAllGroups();
  std::int32_t original = 0;
  for (std::int32_t row = 0, shown; (shown = List().GetRowHandle(row)) != -1; ++row)
    if (ItemInfo info; List().GetItemInfo(shown, info) && info.groupHandle != favourites && info.name == "One")
      original = shown;
  ASSERT_TRUE(desktop.RunTasksUntil([&] { return !line(original).empty(); })) << "no guide";
  EXPECT_TRUE(line(original).starts_with("Morning（至 ")) << line(original);
  EXPECT_EQ(line(ChannelIn(favourites, "One")), line(original));
  ASSERT_TRUE(Choose(ChannelIn(favourites, "One"), "播放"));
  ASSERT_FALSE(desktop.Played().empty());
  EXPECT_EQ(desktop.Played().back().address, server.Url("/one.ts"));
  EXPECT_EQ(desktop.Played().back().headers.userAgent, "Box/2");
  // The logo the player shows is the picture kept, as the list shows it.
  EXPECT_EQ(DecodeImage(desktop.Played().back().logo)->pixels, DecodeImage(red)->pixels);
  RowRecord record;
  ASSERT_TRUE(ReadRowRecord(State(List()), ChannelIn(favourites, "One"), record));
  std::uint32_t pixels[16] = {};
  GetBitmapPixels(record.avatarBitmap, pixels, 16);
  EXPECT_EQ(pixels[0], 0xFF0000u);

  failing = true;
  status = 404;
  V().RefreshChannels();
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(SendMessageA(List().listWindow(), LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(KeptFavourites(), kept);
  End();
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CACHE_HOME");
  std::filesystem::remove_all(home);
}

// The channel played last is kept in the settings and, after a restart,
// selected once its source is in, and played too when the option is on.
TEST_F(Loading, the_last_channel_comes_back_after_a_restart) {
  const std::filesystem::path db =
      std::filesystem::temp_directory_path() / ("znv-settings-" + std::to_string(getpid()) + ".db");
  std::filesystem::remove(db);
  server.Get("/tv.m3u", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("#EXTINF:-1,One\none.ts\n#EXTINF:-1,Two\ntwo.ts\n", "audio/x-mpegurl");
  });
  const std::vector<Source> sources = {DefaultSources()[0], PlaylistSource(server.Url("/tv.m3u"))};
  Start(db);
  V().SetChannelSources(sources);
  V().OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  V().PlayChannel(List().FindItemByName("Two"));
  V().jobs().WaitInOrder();
  const Settings kept = V().store().ReadSettings();
  EXPECT_EQ(kept.lastSource, server.Url("/tv.m3u"));
  EXPECT_EQ(kept.lastChannel, server.Url("/two.ts"));

  for (const bool play : {false, true}) {
    V().SetPlayLastChannelAtStart(play);
    const std::size_t played = desktop.Played().size();
    Start(db);
    V().SetChannelSources(sources);
    V().OnMainWindowCreated(parent, quick);
    ASSERT_TRUE(Loaded());
    ItemInfo selected;
    ASSERT_TRUE(List().GetSelectedItemInfo(selected)) << play;
    EXPECT_EQ(selected.name, "Two");
    EXPECT_EQ(desktop.Played().size(), played + (play ? 1 : 0));
    if (play) {
      EXPECT_EQ(desktop.Played().back().address, server.Url("/two.ts"));
    }
  }
  EXPECT_TRUE(V().store().ReadSettings().playLastChannelAtStart);
  End();
  std::filesystem::remove(db);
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
  V().SetChannelSources({PlaylistSource((folder / "tv.m3u").string())});
  V().OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  ASSERT_TRUE(desktop.RunTasksUntil([this] { return !V().LogosLoading(); }));
  QQListBox& list = List();
  for (const auto& [name, colour] : {std::pair{"Blue", 0x0000FFu}, std::pair{"Green", 0x00FF00u}}) {
    RowRecord record;
    ReadRowRecord(State(list), list.FindItemByName(name), record);
    std::uint32_t pixels[4] = {};
    GetBitmapPixels(record.avatarBitmap, pixels, 4);
    EXPECT_EQ(pixels[0], colour) << name;
  }
  V().PlayChannel(list.FindItemByName("Green"));
  ASSERT_EQ(desktop.Played().size(), 1u);
  EXPECT_EQ(desktop.Played().back().logo, green);
  std::filesystem::remove_all(folder);
}

// The same playlist from a server names nothing on this machine: its local
// logo and stream are never opened (watched as they would be), and the
// status says how many were left out.
TEST_F(Loading, a_playlist_from_a_server_opens_no_local_file) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("znv-private-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path secret = folder / "private.bmp";
  const std::vector<std::uint8_t> picture = test_images::Bmp(Image{2, 2, std::vector<std::uint32_t>(4, 0xFF0000)}, 24);
  std::ofstream(secret, std::ios::binary).write(reinterpret_cast<const char*>(picture.data()),
                                                static_cast<std::streamsize>(picture.size()));
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, secret.c_str(), IN_OPEN | IN_ACCESS), 0);
  ServeTv("#EXTM3U url-tvg=\"file://" + secret.string() + "\"\n"
          "#EXTINF:-1 tvg-logo=\"file://" + secret.string() + "\" group-title=\"G\",Logo\nlive.ts\n"
          "#EXTINF:-1 group-title=\"G\",Stream\nfile://" + secret.string() + "\n");
  V().SetChannelSources({PlaylistSource(server.Url("/tv.m3u"))});
  V().OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  ASSERT_TRUE(desktop.RunTasksUntil([this] { return !V().LogosLoading(); }));
  EXPECT_NE(desktop.Statuses().back().find("3 个本地地址已忽略"), std::string::npos) << desktop.Statuses().back();
  QQListBox& list = List();
  V().PlayChannel(list.FindItemByName("Logo"));
  EXPECT_EQ(list.FindItemByName("Stream"), 0);
  EXPECT_TRUE(desktop.Played().back().logo.empty());
  char events[4096];
  EXPECT_LT(read(watch, events, sizeof events), 0) << "the private file was opened";
  close(watch);
  std::filesystem::remove_all(folder);
}

// The menu's source commands change the saved sources and load the list
// again; a run of playlists named on the command line saves nothing.
TEST_F(Loading, adding_and_removing_a_source_saves_the_sources_and_reloads) {
  server.Get("/sport.m3u", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("#EXTINF:-1 group-title=\"体育\",S1\nhttp://h/s1\n", "audio/x-mpegurl");
  });
  const std::filesystem::path db =
      std::filesystem::temp_directory_path() / ("znv-sources-" + std::to_string(getpid())) / "znv.db";
  std::filesystem::remove_all(db.parent_path());
  Start(db);
  V().UseSavedSources();
  const auto saved = [this] {
    V().jobs().WaitInOrder();
    return V().store().Sources();
  };
  V().OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  EXPECT_NE(List().FindGroupByName("央视"), 0);

  const Source sport = PlaylistSource(server.Url("/sport.m3u"));
  ASSERT_TRUE(V().AddChannelSource(sport));
  EXPECT_FALSE(V().AddChannelSource(sport));  // a load runs
  ASSERT_TRUE(Loaded());
  EXPECT_FALSE(V().AddChannelSource(sport));  // there already
  EXPECT_EQ(saved(), (std::vector<Source>{DefaultSources()[0], sport}));
  EXPECT_NE(List().FindGroupByName("体育 · sport"), 0);
  EXPECT_NE(List().FindGroupByName("央视 · 频道目录"), 0);

  ASSERT_TRUE(V().RemoveChannelSource(0));
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(saved(), std::vector<Source>{sport});
  EXPECT_NE(List().FindGroupByName("体育"), 0);  // one source: no label
  EXPECT_EQ(List().FindGroupByName("央视 · 频道目录"), 0);
  EXPECT_FALSE(V().RemoveChannelSource(5));

  V().SetChannelSources({sport});  // this run only
  ASSERT_TRUE(V().AddChannelSource(DefaultSources()[0]));
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(saved(), std::vector<Source>{sport});
  End();
  std::filesystem::remove_all(db.parent_path());
}

// Logos arrive as avatars from a real server, each fetch on the logo
// worker: the quick ones while a slow one still hangs, equal ones sharing
// their pixels, failing ones leaving the letter tile; the next load
// asks for each once more, conditionally, and keeps the cached copy.
// Logos padded with a megabyte each, and one larger than it is shown: what
// the cache keeps is each picture as it is shown, a small PNG, never the
// server's bytes.
TEST_F(Loading, the_logo_cache_keeps_pictures_as_shown_not_what_the_server_sent) {
  const std::filesystem::path cache =
      std::filesystem::temp_directory_path() / ("znv-padded-" + std::to_string(getpid()));
  std::filesystem::remove_all(cache);
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  const std::vector<std::uint8_t> small = test_images::Bmp(Image{16, 16, std::vector<std::uint32_t>(256, 0x00FF00)}, 24);
  const std::vector<std::uint8_t> large =
      test_images::Bmp(Image{1000, 500, std::vector<std::uint32_t>(500000, 0x0000FF)}, 24);
  server.Get(R"(/padded/(\d+)\.bmp)", [&](const httplib::Request&, httplib::Response& r) {
    std::string body(small.begin(), small.end());
    body.resize(body.size() + (1 << 20), '\0');  // a BMP's bytes after its pixels are not read
    r.set_content(body, "image/bmp");
  });
  server.Get("/large.bmp", [&](const httplib::Request&, httplib::Response& r) {
    r.set_content(std::string(large.begin(), large.end()), "image/bmp");
  });
  ServeTv([] {
    std::string playlist = "#EXTM3U\n#EXTINF:-1 tvg-logo=\"/large.bmp\",Large\nlive.ts\n";
    for (int i = 0; i < 40; ++i)
      playlist += "#EXTINF:-1 tvg-logo=\"/padded/" + std::to_string(i) + ".bmp\",P" + std::to_string(i) + "\nlive.ts\n";
    return playlist;
  }());
  V().SetChannelSources({PlaylistSource(server.Url("/tv.m3u"))});
  quick.totalTimeoutMs = 10000;  // 41 MB of logos on a busy machine
  V().OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  ASSERT_TRUE(desktop.RunTasksUntil([this] { return !V().LogosLoading(); }, std::chrono::seconds(30)));
  std::size_t kept = 0;
  for (const auto& entry : std::filesystem::directory_iterator(LogoCacheFolder())) {
    if (entry.path().extension() != ".logo") continue;
    ++kept;
    EXPECT_LT(entry.file_size(), 4096u) << "the server's bytes were kept";
  }
  EXPECT_EQ(kept, 41u);
  // What is kept is the picture, fitted to where it is shown.
  const std::vector<std::uint8_t> keptLarge = KeptLogo(server.Url("/large.bmp"));
  const std::optional<Image> read = DecodeImage(keptLarge);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width, kKeptLogoSide);
  EXPECT_EQ(read->height, kKeptLogoSide / 2);
  EXPECT_EQ(read->pixels[0], 0x0000FFu);
  std::filesystem::remove_all(cache);
}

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
  server.Get(R"(/logo/(\w+)\.bmp)", [&](const httplib::Request& q, httplib::Response& r) {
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
  server.Get("/logos.m3u", [](const httplib::Request&, httplib::Response& r) {
    std::string playlist;
    for (const char* channel : {"r1 red", "r2 red", "r3 red", "s1 slow", "m1 missing", "c1 corrupt", "n1"}) {
      const std::string name(channel, 2), logo = std::strlen(channel) > 3 ? channel + 3 : "";
      playlist += "#EXTINF:-1" + (logo.empty() ? "" : " tvg-logo=\"/logo/" + logo + ".bmp\"") + "," + name +
                  "\nhttp://h/" + name + "\n";
    }
    r.set_content(playlist, "audio/x-mpegurl");
  });
  V().SetChannelSources({PlaylistSource(server.Url("/logos.m3u"))});
  V().OnMainWindowCreated(parent, quick);
  ASSERT_TRUE(Loaded());
  QQListBox& list = List();
  auto avatar = [&](const char* name) {
    RowRecord record;
    ReadRowRecord(State(list), list.FindItemByName(name), record);
    return record.avatarBitmap;
  };
  // Room for the largest picture here, a letter tile.
  std::vector<std::uint32_t> pixels(kLetterTileSide * kLetterTileSide);
  auto firstPixel = [&](const char* name) {
    pixels[0] = 0;
    GetBitmapPixels(avatar(name), pixels.data(), pixels.size());
    return pixels[0];
  };
  // A channel without a logo, or until its logo comes, shows the tile of
  // its first letter.
  const auto tilePixel = [&pixels](const char* name) {
    HBITMAP tile = LetterTile(name);
    pixels[0] = 0;
    GetBitmapPixels(tile, pixels.data(), pixels.size());
    DeleteObject(tile);
    return pixels[0];
  };
  ASSERT_NE(tilePixel("n1"), 0u);
  EXPECT_GT(std::count(pixels.begin(), pixels.end(), 0xFFFFFFu), 40) << "no letter on the tile";
  EXPECT_EQ(firstPixel("n1"), tilePixel("n1"));
  HBITMAP letterN = LetterTile("N");
  const SharedBitmapPixels n = GetSharedBitmapPixels(avatar("n1")), tile = GetSharedBitmapPixels(letterN);
  EXPECT_TRUE(n.buffer && n.buffer == tile.buffer) << "tiles of one letter share their pixels";
  DeleteObject(letterN);
  // The red ones come while the slow one still hangs.
  ASSERT_TRUE(desktop.RunTasksUntil([&] { return firstPixel("r3") == 0xFF0000; }));
  EXPECT_EQ(firstPixel("r1"), 0xFF0000u);
  EXPECT_EQ(firstPixel("s1"), tilePixel("s1"));
  EXPECT_TRUE(V().LogosLoading());
  slowMayAnswer = true;
  ASSERT_TRUE(desktop.RunTasksUntil([this] { return !V().LogosLoading(); }));
  EXPECT_EQ(firstPixel("s1"), 0x0000FFu);
  EXPECT_EQ(firstPixel("m1"), tilePixel("m1"));
  EXPECT_EQ(firstPixel("c1"), tilePixel("c1"));
  const SharedBitmapPixels a = GetSharedBitmapPixels(avatar("r1")), b = GetSharedBitmapPixels(avatar("r2"));
  EXPECT_TRUE(a.buffer && a.buffer == b.buffer);
  EXPECT_EQ(asked, (std::map<std::string, int>{{"red", 1}, {"slow", 1}, {"missing", 1}, {"corrupt", 1}}));
  EXPECT_TRUE(askedAgain.empty());

  // Loaded again: each cached logo is asked about once, and is current.
  V().RefreshChannels();
  ASSERT_TRUE(Loaded());
  ASSERT_TRUE(desktop.RunTasksUntil([this] { return !V().LogosLoading(); }));
  // What was no picture, or not there, is asked for as if new.
  EXPECT_EQ(askedAgain, (std::map<std::string, int>{{"red", 1}, {"slow", 1}}));
  EXPECT_EQ(asked, (std::map<std::string, int>{{"red", 1}, {"slow", 1}, {"missing", 2}, {"corrupt", 2}}));
  EXPECT_EQ(firstPixel("r2"), 0xFF0000u);
  EXPECT_EQ(firstPixel("s1"), 0x0000FFu);
  unsetenv("XDG_CACHE_HOME");
  std::filesystem::remove_all(cache);
}

}  // namespace
