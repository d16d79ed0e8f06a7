// The GTK host's single loop on a private X server: platform messages
// inside GLib's loop, and each kind of nested loop keeping the other
// kind running.
#include <thread>

#include "platform/host/GtkHost.h"
#include "tests/support/Desktop.h"

namespace {

constexpr UINT WM_PING = WM_USER + 1;
constexpr UINT WM_NESTED_GETMESSAGE = WM_USER + 2;
constexpr UINT WM_NESTED_GTK_LOOP = WM_USER + 3;

int pings = 0;
bool nestedGotPing = false;
bool timerRanInNestedLoop = false;
GMainLoop* nestedLoop = nullptr;

void CALLBACK EndNestedLoop(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  KillTimer(hwnd, id);
  timerRanInNestedLoop = true;
  g_main_loop_quit(nestedLoop);
}

LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PING:
      ++pings;
      if (wParam == 1) gtk_main_quit();
      return 0;
    case WM_NESTED_GETMESSAGE: {
      // A platform loop inside a window procedure: GTK must keep running,
      // or the timeout below could never post the message it waits for.
      g_timeout_add(10, [](gpointer data) {
        PostMessageA(static_cast<HWND>(data), WM_PING, 0, 0);
        return G_SOURCE_REMOVE;
      }, hwnd);
      MSG msg;
      while (GetMessageA(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_PING) {
          nestedGotPing = true;
          break;
        }
        DispatchMessageA(&msg);
      }
      gtk_main_quit();
      return 0;
    }
    case WM_NESTED_GTK_LOOP:
      // A GTK loop inside a window procedure, as a modal dialog runs one:
      // the platform's timers must keep firing.
      nestedLoop = g_main_loop_new(nullptr, FALSE);
      SetTimer(hwnd, 5, 20, EndNestedLoop);
      g_main_loop_run(nestedLoop);
      g_main_loop_unref(nestedLoop);
      nestedLoop = nullptr;
      gtk_main_quit();
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

class GtkHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    desktop_ = new Desktop;
    ASSERT_TRUE(desktop_->Start());
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    StartGtkHost();
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "HostTest";
    RegisterClassA(&wc);
  }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(desktop_);
    hwnd_ = CreateWindowExA(0, "HostTest", "w", WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
    pings = 0;
  }
  void TearDown() override { DestroyWindow(hwnd_); }
  // gtk_main with a time-out, so that a broken loop fails instead of hanging.
  static bool RunGtkMain() {
    bool timedOut = false;
    const guint guard = g_timeout_add_seconds(10, [](gpointer data) {
      *static_cast<bool*>(data) = true;
      if (nestedLoop) g_main_loop_quit(nestedLoop);
      gtk_main_quit();
      return G_SOURCE_REMOVE;
    }, &timedOut);
    gtk_main();
    if (!timedOut) g_source_remove(guard);
    return !timedOut;
  }

  static inline Desktop* desktop_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST_F(GtkHostTest, a_message_posted_from_another_thread_reaches_the_window_inside_gtk_main) {
  std::thread poster([this] {
    PostMessageA(hwnd_, WM_PING, 0, 0);
    PostMessageA(hwnd_, WM_PING, 1, 0);  // the second one quits gtk_main
  });
  EXPECT_TRUE(RunGtkMain());
  poster.join();
  EXPECT_EQ(pings, 2);
}

TEST_F(GtkHostTest, a_platform_loop_inside_a_procedure_keeps_gtk_running) {
  nestedGotPing = false;
  PostMessageA(hwnd_, WM_NESTED_GETMESSAGE, 0, 0);
  EXPECT_TRUE(RunGtkMain());
  EXPECT_TRUE(nestedGotPing);
}

TEST_F(GtkHostTest, a_gtk_loop_inside_a_procedure_keeps_platform_timers_running) {
  timerRanInNestedLoop = false;
  PostMessageA(hwnd_, WM_NESTED_GTK_LOOP, 0, 0);
  EXPECT_TRUE(RunGtkMain());
  EXPECT_TRUE(timerRanInNestedLoop);
}

TEST_F(GtkHostTest, processing_pending_messages_lets_gtk_handle_its_events_too) {
  bool idleRan = false;
  g_idle_add([](gpointer data) {
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
  }, &idleRan);
  PostMessageA(hwnd_, WM_PING, 0, 0);
  EXPECT_TRUE(ProcessPendingMessages());
  EXPECT_TRUE(idleRan);
  EXPECT_EQ(pings, 1);
}

TEST_F(GtkHostTest, the_widget_shows_the_window_pixels) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* widget = CreateHostWidget(hwnd_);
  ASSERT_NE(widget, nullptr);
  gtk_container_add(GTK_CONTAINER(window), widget);
  gtk_widget_show_all(window);
  HDC dc = GetDC(hwnd_);
  HBRUSH brush = CreateSolidBrush(RGB(0, 128, 255));
  RECT all{0, 0, 40, 30};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  ReleaseDC(hwnd_, dc);
  // Under Xvfb with no window manager the window maps at (0, 0).
  EXPECT_TRUE(Desktop::WaitFor([&] {
    while (gtk_events_pending()) gtk_main_iteration();
    return desktop_->Pixel(20, 15) == RGB(0, 128, 255);
  }));
  gtk_widget_destroy(window);
}

}  // namespace
