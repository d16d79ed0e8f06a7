// A desktop for end-to-end tests: a private Xvfb server, programs started
// on it, xdotool to drive them, and the screen read back as pixels. Every
// wait polls for a condition with a time-out; nothing sleeps blindly.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/WinDef.h"

class Desktop {
 public:
  Desktop() = default;
  ~Desktop() { Stop(); }
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // Starts Xvfb on a free display and points DISPLAY at it.
  ::testing::AssertionResult Start();
  void Stop();

  // Starts a program on the display; it is stopped with the desktop.
  ::testing::AssertionResult Launch(const std::vector<std::string>& argv);
  // The process id of the program launched last, -1 before any.
  int LastLaunched() const { return programs_.empty() ? -1 : programs_.back(); }
  // Runs a program to its end; true when it exits with 0.
  static bool Run(const std::vector<std::string>& argv);
  // Runs a program to its end and gives what it printed.
  static std::string Output(const std::vector<std::string>& argv);
  // xdotool with these arguments.
  static bool Xdotool(const std::vector<std::string>& args);

  // The screen as it is now; read many pixels from one of these.
  struct Screen {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row
    // CLR_INVALID outside the screen or when it could not be read.
    COLORREF Pixel(int x, int y) const;
  };
  Screen Grab() const;
  // The colour of a screen pixel, CLR_INVALID when the screen cannot be read.
  COLORREF Pixel(int x, int y) const { return Grab().Pixel(x, y); }

  // Polls `condition` until it holds or `timeout` passes.
  static bool WaitFor(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  int xvfb_ = -1;  // process ids
  std::vector<int> programs_;
  std::string display_;
};
