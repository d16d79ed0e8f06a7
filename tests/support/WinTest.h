// A fixture for window-system tests: a manual clock, two recording window
// classes, a top-level window on a headless surface, and a clean slate
// (no windows, no pending messages, nothing leaked) after every test.
#pragma once

#include "platform/host/Headless.h"
#include "tests/support/GdiTest.h"
#include "tests/support/MessageLog.h"

inline constexpr char kRecorderClass[] = "Recorder";        // CS_DBLCLKS, white background
inline constexpr char kPlainRecorderClass[] = "PlainRecorder";  // no double clicks

class WinTest : public GdiTest {
 protected:
  void SetUp() override {
    GdiTest::SetUp();
    StartWindowSystem();
    static const bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = RecordingProc;
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
      wc.style = CS_DBLCLKS;
      wc.lpszClassName = kRecorderClass;
      RegisterClassA(&wc);
      wc.style = 0;
      wc.lpszClassName = kPlainRecorderClass;
      RegisterClassA(&wc);
      return true;
    }();
    (void)registered;
    UseManualClock(clock_ += 100000);
    MessageLog::Get().RecordEverything(false);
  }

  void TearDown() override {
    for (HWND hwnd : windows_) DestroyWindow(hwnd);
    ReleaseCapture();
    SetFocus(nullptr);
    InjectMouseLeft();
    RunUntilIdle();
    MessageLog::Get().Clear();
    GdiTest::TearDown();
  }

  // A top-level window at `x`, `y` on the screen, remembered for cleanup.
  HWND TopLevel(const std::string& name, int x, int y, int width, int height, const char* cls = kRecorderClass,
                DWORD style = WS_VISIBLE, DWORD exStyle = 0) {
    HWND hwnd = CreateWindowExA(exStyle, cls, name.c_str(), style, x, y, width, height, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    windows_.push_back(hwnd);
    return hwnd;
  }

  HWND Child(const std::string& name, HWND parent, int x, int y, int width, int height,
             const char* cls = kRecorderClass, DWORD style = WS_CHILD | WS_VISIBLE, DWORD exStyle = 0) {
    HWND hwnd = CreateWindowExA(exStyle, cls, name.c_str(), style, x, y, width, height, parent, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    return hwnd;
  }

 private:
  std::vector<HWND> windows_;
  static inline DWORD clock_ = 0;
};
