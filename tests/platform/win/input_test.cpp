// Mouse and keyboard: clicks, double clicks, capture, leave tracking,
// focus and keys, from injected input to the messages a window sees.
#include "tests/support/WinTest.h"

namespace {

class Input : public WinTest {
 protected:
  // A 300 x 200 window at (100, 50) holding a 100 x 80 child at (10, 20).
  void SetUp() override {
    WinTest::SetUp();
    top = TopLevel("top", 100, 50, 300, 200);
    child = Child("child", top, 10, 20, 100, 80);
    RunUntilIdle();
    MessageLog::Get().Clear();
  }
  void Press(int x, int y) {
    InjectMouseButton(MouseButton::Left, true, x, y);
    RunUntilIdle();
  }
  void Release(int x, int y) {
    InjectMouseButton(MouseButton::Left, false, x, y);
    RunUntilIdle();
  }
  void Move(int x, int y) {
    InjectMouseMove(x, y);
    RunUntilIdle();
  }
  HWND top = nullptr;
  HWND child = nullptr;
};

TEST_F(Input, a_click_reaches_the_deepest_window_in_client_coordinates) {
  Click(MouseButton::Left, 115, 75);  // child's client (5, 5)
  Click(MouseButton::Left, 300, 200);  // top's client (200, 150)
  Click(MouseButton::Right, 111, 71);
  EXPECT_TRUE(ExpectSequence({
      {"child", WM_LBUTTONDOWN, kWParam | kLParam, MK_LBUTTON, MAKELPARAM(5, 5)},
      {"child", WM_LBUTTONUP, kWParam | kLParam, 0, MAKELPARAM(5, 5)},
      {"top", WM_LBUTTONDOWN, kLParam, 0, MAKELPARAM(200, 150)},
      {"top", WM_LBUTTONUP, kLParam, 0, MAKELPARAM(200, 150)},
      {"child", WM_RBUTTONDOWN, kWParam | kLParam, MK_RBUTTON, MAKELPARAM(1, 1)},
      {"child", WM_RBUTTONUP, kLParam, 0, MAKELPARAM(1, 1)},
  }));
}

struct DoubleClickCase {
  const char* name;
  const char* cls;
  DWORD gap;  // milliseconds between the two clicks
  int dx;     // how far the second click lands from the first
  bool doubleClick;
};

TEST_F(Input, a_second_press_soon_and_near_is_a_double_click) {
  const DoubleClickCase cases[] = {
      {"quick and in place", kRecorderClass, 100, 0, true},
      {"at the double-click time", kRecorderClass, 500, 0, true},
      {"too slow", kRecorderClass, 501, 0, false},
      {"within two pixels", kRecorderClass, 100, 2, true},
      {"three pixels away", kRecorderClass, 100, 3, false},
      {"class without CS_DBLCLKS", kPlainRecorderClass, 100, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = Child("w", top, 150, 10, 50, 50, c.cls);
    AdvanceClock(10000);
    MessageLog::Get().Clear();
    Click(MouseButton::Left, 260, 70);
    AdvanceClock(c.gap);
    Click(MouseButton::Left, 260 + c.dx, 70);
    const UINT second = c.doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
    EXPECT_TRUE(ExpectSequence({{"w", WM_LBUTTONDOWN}, {"w", WM_LBUTTONUP}, {"w", second}, {"w", WM_LBUTTONUP}}));
    DestroyWindow(w);
  }
  MessageLog::Get().Clear();
  // After a double click, the next press starts over.
  AdvanceClock(10000);
  Click(MouseButton::Left, 115, 75);
  Click(MouseButton::Left, 115, 75);
  Click(MouseButton::Left, 115, 75);
  EXPECT_TRUE(ExpectSequence({{"child", WM_LBUTTONDOWN}, {"child", WM_LBUTTONUP}, {"child", WM_LBUTTONDBLCLK},
                              {"child", WM_LBUTTONUP}, {"child", WM_LBUTTONDOWN}, {"child", WM_LBUTTONUP}}));
}

TEST_F(Input, capture_sends_the_mouse_to_the_capturing_window_with_signed_positions) {
  EXPECT_EQ(SetCapture(child), nullptr);
  EXPECT_EQ(GetCapture(), child);
  Move(105, 40);  // left of and above the child's client area
  Move(500, 500);  // outside every window
  EXPECT_TRUE(ReleaseCapture());
  Move(500, 500);
  EXPECT_TRUE(ExpectSequence({
      {"child", WM_MOUSEMOVE, kLParam, 0, MAKELPARAM(-5, -30)},
      {"child", WM_MOUSEMOVE, kLParam, 0, MAKELPARAM(390, 430)},
      {"child", WM_CAPTURECHANGED},
  }));
  EXPECT_EQ(GET_X_LPARAM(MAKELPARAM(-5, -30)), -5);
  EXPECT_EQ(GET_Y_LPARAM(MAKELPARAM(-5, -30)), -30);
}

TEST_F(Input, leave_tracking_posts_one_mouse_leave_per_request) {
  Move(115, 75);
  TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, child, 0};
  ASSERT_TRUE(TrackMouseEvent(&tme));
  Move(120, 80);  // still inside
  Move(300, 200);  // onto the parent
  Move(301, 201);
  Move(116, 76);  // back, but not asked again
  Move(300, 200);
  EXPECT_TRUE(ExpectSequence({
      {"child", WM_MOUSEMOVE},
      {"child", WM_MOUSEMOVE},
      {"top", WM_MOUSEMOVE},
      {"child", WM_MOUSELEAVE},
      {"top", WM_MOUSEMOVE},
      {"child", WM_MOUSEMOVE},
      {"top", WM_MOUSEMOVE},
  }));

  // Leaving the surfaces altogether counts as leaving too.
  Move(115, 75);
  ASSERT_TRUE(TrackMouseEvent(&tme));
  InjectMouseLeft();
  RunUntilIdle();
  EXPECT_TRUE(ExpectSequence({{"child", WM_MOUSEMOVE}, {"child", WM_MOUSELEAVE}}));

  // Asking while the pointer is elsewhere answers at once.
  Move(300, 200);
  ASSERT_TRUE(TrackMouseEvent(&tme));
  RunUntilIdle();
  EXPECT_TRUE(ExpectSequence({{"top", WM_MOUSEMOVE}, {"child", WM_MOUSELEAVE}}));
}

TEST_F(Input, a_captured_window_hears_of_leaving_after_release) {
  Move(115, 75);
  TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, child, 0};
  TrackMouseEvent(&tme);
  SetCapture(child);
  Move(300, 200);
  ReleaseCapture();
  RunUntilIdle();
  EXPECT_TRUE(ExpectSequence({{"child", WM_MOUSEMOVE}, {"child", WM_MOUSEMOVE}, {"child", WM_CAPTURECHANGED},
                              {"child", WM_MOUSELEAVE}}));
}

TEST_F(Input, keys_and_wheel_go_to_the_focus_window) {
  EXPECT_EQ(SetFocus(top), nullptr);
  EXPECT_EQ(SetFocus(child), top);
  EXPECT_EQ(GetFocus(), child);
  InjectKey('A', true, U'a');
  InjectKey('A', false);
  InjectKey(VK_DOWN, true);
  InjectMouseWheel(-WHEEL_DELTA, 300, 200);  // pointer over the parent
  RunUntilIdle();
  EXPECT_TRUE(ExpectSequence({
      {"top", WM_SETFOCUS},
      {"top", WM_KILLFOCUS, kWParam, reinterpret_cast<WPARAM>(child)},
      {"child", WM_SETFOCUS, kWParam, reinterpret_cast<WPARAM>(top)},
      {"child", WM_KEYDOWN, kWParam, 'A'},
      {"child", WM_CHAR, kWParam, 'a'},  // posted by TranslateMessage: ahead of input
      {"child", WM_KEYUP, kWParam, 'A'},
      {"child", WM_KEYDOWN, kWParam, VK_DOWN},
      {"child", WM_MOUSEWHEEL, kWParam, MAKEWPARAM(0, -WHEEL_DELTA)},
      {"top", WM_MOUSEWHEEL},  // unhandled, passed up by DefWindowProcA
  }));
}

}  // namespace
