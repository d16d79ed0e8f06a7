// Message-sequence checks in the manner of Wine's user32 tests: window
// procedures record what they see, a test compares the record with the
// expected list, message by message.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/WinUser.h"

struct Logged {
  std::string window;  // the test's name for the window
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// What to compare beyond the window and the message.
enum ExpectFlags : unsigned {
  kAny = 0,
  kWParam = 1,
  kLParam = 2,
  kOptional = 4,  // may be missing
};

struct Expected {
  std::string window;
  UINT message;
  unsigned flags = kAny;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Windows are known by their window text, which tests set to a name.
class MessageLog {
 public:
  static MessageLog& Get() {
    static MessageLog log;
    return log;
  }

  void Clear() { entries_.clear(); }
  // Painting and focus noise are left out unless a test asks for them.
  void Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETTEXT) return;  // asked by the logging itself
    if (!all_ && (message == WM_PAINT || message == WM_ERASEBKGND || message == WM_NCMOUSEMOVE ||
                  message == WM_SHOWWINDOW))
      return;
    entries_.push_back({NameOf(hwnd, message, lParam), message, wParam, lParam});
  }
  void RecordEverything(bool all) { all_ = all; }
  const std::vector<Logged>& Entries() const { return entries_; }

 private:
  static std::string NameOf(HWND hwnd, UINT message, LPARAM lParam) {
    // During creation the text is not set yet.
    if ((message == WM_NCCREATE || message == WM_CREATE) && lParam) {
      const char* name = reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpszName;
      return name ? name : "";
    }
    char text[64] = "";
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
  }

  std::vector<Logged> entries_;
  bool all_ = false;
};

inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MessageLog::Get().Record(hwnd, message, wParam, lParam);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

inline std::string Describe(const std::string& window, UINT message, WPARAM w, LPARAM l) {
  std::ostringstream out;
  out << window << " 0x" << std::hex << message << " w=0x" << w << " l=0x" << l;
  return out.str();
}

// Compares the log with `expected`, then clears it. Optional entries may
// be missing; every other difference fails with both lists printed.
inline ::testing::AssertionResult ExpectSequence(const std::vector<Expected>& expected) {
  MessageLog& log = MessageLog::Get();
  const auto actual = log.Entries();
  log.Clear();
  std::size_t a = 0;
  bool ok = true;
  for (const Expected& e : expected) {
    const bool match = a < actual.size() && actual[a].window == e.window && actual[a].message == e.message &&
                       (!(e.flags & kWParam) || actual[a].wParam == e.wParam) &&
                       (!(e.flags & kLParam) || actual[a].lParam == e.lParam);
    if (match) {
      ++a;
    } else if (!(e.flags & kOptional)) {
      ok = false;
      break;
    }
  }
  if (ok && a == actual.size()) return ::testing::AssertionSuccess();
  std::ostringstream out;
  out << "expected:\n";
  for (const Expected& e : expected) out << "  " << Describe(e.window, e.message, e.wParam, e.lParam) << "\n";
  out << "actual:\n";
  for (const Logged& l : actual) out << "  " << Describe(l.window, l.message, l.wParam, l.lParam) << "\n";
  return ::testing::AssertionFailure() << out.str();
}
