// The gallery on a real X server: xdotool moves the real pointer, presses
// real buttons and keys; the gallery's log and the screen's pixels say
// what happened.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/Desktop.h"

namespace {

// Row heights of the gallery's list: 54, 30, 20, again and again.
int RowTop(int row) {
  static const int heights[] = {54, 30, 20};
  int top = 0;
  for (int i = 0; i < row; ++i) top += heights[i % 3];
  return top;
}

class GalleryPage : public ::testing::Test {
 protected:
  void Open(const std::string& page, const std::vector<std::string>& more = {}) {
    ASSERT_TRUE(desktop_.Start());
    log_ = ::testing::TempDir() + "gallery-" + std::to_string(getpid()) + ".log";
    std::remove(log_.c_str());
    std::vector<std::string> argv{GALLERY_PATH, "--page", page, "--log", log_};
    argv.insert(argv.end(), more.begin(), more.end());
    ASSERT_TRUE(desktop_.Launch(argv));
    ASSERT_TRUE(Desktop::WaitFor([&] { return Find("ready list-origin") >= 0; })) << "the gallery did not start";
    std::istringstream ready(Lines()[Find("ready list-origin")].substr(18));
    ready >> x_ >> y_;
  }

  std::vector<std::string> Lines() const {
    std::ifstream file(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  // The index of the first line from `from` on that starts with `prefix`.
  int Find(const std::string& prefix, int from = 0) const {
    const auto lines = Lines();
    for (int i = from; i < static_cast<int>(lines.size()); ++i)
      if (lines[i].rfind(prefix, 0) == 0) return i;
    return -1;
  }

  bool WaitForLine(const std::string& prefix, int from = 0) {
    return Desktop::WaitFor([&] { return Find(prefix, from) >= 0; });
  }

  int Count(const std::string& prefix, int from) const {
    int n = 0;
    const auto lines = Lines();
    for (int i = from; i < static_cast<int>(lines.size()); ++i) n += lines[i].rfind(prefix, 0) == 0;
    return n;
  }

  // Screen coordinates of a point in row `row` while the list shows row 0 at its top.
  std::string X(int dx = 150) const { return std::to_string(x_ + dx); }
  std::string Y(int row) const { return std::to_string(y_ + RowTop(row) + 10); }

  Desktop desktop_;
  std::string log_;
  int x_ = 0, y_ = 0;  // the list's client origin on the screen
};

// The "ListBox" page: the plain list box and what it and its parent receive.
class Gallery : public GalleryPage {
 protected:
  void SetUp() override { Open("listbox"); }
};

// The grouped lists, first of them in the large view: 央视频道 (open,
// four 54-pixel items), 卫视频道 (closed), 地方频道.
class GalleryLists : public GalleryPage {
 protected:
  void SetUp() override { Open("qqlistbox"); }
  std::string At(int y) const { return std::to_string(y_ + y); }
};

TEST_F(GalleryLists, clicks_open_groups_and_raise_events) {
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", X(60), At(24 + 4 * 54 + 10), "click", "1"}));
  ASSERT_TRUE(WaitForLine("list 1 OnGroupClick 卫视频道 60 250"));
  // Its first item now follows the header, with its framed avatar box.
  EXPECT_TRUE(Desktop::WaitFor(
      [&] { return desktop_.Pixel(x_ + 4, y_ + 24 + 4 * 54 + 24 + 5) == RGB(215, 227, 233); }));
  const int from = static_cast<int>(Lines().size());
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", X(60), At(24 + 10), "click", "--repeat", "2", "--delay", "80", "1"}));
  ASSERT_TRUE(WaitForLine("list 1 OnItemDoubleClick CCTV-1 综合 60 34", from));
  EXPECT_EQ(Count("list 1 OnItemClick CCTV-1 综合", from), 2);
  EXPECT_GE(Find("list 1 OnRowEnter CCTV-1 综合", from), 0);
  // The selected item is drawn with the selection's fill.
  EXPECT_TRUE(Desktop::WaitFor([&] { return desktop_.Pixel(x_ + 100, y_ + 24 + 2) == RGB(255, 231, 169); }));
}

// The grouped-list page as a programmer tries it: the buttons act on the
// list picked, and the gallery says where each list and control lies.
// Items of 央视频道 (open in lists 1, 2 and 4): CCTV-1 综合 and 湖南卫视
// online, 凤凰卫视中文台 offline, 北京新闻 online. List 1 shows them in the
// large view (54-pixel rows), list 2 in the medium view (30) with the
// selected row enlarged to 54.
class GalleryShowroom : public GalleryPage {
 protected:
  void SetUp() override {
    saved_ = ::testing::TempDir() + "gallery-saved-" + std::to_string(getpid()) + ".xml";
    std::remove(saved_.c_str());
    Open("qqlistbox", {"--save-path", saved_});
  }
  void TearDown() override { std::remove(saved_.c_str()); }

  // Where the gallery says `what` lies: a list's client origin ("list 2")
  // or a control's centre ("Online").
  POINT Where(const std::string& what) const {
    const int line = Find("at " + what + " ");
    if (line < 0) return {-1, -1};
    std::istringstream at(Lines()[line].substr(what.size() + 4));
    POINT p{-1, -1};
    at >> p.x >> p.y;
    return p;
  }
  bool Click(POINT p) {
    return Desktop::Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"});
  }
  bool Click(const std::string& control) {
    const POINT p = Where(control);
    return p.x >= 0 && Click(p);
  }
  // A point of list `list`'s client area.
  POINT InList(int list, int x, int y) const {
    const POINT origin = Where("list " + std::to_string(list));
    return {origin.x + x, origin.y + y};
  }
  // The pixels of a rectangle of the screen, row by row.
  static std::vector<COLORREF> Pixels(const Desktop::Screen& screen, POINT at, int width, int height) {
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels.push_back(screen.Pixel(at.x + x, at.y + y));
    return pixels;
  }
  // Polls until the screen, read whole, differs from `before` there.
  bool Changes(POINT at, int width, int height, const std::vector<COLORREF>& before) const {
    return Desktop::WaitFor([&] {
      const Desktop::Screen now = desktop_.Grab();
      return now.width > 0 && Pixels(now, at, width, height) != before;
    });
  }
  // Which pixels of a large row's signature hold its first two
  // characters, the item's state (在线 or 离线), in the signature's grey.
  static std::vector<bool> StateWord(const Desktop::Screen& screen, POINT rowTop) {
    std::vector<bool> ink;
    for (COLORREF c : Pixels(screen, {rowTop.x + 50, rowTop.y + 21}, 24, 12)) ink.push_back(c == RGB(96, 96, 96));
    return ink;
  }
  static bool Grey(COLORREF c) { return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c); }
  int LineCount() const { return static_cast<int>(Lines().size()); }

  std::string saved_;
};

TEST_F(GalleryShowroom, the_buttons_act_on_the_picked_list_alone_and_log_each_call) {
  // 凤凰卫视中文台 selected in list 2, then in list 1, which a click picks.
  const POINT inList2 = InList(2, 60, 24 + 2 * 30 + 15);
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", std::to_string(inList2.x), std::to_string(inList2.y)}));
  ASSERT_TRUE(WaitForLine("list 2 OnRowEnter 凤凰卫视中文台"));
  ASSERT_TRUE(Click(inList2));
  ASSERT_TRUE(WaitForLine("list 2 OnItemClick 凤凰卫视中文台"));
  ASSERT_TRUE(Click(InList(1, 60, 24 + 2 * 54 + 20)));
  ASSERT_TRUE(WaitForLine("pick list 1"));
  ASSERT_TRUE(Click("List 2"));
  ASSERT_TRUE(WaitForLine("pick list 2", Find("pick list 1")));
  ASSERT_TRUE(Click("Online"));
  ASSERT_TRUE(WaitForLine("list 2 SetItemOnline 凤凰卫视中文台"));
  // In colour in list 2, and saying so under its name; still grey and
  // offline in list 1, beside CCTV-1 综合 online.
  const POINT row2 = InList(2, 0, 24 + 2 * 30), row1 = InList(1, 0, 24 + 2 * 54), cctv1 = InList(1, 0, 24);
  ASSERT_TRUE(Desktop::WaitFor([&] { return !Grey(desktop_.Pixel(row2.x + 26, row2.y + 27)); }));
  const Desktop::Screen screen = desktop_.Grab();
  EXPECT_TRUE(Grey(screen.Pixel(row1.x + 26, row1.y + 27)));
  const std::vector<bool> online = StateWord(screen, cctv1);
  ASSERT_NE(std::count(online.begin(), online.end(), true), 0);
  EXPECT_EQ(StateWord(screen, row2), online);
  EXPECT_NE(StateWord(screen, row1), online);

  // The flash is seen: the avatar moves within a few ticks.
  const auto still = Pixels(desktop_.Grab(), row2, 54, 54);
  ASSERT_TRUE(Click("Flash"));
  ASSERT_TRUE(WaitForLine("list 2 StartAvatarFlash 凤凰卫视中文台"));
  EXPECT_TRUE(Changes(row2, 54, 54, still));

  // Saved is list 2, with the state and the signature it shows.
  ASSERT_TRUE(Click("Save…"));
  ASSERT_TRUE(WaitForLine("list 2 SaveToFile " + saved_));
  std::ifstream file(saved_);
  const std::string xml{std::istreambuf_iterator<char>(file), {}};
  const auto item = xml.find("QQ名称=\"凤凰卫视中文台\"");  // 央视频道's, the first
  ASSERT_NE(item, std::string::npos);
  const std::string line = xml.substr(item, xml.find('\n', item) - item);
  EXPECT_NE(line.find("个性签名=\"在线 · JPEG\""), std::string::npos) << line;
  EXPECT_NE(line.find("是否在线=\"1\""), std::string::npos) << line;
}

// The enlarge box shows the picked list's own setting, so unticking it
// turns that list's setting off; the caption above the list follows.
TEST_F(GalleryShowroom, the_enlarge_box_follows_the_picked_list) {
  const struct {
    int list;
    const char* call;
  } steps[] = {
      {2, "list 2 SetMediumView 0"},  // created enlarged
      {3, "list 3 SetSmallView 1"},   // created not enlarged
      {2, "list 2 SetMediumView 1"},  // as the first step left it
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.call);
    const int from = LineCount();
    ASSERT_TRUE(Click("List " + std::to_string(step.list)));
    // The caption's second line, the list's view.
    const POINT view = InList(step.list, 0, -30);
    const auto before = Pixels(desktop_.Grab(), view, 120, 10);
    ASSERT_TRUE(Click("Enlarge the selected row"));
    ASSERT_TRUE(WaitForLine(step.call, from));
    EXPECT_TRUE(Changes(view, 120, 10, before));
  }
}

// The "Scripts" page: a list created for UTF-8, its first group open on
// right-to-left names. Its events give names back as they went in.
class GalleryScripts : public GalleryPage {
 protected:
  void SetUp() override { Open("scripts"); }
};

TEST_F(GalleryScripts, a_utf8_list_in_a_real_window_reports_its_names_as_they_went_in) {
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", X(120), std::to_string(y_ + 24 + 20), "click", "1"}));
  ASSERT_TRUE(WaitForLine("scripts OnItemClick قناة الجزيرة"));
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", X(60), std::to_string(y_ + 10), "click", "1"}));
  ASSERT_TRUE(WaitForLine("scripts OnGroupClick 从右到左 · right to left"));
}

TEST_F(Gallery, a_click_selects_the_row_under_the_pointer) {
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", X(), Y(4), "click", "1"}));
  ASSERT_TRUE(WaitForLine("parent LBN_SELCHANGE selection=4"));
  EXPECT_GE(Find("list WM_LBUTTONDOWN row=4"), 0);
  // The selected row is drawn in the highlight colour, the others not.
  EXPECT_TRUE(Desktop::WaitFor([&] { return desktop_.Pixel(x_ + 200, y_ + RowTop(4) + 10) == RGB(10, 36, 106); }));
  EXPECT_EQ(desktop_.Pixel(x_ + 200, y_ + RowTop(5) + 10), RGB(255, 255, 255));
}

TEST_F(Gallery, a_double_click_gives_one_double_click_message) {
  const int from = static_cast<int>(Lines().size());
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", X(), Y(3), "click", "--repeat", "2", "--delay", "80", "1"}));
  ASSERT_TRUE(WaitForLine("parent LBN_DBLCLK selection=3", from));
  ASSERT_TRUE(WaitForLine("list WM_LBUTTONUP", Find("list WM_LBUTTONDBLCLK", from)));
  EXPECT_EQ(Count("list WM_LBUTTONDBLCLK row=3", from), 1);
  EXPECT_EQ(Count("list WM_LBUTTONDOWN row=3", from), 1);
  EXPECT_EQ(Count("list WM_LBUTTONUP row=3", from), 2);
}

TEST_F(Gallery, the_wheel_scrolls_three_rows_a_notch) {
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", X(), Y(1), "click", "1"}));  // the list takes the focus
  ASSERT_TRUE(WaitForLine("parent LBN_SELCHANGE selection=1"));
  ASSERT_TRUE(Desktop::Xdotool({"click", "5"}));
  ASSERT_TRUE(WaitForLine("list WM_MOUSEWHEEL delta=-120 top=3"));
  // Row 3 (54 pixels, a yellow square) is now at the top.
  EXPECT_TRUE(Desktop::WaitFor([&] { return desktop_.Pixel(x_ + 10, y_ + 10) == RGB(240, 180, 40); }));
  ASSERT_TRUE(Desktop::Xdotool({"click", "4"}));
  ASSERT_TRUE(WaitForLine("list WM_MOUSEWHEEL delta=120 top=0"));
}

TEST_F(Gallery, keys_move_the_selection) {
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", X(), Y(2), "click", "1"}));
  ASSERT_TRUE(WaitForLine("parent LBN_SELCHANGE selection=2"));
  ASSERT_TRUE(Desktop::Xdotool({"key", "Down"}));
  ASSERT_TRUE(WaitForLine("parent LBN_SELCHANGE selection=3"));
  ASSERT_TRUE(Desktop::Xdotool({"key", "End"}));
  ASSERT_TRUE(WaitForLine("parent LBN_SELCHANGE selection=59"));
}

TEST_F(Gallery, leaving_the_window_posts_mouse_leave) {
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", X(), Y(2)}));
  ASSERT_TRUE(WaitForLine("list TrackMouseEvent"));
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", X(-5), Y(2)}));  // onto the page around the list
  ASSERT_TRUE(WaitForLine("list WM_MOUSELEAVE"));
  const int from = static_cast<int>(Lines().size());
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", X(), Y(2)}));
  ASSERT_TRUE(WaitForLine("list TrackMouseEvent", from));
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", "1000", "700"}));  // off the window altogether
  ASSERT_TRUE(WaitForLine("list WM_MOUSELEAVE", from));
}

}  // namespace
