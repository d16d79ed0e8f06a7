// The gallery on a real X server: xdotool moves the real pointer, presses
// real buttons and keys; the gallery's log and the screen's pixels say
// what happened.
#include <fstream>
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
  void Open(const std::string& page) {
    ASSERT_TRUE(desktop_.Start());
    log_ = ::testing::TempDir() + "gallery-" + std::to_string(getpid()) + ".log";
    std::remove(log_.c_str());
    ASSERT_TRUE(desktop_.Launch({GALLERY_PATH, "--page", page, "--log", log_}));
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
