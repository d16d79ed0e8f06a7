// The message loop: the order messages come in, timers on the test
// clock, WM_QUIT, and posting from another thread.
#include <thread>

#include "tests/support/WinTest.h"

namespace {

class Loop : public WinTest {};

// The timer is due and the window invalid before the input and posts are made, yet posted messages
// come first, then input, then the timer, then paint.
TEST_F(Loop, posted_then_input_then_timer_then_paint) {
  HWND w = TopLevel("w", 0, 0, 50, 50);
  RunUntilIdle();
  MessageLog::Get().Clear();
  MessageLog::Get().RecordEverything(true);
  SetTimer(w, 1, 100, nullptr);
  AdvanceClock(100);
  InvalidateRect(w, nullptr, FALSE);
  InjectMouseMove(10, 10);
  PostMessageA(w, WM_USER, 1, 0);
  PostMessageA(w, WM_USER, 2, 0);
  RunUntilIdle();
  EXPECT_TRUE(ExpectSequence({
      {"w", WM_USER, kWParam, 1},
      {"w", WM_USER, kWParam, 2},
      {"w", WM_MOUSEMOVE},
      {"w", WM_TIMER, kWParam, 1},
      {"w", WM_PAINT},
  }));
  KillTimer(w, 1);
}

TEST_F(Loop, paint_comes_once_until_invalidated_again_and_erases_on_request) {
  HWND w = TopLevel("w", 0, 0, 50, 50);
  MessageLog::Get().Clear();
  MessageLog::Get().RecordEverything(true);
  RunUntilIdle();
  RunUntilIdle();
  // The first idle run delivers the window's first paint; the erase arrives while WM_PAINT is
  // handled, so it is logged after it.
  EXPECT_TRUE(ExpectSequence({{"w", WM_PAINT}, {"w", WM_ERASEBKGND}}));
  InvalidateRect(w, nullptr, FALSE);
  RunUntilIdle();
  EXPECT_TRUE(ExpectSequence({{"w", WM_PAINT}}));
  InvalidateRect(w, nullptr, TRUE);
  // ValidateRect drops the pending update, erase request included, so nothing is delivered.
  ValidateRect(w, nullptr);
  RunUntilIdle();
  EXPECT_TRUE(ExpectSequence({}));
  // UpdateWindow paints at once, without the loop.
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  EXPECT_TRUE(ExpectSequence({{"w", WM_PAINT}}));
}

int procCalls = 0;
void CALLBACK CountingTimerProc(HWND, UINT message, UINT_PTR id, DWORD) {
  if (message == WM_TIMER && id == 7) ++procCalls;
}

TEST_F(Loop, timers_fire_when_the_clock_passes_them) {
  HWND w = TopLevel("w", 0, 0, 50, 50);
  RunUntilIdle();
  MessageLog::Get().Clear();
  EXPECT_EQ(SetTimer(w, 1, 300, nullptr), 1u);
  AdvanceClock(299);
  RunUntilIdle();
  EXPECT_TRUE(ExpectSequence({}));
  AdvanceClock(1);
  RunUntilIdle();
  // A second idle run without advancing the clock fires nothing more.
  RunUntilIdle();
  EXPECT_TRUE(ExpectSequence({{"w", WM_TIMER, kWParam, 1}}));
  // A late timer fires once, not once per missed period.
  AdvanceClock(1000);
  RunUntilIdle();
  EXPECT_TRUE(ExpectSequence({{"w", WM_TIMER, kWParam, 1}}));
  // Setting the same id again replaces the timer.
  SetTimer(w, 1, 50, nullptr);
  AdvanceClock(50);
  RunUntilIdle();
  EXPECT_TRUE(ExpectSequence({{"w", WM_TIMER, kWParam, 1}}));
  EXPECT_TRUE(KillTimer(w, 1));
  // The timer is already gone, so the second kill fails.
  EXPECT_FALSE(KillTimer(w, 1));
  AdvanceClock(1000);
  RunUntilIdle();
  EXPECT_TRUE(ExpectSequence({}));

  // With a TIMERPROC the procedure is called instead of the window.
  procCalls = 0;
  SetTimer(w, 7, 300, CountingTimerProc);
  AdvanceClock(300);
  RunUntilIdle();
  AdvanceClock(300);
  RunUntilIdle();
  EXPECT_EQ(procCalls, 2);
  // The procedure ran twice, once per period, and the window received nothing.
  EXPECT_TRUE(ExpectSequence({}));
  // Timers end with their window.
  DestroyWindow(w);
  AdvanceClock(300);
  RunUntilIdle();
  // After the window is destroyed its timer no longer calls the procedure.
  EXPECT_EQ(procCalls, 2);
}

TEST_F(Loop, sleep_on_the_test_clock_moves_the_clock) {
  const DWORD before = GetTickCount();
  Sleep(250);
  // Sleep moves the test clock by exactly the amount asked.
  EXPECT_EQ(GetTickCount() - before, 250u);
}

TEST_F(Loop, quit_ends_get_message_and_survives_pending_message_processing) {
  HWND w = TopLevel("w", 0, 0, 50, 50);
  RunUntilIdle();
  MessageLog::Get().Clear();
  PostMessageA(w, WM_USER, 0, 0);
  PostQuitMessage(3);
  // ProcessPendingMessages returns false when it reaches WM_QUIT, and leaves it queued for
  // GetMessageA, which returns FALSE with the exit code 3 in wParam.
  EXPECT_FALSE(ProcessPendingMessages());  // handles WM_USER, stops at WM_QUIT
  MSG msg;
  EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_TRUE(ExpectSequence({{"w", WM_USER}}));
}

TEST_F(Loop, a_message_posted_from_another_thread_wakes_get_message) {
  HWND w = TopLevel("w", 0, 0, 50, 50);
  RunUntilIdle();
  std::thread poster([w] { PostMessageA(w, WM_USER + 5, 42, 0); });
  MSG msg;
  // GetMessageA waits until the other thread's post arrives; the thread is joined only afterwards.
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  poster.join();
  EXPECT_EQ(msg.hwnd, w);
  EXPECT_EQ(msg.message, WM_USER + 5);
  EXPECT_EQ(msg.wParam, 42u);
}

TEST_F(Loop, peek_without_remove_leaves_the_message) {
  HWND w = TopLevel("w", 0, 0, 50, 50);
  RunUntilIdle();
  PostMessageA(w, WM_USER, 9, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  // The message left by PM_NOREMOVE is still there for the filtered remove, after which the queue
  // has no WM_USER left.
  ASSERT_TRUE(PeekMessageA(&msg, w, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 9u);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE));
}

}  // namespace
