// The window system's own records: classes, windows, their geometry, and
// the per-thread message queues.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/WinUser.h"

namespace win {

struct WindowClass {
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HBRUSH background = nullptr;
  HINSTANCE instance = nullptr;
};

struct ScrollBar {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<const WindowClass> windowClass;
  std::string name;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;
  std::vector<HWND> children;  // bottom to top
  RECT rect{};                 // window rectangle in the parent's client coordinates
  WNDPROC proc = nullptr;
  LONG_PTR userData = 0;
  HMENU id = nullptr;
  HINSTANCE instance = nullptr;
  std::thread::id thread;
  RECT update{};       // what needs painting, client coordinates; empty when valid
  bool erase = false;  // the next BeginPaint sends WM_ERASEBKGND
  bool painting = false;
  bool frameDirty = false;  // the frame is redrawn when the loop next looks for paints
  bool destroying = false;
  ScrollBar vscroll;
  std::vector<std::uint32_t> pixels;  // top-level windows only: the whole window

  bool Visible() const { return (style & WS_VISIBLE) != 0; }
  int Width() const { return rect.right - rect.left; }
  int Height() const { return rect.bottom - rect.top; }
};

Window* Find(HWND hwnd);
std::vector<HWND> TopLevelWindows();  // bottom to top
HWND AddWindow(std::unique_ptr<Window> window);
void RemoveWindow(HWND hwnd);

// Border, client edge and scroll bar widths on each side.
RECT NonClientInsets(const Window& w);
// Rectangles and points in the coordinates of the top-level window's
// surface (its top-left pixel is 0, 0).
Window& TopLevelOf(Window& w);
RECT WindowRectInSurface(const Window& w);
RECT ClientRectInSurface(const Window& w);
// What of the window's client area can be seen: inside every ancestor's
// client area and the surface, empty when the window or an ancestor is
// hidden.
RECT VisibleClientInSurface(const Window& w);
POINT SurfaceOriginOnScreen(const Window& w);
bool IsAncestorOrSelf(HWND ancestor, HWND hwnd);

// Tells the host that pixels of a top-level window changed.
void NotifySurfaceChanged(const Window& w, const RECT& inSurface);
// Draws border, client edge and scroll bar.
void DrawNonClient(Window& w);
// The parts of the vertical scroll bar, in surface coordinates.
struct ScrollBarLayout {
  RECT bar{};
  RECT up{};
  RECT down{};
  RECT track{};
  bool enabled = false;  // the range exceeds the page: there is a thumb
  RECT thumb{};
};
ScrollBarLayout LayoutScrollBar(const Window& w);
// DefWindowProcA's answer to a press on the scroll bar: the scroll bar
// follows the mouse (WM_VSCROLL to the window) until the button is
// released, and the window sees no mouse messages meanwhile, as in the
// modal loop of Windows.
void BeginScrollTracking(HWND hwnd, POINT screen);
// Input while tracking; false when no tracking is going on.
bool TrackScrollBar(bool buttonUp, POINT screen);
// Gives a top-level window a surface of its current size.
void ResizeSurface(Window& w);

// Per-thread queue of posted messages, and what wakes a waiting loop.
struct ThreadQueue {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<MSG> posted;
  bool quit = false;
  int quitCode = 0;
};
std::shared_ptr<ThreadQueue> QueueOf(std::thread::id thread);
std::shared_ptr<ThreadQueue> CurrentQueue();
// Which thread's queue a window's posted messages go to; safe from any
// thread.
void SetWindowOwner(HWND hwnd, std::thread::id thread);
void ForgetWindowOwner(HWND hwnd);
std::shared_ptr<ThreadQueue> PostTargetQueue(HWND hwnd);
// BeginPaint tells the dispatcher that a WM_PAINT was answered.
void NoteBeginPaint(HWND hwnd);
void WakeAll();
const HostCallbacks& Host();

// Input turned into messages, and window-system state kept by input.
bool NextInputMessage(MSG* msg, HWND filter, UINT min, UINT max, bool remove);
void ForgetWindowInput(HWND hwnd);
// Timers due now, as WM_TIMER; the clock.
bool NextTimerMessage(MSG* msg, HWND filter, UINT min, UINT max, bool remove);
DWORD Now();
DWORD NextTimerDue(bool* any);
bool ClockIsManual();
void KillWindowTimers(HWND hwnd);
// Windows of this thread that wait for WM_PAINT.
bool NextPaintMessage(MSG* msg, HWND filter, UINT min, UINT max);

bool Matches(const MSG& msg, HWND filter, UINT min, UINT max);

}  // namespace win
