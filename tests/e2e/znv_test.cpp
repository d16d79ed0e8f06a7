// The viewer on a real X server against a directory server on 127.0.0.1:
// categories show, one opens with a click, a double-clicked channel is
// requested from the server and shown, the about box opens from the menu
// by keyboard.
#include <atomic>
#include <sstream>

#include "platform/gdi/Gdi.h"
#include "platform/text/Gbk.h"
#include "tests/support/Desktop.h"
#include "tests/support/LocalServer.h"

namespace {

class Znv : public ::testing::Test {
 protected:
  void SetUp() override {
    server.server().Get("/index.asp", [](const httplib::Request&, httplib::Response& r) {
      r.set_content(Utf8ToGbk("<html><div class='box'><div class='boxtop'>央视频道</div>"
                              "<a id=1 href='play.asp?id=1'>CCTV-1</a><a id=2 href='play.asp?id=2'>CCTV-2</a>"
                              "<div class='boxtop'>卫视频道</div><a id=3 href='play.asp?id=3'>湖南卫视</a>"
                              "</div>\r\n</div></html>"),
                    "text/html; charset=gbk");
    });
    server.server().Get("/play.asp", [this](const httplib::Request& request, httplib::Response& r) {
      played = std::atoi(request.get_param_value("id").c_str());
      r.set_content("<html><body style='margin:0;background:#00ff00'></body></html>", "text/html");
    });
    ASSERT_TRUE(desktop.Start());
    ASSERT_TRUE(desktop.Launch({ZNV_PATH, "--directory", server.Url("/"), "--notice", server.Url("/notice")}));
    ASSERT_TRUE(Desktop::WaitFor([&] { return !Window("^Vardo.网络电视").empty(); })) << "no window";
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
    // The client area is 400 pixels high under the menu bar.
    listX = x + 456;
    listY = y + (height - 400) + 16;
  }

  static std::string Window(const std::string& name) {
    std::string id = Desktop::Output({"xdotool", "search", "--name", name});
    return id.substr(0, id.find('\n'));
  }

  LocalServer server;
  Desktop desktop;
  std::atomic<int> played{0};
  int x = 0, y = 0, width = 0, height = 0, listX = 0, listY = 0;
};

TEST_F(Znv, shows_categories_opens_one_and_plays_a_channel) {
  // The first header's arrow (collapsed: pointing right) at (5, 6) of the row.
  ASSERT_TRUE(Desktop::WaitFor([&] {
    const COLORREF c = desktop.Pixel(listX + 5 + 3, listY + 6 + 5);
    return c != CLR_INVALID && GetBValue(c) > GetRValue(c) + 40;
  })) << "no categories";
  EXPECT_EQ(desktop.Pixel(listX + 5 + 3, listY + 24 + 6 + 5) != RGB(255, 255, 255), true);  // the second header
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", std::to_string(listX + 60), std::to_string(listY + 12), "click", "1"}));
  // The group opens: CCTV-1's row (20 pixels) right below the header.
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", std::to_string(listX + 30), std::to_string(listY + 24 + 10), "click",
                                "--repeat", "2", "--delay", "80", "1"}));
  ASSERT_TRUE(Desktop::WaitFor([&] { return played == 1; })) << "the channel page was not asked for";
  EXPECT_TRUE(Desktop::WaitFor([&] { return desktop.Pixel(x + 200, y + (height - 400) + 200) == RGB(0, 255, 0); }))
      << "the page does not show";
}

TEST_F(Znv, the_about_box_opens_from_the_menu_by_keyboard) {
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

}  // namespace
