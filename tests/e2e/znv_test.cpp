// The viewer on a real X server against a directory server on 127.0.0.1:
// categories show, one opens with a click, a double-clicked channel is
// requested from the server and shown, the about box opens from the menu
// by keyboard, a channel's right-click menu keeps a favourite, the search
// box finds and plays a channel, the splitter widens the list for good,
// the programme guide watches a past programme again.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <set>
#include <sstream>

#include "app/demo/DemoServer.h"
#include "app/model/Settings.h"
#include "app/store/Store.h"
#include "platform/gdi/Gdi.h"
#include "platform/picture/Picture.h"
#include "tests/support/Desktop.h"
#include "tests/support/DirectorySite.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TestStreams.h"

namespace {

class Znv : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Get("/index.asp", [this](const httplib::Request&, httplib::Response& r) {
      ++listingAsked;
      // A stalled server accepts and answers nothing until it is mended.
      while (stall && !stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      r.set_content(DirectoryListing(), "text/html; charset=gbk");
    });
    ServeChannelPages(server, played);
    // The program keeps its sources, settings and logos under these: a
    // test's own, so that neither a developer's saved sources nor the last
    // channel of another test enter the window.
    const std::string home = ::testing::TempDir() + "znv-home-" + std::to_string(getpid()) + "-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ASSERT_TRUE(desktop.Start());
  }
  void TearDown() override { stop = true; }

  void Launch(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv{ZNV_PATH, "--directory", server.Url("/"), "--notice", server.Url("/notice")};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ASSERT_TRUE(desktop.Launch(argv));
    // The window found first may be gone by the time it is asked about
    // (a slow start shows it more than once): asked again until it answers.
    ASSERT_TRUE(Desktop::WaitFor([&] {
      width = height = 0;
      std::istringstream geometry(Desktop::Output({"xdotool", "getwindowgeometry", Window("^Vardo.网络电视")}));
      std::string word;
      while (geometry >> word) {
        if (word == "Position:") {
          char comma;
          geometry >> x >> comma >> y;
        } else if (word == "Geometry:") {
          char by;
          geometry >> width >> by >> height;
        }
      }
      return width > 0 && height > 0;
    })) << "no window";
    // The client area is 400 pixels high under the menu bar, above the
    // 20-pixel status line.
    clientY = y + height - 20 - 400;
    listX = x + width - kDefaultListWidth;
    listY = clientY + 16 + 26;  // the label, then the search box
  }

  // The first header's arrow (collapsed: pointing right) at (5, 6) of the row.
  bool CategoriesShow() {
    const COLORREF c = desktop.Pixel(listX + 5 + 3, listY + 6 + 5);
    return c != CLR_INVALID && GetBValue(c) > GetRValue(c) + 40;
  }

  // Opens the about box from the menu by keyboard and closes it again;
  // false when it did not open within `wait`.
  bool AboutBoxAnswers(std::chrono::milliseconds wait) {
    Desktop::Xdotool({"key", "alt+h"});
    Desktop::Xdotool({"key", "Down", "Return"});
    if (!Desktop::WaitFor([&] { return !Window("^关于Vardo").empty(); }, wait)) return false;
    Desktop::Xdotool({"key", "Return"});
    return Desktop::WaitFor([&] { return Window("^关于Vardo").empty(); });
  }

  // The picture area moves: two looks at it half a second apart differ,
  // and the later one `shows` what the stream should.
  bool PicturesMove(const std::function<bool(const std::vector<COLORREF>&)>& shows) {
    return Desktop::WaitFor([&] {
      auto look = [&] {
        std::vector<COLORREF> pixels;
        const Desktop::Screen screen = desktop.Grab();
        for (int dy = 20; dy < 300; dy += 3)
          for (int dx = 20; dx < 420; dx += 3) pixels.push_back(screen.Pixel(x + dx, clientY + dy));
        return pixels;
      };
      const auto before = look();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const auto after = look();
      return before != after && shows(after);
    }, std::chrono::seconds(20));
  }

  static std::string Window(const std::string& name) {
    std::string id = Desktop::Output({"xdotool", "search", "--name", name});
    return id.substr(0, id.find('\n'));
  }

  // What the server writes and reads outlives it: declared first.
  std::atomic<int> played{0}, listingAsked{0};
  std::atomic<bool> stall{false}, stop{false};
  LocalServer server;
  Desktop desktop;
  int x = 0, y = 0, width = 0, height = 0, clientY = 0, listX = 0, listY = 0;
};

TEST_F(Znv, shows_categories_opens_one_and_plays_a_channel) {
  Launch();
  ASSERT_TRUE(Desktop::WaitFor([&] { return CategoriesShow(); })) << "no categories";
  EXPECT_EQ(desktop.Pixel(listX + 5 + 3, listY + 24 + 6 + 5) != RGB(255, 255, 255), true);  // the second header
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", std::to_string(listX + 60), std::to_string(listY + 12), "click", "1"}));
  // The group opens: CCTV-1's row (20 pixels) right below the header.
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", std::to_string(listX + 30), std::to_string(listY + 24 + 10), "click",
                                "--repeat", "2", "--delay", "80", "1"}));
  ASSERT_TRUE(Desktop::WaitFor([&] { return played == 1; })) << "the channel page was not asked for";
  EXPECT_TRUE(Desktop::WaitFor([&] { return desktop.Pixel(x + 200, clientY + 200) == RGB(0, 255, 0); }))
      << "the page does not show";
}

TEST_F(Znv, the_about_box_opens_from_the_menu_by_keyboard) {
  Launch();
  // GTK takes keys once the pointer is in its window.
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", std::to_string(x + 200), std::to_string(y + 200)}));
  ASSERT_TRUE(Desktop::WaitFor([&] {
    Desktop::Xdotool({"key", "alt+h"});
    Desktop::Xdotool({"key", "Down", "Return"});
    return Desktop::WaitFor([&] { return !Window("^关于Vardo").empty(); }, std::chrono::seconds(3));
  }, std::chrono::seconds(20)));
  ASSERT_TRUE(Desktop::Xdotool({"key", "Return"}));
  EXPECT_TRUE(Desktop::WaitFor([&] { return Window("^关于Vardo").empty(); }));
}

TEST_F(Znv, arrows_and_enter_play_a_channel_and_the_title_names_it) {
  Launch();
  ASSERT_TRUE(Desktop::WaitFor([&] { return CategoriesShow(); })) << "no categories";
  // A click on the first header opens it and gives the list the keyboard.
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", std::to_string(listX + 60), std::to_string(listY + 12), "click", "1"}));
  ASSERT_TRUE(Desktop::Xdotool({"key", "--delay", "100", "Down", "Down", "Return"}));
  ASSERT_TRUE(Desktop::WaitFor([&] { return played == 2; })) << "CCTV-2 was not asked for";
  EXPECT_TRUE(Desktop::WaitFor([&] { return desktop.Pixel(x + 200, clientY + 200) == RGB(0, 255, 0); }))
      << "the page does not show";
  EXPECT_TRUE(Desktop::WaitFor([&] { return !Window("^CCTV-2 - Vardo.网络电视\\(ZNV\\)$").empty(); }))
      << "the title does not name the channel";
  // F11 shows the picture alone, where the list was; Esc brings the list back.
  const int belowRows = listY + 300;
  ASSERT_EQ(desktop.Pixel(listX + 60, belowRows), RGB(255, 255, 255));
  ASSERT_TRUE(Desktop::Xdotool({"key", "F11"}));
  EXPECT_TRUE(Desktop::WaitFor([&] { return desktop.Pixel(listX + 60, belowRows) == RGB(0, 255, 0); }))
      << "the picture does not take the window";
  ASSERT_TRUE(Desktop::Xdotool({"key", "Escape"}));
  EXPECT_TRUE(Desktop::WaitFor([&] { return desktop.Pixel(listX + 60, belowRows) == RGB(255, 255, 255); }))
      << "the list does not come back";
}

// The status line speaks of the channel the keys select: each Down
// changes what it shows.
TEST_F(Znv, the_status_line_follows_the_keys) {
  Launch();
  ASSERT_TRUE(Desktop::WaitFor([&] { return CategoriesShow(); })) << "no categories";
  const auto statusLine = [&] {
    std::vector<COLORREF> pixels;
    const Desktop::Screen screen = desktop.Grab();
    for (int dy = 2; dy < 18; ++dy)
      for (int dx = 5; dx < 300; ++dx) pixels.push_back(screen.Pixel(x + dx, y + height - 20 + dy));
    return pixels;
  };
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", std::to_string(listX + 60), std::to_string(listY + 12), "click", "1"}));
  // The load's outcome stays until a channel is selected.
  std::vector<COLORREF> shown;
  ASSERT_TRUE(Desktop::WaitFor([&] {
    shown = statusLine();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return statusLine() == shown;
  }));
  for (int step = 0; step < 2; ++step) {
    ASSERT_TRUE(Desktop::Xdotool({"key", "Down"}));
    EXPECT_TRUE(Desktop::WaitFor([&] { return statusLine() != shown; })) << "step " << step;
    shown = statusLine();
  }
}

// Ctrl+F goes to the search box; typing filters the list, Enter plays the
// first channel found, Esc brings the list back as it was, and Down moves
// into the list on the first channel found.
TEST_F(Znv, the_search_box_filters_plays_and_clears) {
  Launch();
  ASSERT_TRUE(Desktop::WaitFor([&] { return CategoriesShow(); })) << "no categories";
  // The second header's arrow: the groups as they were.
  const auto secondHeaderShows = [&] {
    const COLORREF c = desktop.Pixel(listX + 5 + 3, listY + 24 + 6 + 5);
    return c != CLR_INVALID && GetBValue(c) > GetRValue(c) + 40;
  };
  ASSERT_TRUE(secondHeaderShows());
  ASSERT_TRUE(Desktop::Xdotool({"key", "ctrl+f"}));
  ASSERT_TRUE(Desktop::Xdotool({"type", "--delay", "50", "cctv-2"}));
  EXPECT_TRUE(Desktop::WaitFor([&] { return !secondHeaderShows(); })) << "the list is not filtered";
  ASSERT_TRUE(Desktop::Xdotool({"key", "Return"}));
  ASSERT_TRUE(Desktop::WaitFor([&] { return played == 2; })) << "Enter did not play the channel found";
  ASSERT_TRUE(Desktop::Xdotool({"key", "Escape"}));
  EXPECT_TRUE(Desktop::WaitFor([&] { return secondHeaderShows(); })) << "Esc did not bring the list back";
  ASSERT_TRUE(Desktop::Xdotool({"type", "--delay", "50", "CCTV"}));
  ASSERT_TRUE(Desktop::Xdotool({"key", "--delay", "100", "Down", "Return"}));
  EXPECT_TRUE(Desktop::WaitFor([&] { return played == 1; })) << "Down did not move onto the first channel found";
}

// A right click on a channel opens its menu; 添加到收藏, the second entry,
// chosen by keyboard, keeps the channel in the favourites.
TEST_F(Znv, a_channels_right_click_menu_keeps_it_as_a_favourite) {
  Launch();
  ASSERT_TRUE(Desktop::WaitFor([&] { return CategoriesShow(); })) << "no categories";
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", std::to_string(listX + 60), std::to_string(listY + 12), "click", "1"}));
  auto kept = [&] {
    const std::vector<Favourite> favourites = Store(Store::DefaultPath()).Favourites();
    return std::find(favourites.begin(), favourites.end(), Favourite{"", "play.asp?id=2"}) != favourites.end();
  };
  // CCTV-2's row, the second under the opened header.
  EXPECT_TRUE(Desktop::WaitFor([&] {
    Desktop::Xdotool({"mousemove", std::to_string(listX + 30), std::to_string(listY + 24 + 20 + 10), "click", "3"});
    Desktop::Xdotool({"key", "--delay", "200", "Down", "Down", "Return"});
    return Desktop::WaitFor(kept, std::chrono::seconds(2));
  })) << "the favourite was not kept";
}

// The splitter's handle, dragged 100 pixels to the left, widens the list;
// the next start shows it as wide.
TEST_F(Znv, the_splitter_widens_the_list_and_the_next_start_keeps_it) {
  Launch();
  ASSERT_TRUE(Desktop::WaitFor([&] { return CategoriesShow(); })) << "no categories";
  const std::string handleY = std::to_string(clientY + 200);
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", std::to_string(listX - 2), handleY, "mousedown", "1"}));
  for (int step = 1; step <= 10; ++step)
    ASSERT_TRUE(Desktop::Xdotool({"mousemove", std::to_string(listX - 2 - 10 * step), handleY}));
  ASSERT_TRUE(Desktop::Xdotool({"mouseup", "1"}));
  listX -= 100;
  EXPECT_TRUE(Desktop::WaitFor([&] { return CategoriesShow(); })) << "the list did not widen";
  const auto kept = [&] { return Store(Store::DefaultPath()).ReadSettings().listWidth == kDefaultListWidth + 100; };
  ASSERT_TRUE(Desktop::WaitFor(kept, std::chrono::seconds(5))) << "the width was not kept";
  const int first = desktop.LastLaunched();
  kill(first, SIGTERM);
  waitpid(first, nullptr, 0);
  Launch();
  listX = x + width - (kDefaultListWidth + 100);
  EXPECT_TRUE(Desktop::WaitFor([&] { return CategoriesShow(); })) << "the next start forgot the width";
}

TEST_F(Znv, a_stalled_server_holds_up_nothing_and_f5_loads_once_it_answers) {
  stall = true;
  const auto start = std::chrono::steady_clock::now();
  Launch({"--timeout", "8"});
  ASSERT_TRUE(Desktop::WaitFor([&] { return listingAsked > 0; }));
  // The window is up and its menu answers while the page is pending.
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", std::to_string(x + 200), std::to_string(y + 200)}));
  bool answered = false;
  for (int attempt = 0; attempt < 3 && !answered; ++attempt) answered = AboutBoxAnswers(std::chrono::seconds(1));
  EXPECT_TRUE(answered) << "the menu did not answer within a second";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8)) << "the load was over already";
  // Dark pixels of the hint's words in the middle of the list area.
  auto hintInk = [&] {
    const Desktop::Screen screen = desktop.Grab();
    int dark = 0;
    for (int dy = 100; dy < 260; dy += 2)
      for (int dx = 10; dx < kDefaultListWidth - 10; dx += 2)
        if (const COLORREF c = screen.Pixel(listX + dx, listY + dy); c != CLR_INVALID && GetGValue(c) < 128) ++dark;
    return dark;
  };
  // The loading hint is one short line; the failure's is several.
  const int loadingInk = hintInk();
  EXPECT_GT(loadingInk, 20) << "no loading hint";
  ASSERT_TRUE(Desktop::WaitFor([&] { return hintInk() > 2 * loadingInk; }, std::chrono::seconds(15)))
      << "no failure hint";
  EXPECT_FALSE(CategoriesShow());
  // The server comes back; F5 fills the list and the hint goes.
  stall = false;
  const int asked = listingAsked;
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", std::to_string(x + 200), std::to_string(y + 200)}));
  ASSERT_TRUE(Desktop::WaitFor([&] {
    Desktop::Xdotool({"key", "F5"});
    return Desktop::WaitFor([&] { return listingAsked > asked; }, std::chrono::seconds(2));
  }));
  ASSERT_TRUE(Desktop::WaitFor([&] { return CategoriesShow(); })) << "no categories after F5";
  EXPECT_TRUE(Desktop::WaitFor([&] { return hintInk() == 0; }));
}

// A playlist channel plays in the window's player, a directory channel's
// page takes its place, and the stream comes back: frames move on screen.
TEST_F(Znv, a_stream_plays_in_the_window_gives_way_to_a_page_and_comes_back) {
  test_streams::StreamServer streams;
  ASSERT_TRUE(streams.made());
  // The playlist comes a moment after the directory, so its group is the third.
  const std::string pattern = streams.Url("/hls/index.m3u8");
  server.Get("/tv.m3u", [pattern](const httplib::Request&, httplib::Response& r) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    r.set_content("#EXTM3U\n#EXTINF:-1 group-title=\"测试\",Pattern\n" + pattern + "\n", "audio/x-mpegurl");
  });
  // The user's sources, as an earlier version kept them: the directory,
  // then the playlist.
  const std::string folder = std::string(getenv("XDG_CONFIG_HOME")) + "/znv";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/sources") << "directory\t频道目录\nplaylist\t测试\t" << server.Url("/tv.m3u") << "\n";
  Launch();
  // Three closed groups: the directory's two, then the playlist's.
  const int third = listY + 2 * 24;
  ASSERT_TRUE(Desktop::WaitFor([&] {
    const COLORREF c = desktop.Pixel(listX + 5 + 3, third + 6 + 5);
    return c != CLR_INVALID && GetBValue(c) > GetRValue(c) + 40;
  })) << "no playlist group";
  auto doubleClick = [&](int rowY) {
    return Desktop::Xdotool({"mousemove", std::to_string(listX + 30), std::to_string(rowY), "click", "--repeat", "2",
                             "--delay", "80", "1"});
  };
  // The test pattern's white ball is in the moving picture.
  auto picturesMove = [&] {
    return PicturesMove([](const std::vector<COLORREF>& pixels) {
      return std::count(pixels.begin(), pixels.end(), RGB(255, 255, 255)) > 5;
    });
  };
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", std::to_string(listX + 60), std::to_string(third + 12), "click", "1"}));
  ASSERT_TRUE(doubleClick(third + 24 + 10));
  EXPECT_TRUE(picturesMove()) << "the stream does not play";
  // The directory's first group opens above; its first channel's page shows.
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", std::to_string(listX + 60), std::to_string(listY + 12), "click", "1"}));
  ASSERT_TRUE(doubleClick(listY + 24 + 10));
  ASSERT_TRUE(Desktop::WaitFor([&] { return played == 1; })) << "the channel page was not asked for";
  EXPECT_TRUE(Desktop::WaitFor([&] { return desktop.Pixel(x + 200, clientY + 200) == RGB(0, 255, 0); }))
      << "the page does not show";
  // The playlist's group is now below the directory's two channels.
  ASSERT_TRUE(doubleClick(listY + 24 + 2 * 20 + 24 + 24 + 10));
  EXPECT_TRUE(picturesMove()) << "the stream does not come back";
  EXPECT_NE(desktop.Pixel(x + 200, clientY + 200), RGB(0, 255, 0));
}

// The programme guide opens from its menu on now, moves through time with
// the keys, and Enter on a past programme asks the server for the address
// that watches it again.
TEST_F(Znv, the_guide_opens_on_now_and_enter_on_a_past_programme_watches_it_again) {
  const std::time_t now = std::time(nullptr);
  const auto xmltv = [](std::time_t t) {
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S +0000", std::gmtime(&t));
    return std::string(text);
  };
  const std::time_t pastStart = now - 7200, onStart = now - 1800;
  const std::string guide = "<tv><programme channel=\"n\" start=\"" + xmltv(pastStart) + "\" stop=\"" + xmltv(onStart) +
                            "\"><title>Earlier</title></programme><programme channel=\"n\" start=\"" + xmltv(onStart) +
                            "\" stop=\"" + xmltv(now + 3600) + "\"><title>Now</title></programme></tv>";
  server.Get("/guide.xml", [guide](const httplib::Request&, httplib::Response& r) {
    r.set_content(guide, "text/xml");
  });
  server.Get("/tv.m3u", [this](const httplib::Request&, httplib::Response& r) {
    r.set_content("#EXTM3U url-tvg=\"guide.xml\" catchup=\"default\" catchup-source=\"" + server.Url("/past/") +
                      "{utc}-{utcend}.ts\"\n#EXTINF:-1 tvg-id=\"n\" group-title=\"G\",News\n" + server.Url("/live.ts") +
                      "\n",
                  "audio/x-mpegurl");
  });
  std::mutex mutex;
  std::vector<std::string> asked;
  server.Get(R"(/past/.*)", [&](const httplib::Request& request, httplib::Response& r) {
    std::lock_guard lock(mutex);
    asked.push_back(request.path);
    r.status = 404;
  });
  Launch({server.Url("/tv.m3u")});
  ASSERT_TRUE(Desktop::WaitFor([&] { return CategoriesShow(); })) << "no channels";
  Desktop::Xdotool({"key", "alt+g"});
  Desktop::Xdotool({"key", "Return"});
  ASSERT_TRUE(Desktop::WaitFor([&] { return !Window("^节目指南").empty(); })) << "no guide window";
  // Its grid: the line at now crosses the first row.
  int gx = 0, gy = 0;
  ASSERT_TRUE(Desktop::WaitFor([&] {
    std::istringstream geometry(Desktop::Output({"xdotool", "getwindowgeometry", Window("^节目指南")}));
    std::string word;
    char comma;
    while (geometry >> word)
      if (word == "Position:") geometry >> gx >> comma >> gy;
    const Desktop::Screen screen = desktop.Grab();
    for (int dx = 170; dx < 900; ++dx)
      if (screen.Pixel(gx + dx, gy + 40 + 26 + 17) == RGB(0xE0, 0x20, 0x20)) return true;
    return false;
  })) << "the grid does not show now";
  // Back a programme, and Enter: the past one's catch-up address is asked for.
  Desktop::Xdotool({"key", "Right", "Left", "Left", "Return"});
  ASSERT_TRUE(Desktop::WaitFor([&] {
    std::lock_guard lock(mutex);
    return !asked.empty();
  })) << "nothing watched again";
  std::lock_guard lock(mutex);
  EXPECT_EQ(asked.front(), "/past/" + std::to_string(pastStart) + "-" + std::to_string(onStart) + ".ts");
}

// The demo's HLS channel, double-clicked, shows its moving test picture in
// the window and its name in the title.
TEST_F(Znv, the_demos_live_channel_plays_in_the_window) {
  DemoServer demo;
  Launch({demo.PlaylistUrl()});
  // The playlist alone: its first group is 新闻, its first channel the HLS one.
  ASSERT_TRUE(Desktop::WaitFor([&] { return CategoriesShow(); })) << "no categories";
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", std::to_string(listX + 60), std::to_string(listY + 12), "click", "1"}));
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", std::to_string(listX + 30), std::to_string(listY + 24 + 10), "click",
                                "--repeat", "2", "--delay", "80", "1"}));
  EXPECT_TRUE(Desktop::WaitFor([&] { return !Window("^CCTV-13 新闻 - Vardo").empty(); }))
      << "the title does not name the channel";
  // The test picture's colour bars are in the moving picture.
  EXPECT_TRUE(PicturesMove([](const std::vector<COLORREF>& pixels) {
    return std::count_if(pixels.begin(), pixels.end(), [](COLORREF c) {
      return GetRValue(c) > 160 && GetGValue(c) > 160 && GetBValue(c) < 80;
    }) > 100;
  })) << "the stream does not play";
}

}  // namespace

namespace {

// `znv --list` as a script runs it: no display needed, the channels on
// standard output, the exit status saying whether every source was read.
TEST(ZnvList, prints_the_playlists_and_fails_for_one_that_cannot_be_read) {
  const std::string file = ::testing::TempDir() + "znv-list-" + std::to_string(getpid()) + ".m3u";
  std::ofstream(file) << "#EXTM3U\n#EXTINF:-1 group-title=\"新闻\",Первый канал\nhttp://h/1\n";
  LocalServer server;
  server.Get("/tv.m3u", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("#EXTINF:-1 tvg-logo=\"l.png\",كان\nlive.m3u8\n", "audio/x-mpegurl");
  });
  EXPECT_EQ(Desktop::Output({ZNV_PATH, "--list", file}), "G\t新闻\nI\thttp://h/1\tПервый канал\t\n");
  EXPECT_TRUE(Desktop::Run({ZNV_PATH, "--list", server.Url("/tv.m3u")}));
  EXPECT_EQ(Desktop::Output({ZNV_PATH, "--list", server.Url("/tv.m3u")}),
            "G\t未分组\nI\t" + server.Url("/live.m3u8") + "\tكان\t" + server.Url("/l.png") + "\n");
  EXPECT_FALSE(Desktop::Run({ZNV_PATH, "--list", file, server.Url("/gone.m3u")}));
  EXPECT_FALSE(Desktop::Run({ZNV_PATH, "--list"}));
  std::remove(file.c_str());
}

}  // namespace

namespace {

// The headless modes on the demo's own playlist, served for the run: the
// check finds exactly the dead channel dead.
TEST(ZnvDemo, list_check_and_now_work_on_the_demos_playlist) {
  std::istringstream checked(Desktop::Output({ZNV_PATH, "--demo", "--check"}));
  int ok = 0;
  std::vector<std::string> dead;
  for (std::string line; std::getline(checked, line);) {
    if (line.starts_with("ok\t")) ++ok;
    else dead.push_back(line);
  }
  EXPECT_EQ(ok, 10);
  ASSERT_EQ(dead.size(), 1u);
  EXPECT_TRUE(dead[0].starts_with("dead\t")) << dead[0];
  EXPECT_TRUE(dead[0].ends_with("\tכאן 11\tHTTP 404")) << dead[0];

  const std::string listed = Desktop::Output({ZNV_PATH, "--demo", "--list"});
  EXPECT_TRUE(listed.starts_with("G\t新闻\nI\t")) << listed;
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 11 + 5);  // channels and groups
  const std::string now = Desktop::Output({ZNV_PATH, "--demo", "--now"});
  EXPECT_EQ(std::count(now.begin(), now.end(), '\n'), 11) << now;
}

// What scripts/run.sh does without a desktop: the demo's first playlist
// channel playing in the window, written to a picture.
TEST(ZnvDemo, the_screenshot_shows_a_stream_playing) {
  Desktop desktop;
  ASSERT_TRUE(desktop.Start());
  const std::string home = ::testing::TempDir() + "znv-shot-" + std::to_string(getpid());
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  const std::string shot = home + "/shot.png";
  ASSERT_TRUE(Desktop::Run({ZNV_PATH, "--demo", "--screenshot", shot}));
  std::ifstream in(shot, std::ios::binary);
  const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(in), {}};
  const auto picture = DecodeImage(png);
  ASSERT_TRUE(picture);
  // The video area, left of the list, holds the test picture's colour bars.
  std::set<std::uint32_t> colours;
  for (int y = 60; y < 300; y += 4)
    for (int x = 10; x < 400; x += 4) colours.insert(picture->pixels[static_cast<std::size_t>(y) * picture->width + x]);
  EXPECT_GT(colours.size(), 6u) << "no picture in the video area";
  // Nothing was kept of the run: no settings were written.
  EXPECT_FALSE(std::filesystem::exists(home + "/config/znv/settings"));
}

}  // namespace
