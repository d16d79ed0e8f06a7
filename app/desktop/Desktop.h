// What the viewer asks of the desktop: message boxes, opening addresses in
// the user's browser, the embedded browser, and running something on the
// window's thread. The GTK window installs the real ones; tests install
// recorders.
#pragma once

#include <functional>
#include <string>

#include "platform/win/WinDef.h"

// Message box flags and answers.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct DesktopServices {
  // Title and text are GBK; the answer is IDOK, IDYES or IDNO.
  std::function<int(const std::string& title, const std::string& text, UINT flags)> messageBox;
  // Opens an address with the desktop's default handler; must not hang.
  std::function<void(const std::string& url)> openUrl;
  // Shows an address in the embedded browser.
  std::function<void(const std::string& url)> showInBrowser;
  // Runs `task` on the window's thread soon, without waiting for it.
  std::function<void(std::function<void()> task)> runOnWindowThread;
};

DesktopServices& TheDesktop();
