// What the viewer asks of the desktop: message boxes, opening addresses in
// the user's browser, the embedded browser, what the window says of itself,
// the clipboard, and running something on the window's thread. The GTK
// window hands the real ones to the viewer; tests hand it recorders. All
// but runOnWindowThread are called on the window's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop/StreamToPlay.h"
#include "platform/win/WinDef.h"

// Message box flags and answers.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct MenuEntry {
  std::string label;  // UTF-8
  std::function<void()> command;
  bool enabled = true;
};

struct DesktopServices {
  // Title and text are GBK; the answer is IDOK, IDYES or IDNO.
  std::function<int(const std::string& title, const std::string& text, UINT flags)> messageBox;
  // Opens an address with the desktop's default handler; must not hang.
  std::function<void(const std::string& url)> openUrl;
  // Shows an address in the embedded browser, in place of the player.
  std::function<void(const std::string& url)> showInBrowser;
  // Plays a stream in the window's player, in place of the browser.
  std::function<void(const StreamToPlay& stream)> playStream;
  // Runs `task` on the window's thread soon, without waiting for it. Safe
  // to call from any thread.
  std::function<void(std::function<void()> task)> runOnWindowThread;
  // A message that does not wait for an answer: shown, and the caller goes on.
  std::function<void(const std::string& title, const std::string& text, UINT flags)> notify;
  // A short text (UTF-8) centred over the channel list; empty hides it.
  std::function<void(const std::string& hint)> showListHint;
  // A line (UTF-8) in the status area along the window's foot; empty
  // clears it.
  std::function<void(const std::string& status)> showStatus;
  // The tooltip (UTF-8) of the channel list's row under the pointer;
  // empty shows none.
  std::function<void(const std::string& tooltip)> showListTooltip;
  // A menu at the pointer; the chosen entry's command runs on the window's
  // thread.
  std::function<void(std::vector<MenuEntry> entries)> popupMenu;
  // The window's title (UTF-8).
  std::function<void(const std::string& title)> setTitle;
  // Asks the user to pick one of `choices` (UTF-8; a search box narrows
  // them); `chosen` hears, on the window's thread, the index picked, or
  // nothing when the user gave up.
  std::function<void(const std::string& title, std::vector<std::string> choices,
                     std::function<void(std::optional<std::size_t> index)> chosen)>
      chooseOne;
  // Puts a text (UTF-8) on the desktop's clipboard, for pasting elsewhere.
  std::function<void(const std::string& text)> copyText;
  // A download's progress (total 0 when unknown); `finished` closes its
  // window. The window's cancel button calls Updater::CancelDownload.
  std::function<void(const std::string& name, std::uint64_t received, std::uint64_t total, bool finished)>
      downloadProgress;
};


