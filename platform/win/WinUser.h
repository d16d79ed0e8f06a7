// The window system: classes, windows, messages, painting, input, timers.
//
// Our own implementation of the Win32 USER calls the control and the
// viewer need, with their names, constants and signatures, headless at
// heart: every top-level window owns a 32-bit pixel surface, and a host
// (the GTK host on a desktop, the headless host in tests) shows those
// pixels and feeds input in through the injection calls at the end.
//
//   [SECTION] Constants: messages, styles, codes
//   [SECTION] Structures and procedure types
//   [SECTION] Classes and windows
//   [SECTION] Procedures and subclassing
//   [SECTION] Messages and the message loop
//   [SECTION] Painting
//   [SECTION] Mouse, keyboard and focus
//   [SECTION] Timers and the clock
//   [SECTION] Scroll bars and metrics
//   [SECTION] Beyond Win32: input injection and surfaces for hosts
//
// Threads: a window belongs to the thread that created it, and only that
// thread may call anything here with it, SendMessageA included.
// PostMessageA is the one call that is safe from any thread: it queues the
// message for the owning thread and wakes its waiting message loop.
#pragma once

#include <functional>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/win/WinDef.h"

// [SECTION] Constants: messages, styles, codes

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_DELETEITEM = 0x002D;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSEHWHEEL = 0x020E;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_USER = 0x0400;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// ShowWindow.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWNA = 8;

// GetWindowLongPtrA / SetWindowLongPtrA.
constexpr int GWL_WNDPROC = -4;
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;

// SetWindowPos.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;

// WM_SIZE.
constexpr WPARAM SIZE_RESTORED = 0;

// PeekMessageA.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// Mouse key state in wParam.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;

constexpr int WHEEL_DELTA = 120;

// TrackMouseEvent.
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_CANCEL = 0x80000000;

// Hit-test codes of the non-client mouse messages.
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTVSCROLL = 7;
constexpr LRESULT HTBORDER = 18;

// Virtual keys.
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;

// Scroll bars.
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_LINEUP = 0;
constexpr int SB_LINEDOWN = 1;
constexpr int SB_PAGEUP = 2;
constexpr int SB_PAGEDOWN = 3;
constexpr int SB_THUMBPOSITION = 4;
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_TOP = 6;
constexpr int SB_BOTTOM = 7;
constexpr int SB_ENDSCROLL = 8;
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

// GetSystemMetrics, at 96 DPI.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;

inline short GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<short>(HIWORD(w)); }
inline WORD GET_KEYSTATE_WPARAM(WPARAM w) { return LOWORD(w); }
// Mouse positions pack x in the low 16 bits and y in the high 16 bits,
// each signed.
inline int GET_X_LPARAM(LPARAM l) { return static_cast<short>(LOWORD(static_cast<DWORD_PTR>(l))); }
inline int GET_Y_LPARAM(LPARAM l) { return static_cast<short>(HIWORD(static_cast<DWORD_PTR>(l))); }
constexpr LPARAM MAKELPARAM(int low, int high) {
  return static_cast<LPARAM>(static_cast<DWORD>((static_cast<WORD>(low)) | (static_cast<DWORD>(static_cast<WORD>(high)) << 16)));
}
constexpr WPARAM MAKEWPARAM(int low, int high) { return static_cast<WPARAM>(static_cast<DWORD>(MAKELPARAM(low, high))); }

// [SECTION] Structures and procedure types

#define CALLBACK
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using ATOM = WORD;

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HANDLE hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

struct CREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
  DWORD lPrivate;  // a WM_KEYDOWN's character, for TranslateMessage
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};

struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};

// [SECTION] Classes and windows

// Class names compare without regard to case, as on Windows.
ATOM RegisterClassA(const WNDCLASSA* wc);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* wc);

// Sends WM_NCCREATE and WM_CREATE (a result of -1 destroys the window and
// fails the call), then WM_SIZE and WM_MOVE.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// WM_DESTROY to the window and then to its children, WM_NCDESTROY to the
// children and then to the window.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
HWND GetParent(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int command);
HINSTANCE GetModuleHandleA(LPCSTR moduleName);
int GetClassNameA(HWND hwnd, LPSTR buffer, int size);
BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
int GetWindowTextA(HWND hwnd, LPSTR buffer, int size);
int GetDlgCtrlID(HWND hwnd);

// Window rectangles are in screen coordinates and include the non-client
// area: a 1-pixel border (WS_BORDER), a 2-pixel client edge
// (WS_EX_CLIENTEDGE) and a 17-pixel scroll bar (WS_VSCROLL).
BOOL GetWindowRect(HWND hwnd, RECT* rc);
BOOL GetClientRect(HWND hwnd, RECT* rc);
BOOL ClientToScreen(HWND hwnd, POINT* pt);
BOOL ScreenToClient(HWND hwnd, POINT* pt);
// x and y are in the parent's client coordinates (screen for top-level
// windows); sends WM_MOVE and WM_SIZE for what changed.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// Calls `proc` for every descendant of `parent`, a window before its
// children, topmost siblings first, until it answers FALSE.
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
// The deepest visible, enabled window under a screen point.
HWND WindowFromPoint(POINT pt);
// The same, within one top-level window and its children.
HWND WindowFromPointIn(HWND topLevel, POINT pt);

// [SECTION] Procedures and subclassing

// GWLP_WNDPROC returns the previous procedure; the values are pointer-wide.
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongA(HWND hwnd, int index);
LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR value);
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Erases with the class brush, answers WM_CTLCOLOR* with the window
// brush, paints nothing else, closes on WM_CLOSE; 0 for the rest.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// [SECTION] Messages and the message loop
// Posted messages come first, then input, then WM_TIMER, then WM_PAINT.

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// FALSE on WM_QUIT; waits for a message otherwise.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
void PostQuitMessage(int exitCode);
void Sleep(DWORD milliseconds);
// Handles every message that is pending now, paints and due timers
// included, and returns when none is left: what a program does to stay
// responsive in the middle of a long task. FALSE when WM_QUIT came (it is
// posted again, so the main loop sees it too).
BOOL ProcessPendingMessages();

// [SECTION] Painting

BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rc);
BOOL GetUpdateRect(HWND hwnd, RECT* rc, BOOL erase);
// Sends WM_ERASEBKGND first when the invalidation asked for erasing.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
BOOL UpdateWindow(HWND hwnd);
// A DC for the window's client area, clipped to it, to its ancestors and
// around its visible children. GetDC(NULL) is the screen DC: it has no
// pixels of its own and serves as the DC that memory DCs and bitmaps are
// made compatible with.
HDC GetDC(HWND hwnd);
// GetDC's DC further limited to `clip` (client coordinates; NULL: no
// further limit), as a list box hands its owner for drawing one row; NULL
// for a window that does not exist. Released with ReleaseDC.
HDC GetClippedDC(HWND hwnd, const RECT* clip);
int ReleaseDC(HWND hwnd, HDC hdc);

// [SECTION] Mouse, keyboard and focus

HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetFocus(HWND hwnd);
HWND GetFocus();
BOOL TrackMouseEvent(TRACKMOUSEEVENT* event);
BOOL GetCursorPos(POINT* pt);

// [SECTION] Timers and the clock

// Re-setting an id replaces its timer. With a TIMERPROC the timer calls it
// from DispatchMessageA; otherwise the window gets WM_TIMER.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
DWORD GetTickCount();
UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT milliseconds);

// [SECTION] Scroll bars and metrics

int GetSystemMetrics(int index);
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);

// [SECTION] Beyond Win32: input injection and surfaces for hosts

// Lets GDI draw into windows: until it is called, a window's DC draws
// nothing. Every program calls it before its first paint (StartGtkHost()
// does); calling it again does nothing.
void StartWindowSystem();

// A clock that only moves when told to, for tests; the system clock is
// the default.
void UseManualClock(DWORD start);
void AdvanceClock(DWORD milliseconds);
void UseSystemClock();

// Input in screen coordinates, queued as a device would and turned into
// window messages by the message loop. A host that shows several top-level
// windows names the one under the pointer (`topLevel`), as a desktop's
// window manager would know it; without it the topmost window there wins.
enum class MouseButton { Left, Right };
void InjectMouseMove(int x, int y, HWND topLevel = nullptr);
void InjectMouseButton(MouseButton button, bool down, int x, int y, HWND topLevel = nullptr);
// delta in WHEEL_DELTA units: 120 for one notch away from the user.
void InjectMouseWheel(int delta, int x, int y, HWND topLevel = nullptr);
// Sideways (a touchpad's swipe, a tilted wheel): 120 for a notch right.
void InjectMouseHWheel(int delta, int x, int y, HWND topLevel = nullptr);
// Below zero while the key is down: VK_SHIFT and VK_CONTROL.
short GetKeyState(int virtualKey);
// `character` is the text the key produces (0 for none); TranslateMessage
// turns it into WM_CHAR.
void InjectKey(UINT virtualKey, bool down, char32_t character = 0);
// The pointer left the surfaces of the program's windows.
void InjectMouseLeft();
void SetDoubleClickDistance(int pixels);

// The pixels of a top-level window: width * height values of 0x00RRGGBB,
// row after row. Empty for a window that is not top-level.
struct SurfaceView {
  const std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};
SurfaceView GetWindowSurface(HWND topLevel);

// Hosts learn of a top-level window's changed pixels (a rectangle in its
// surface) and of messages posted or input queued (so that a loop
// waiting elsewhere can run the message loop). A host with an event loop
// of its own also lets it run while a platform loop waits for a message
// (waitForEvents: block until something happens) and while pending
// messages are processed (processEvents: handle what is pending, never
// block). A host with an accessibility bridge hears what windows announce
// (accessibleEvent; platform/win/Accessible.h).
struct AccessibleEvent;
struct HostCallbacks {
  std::function<void(HWND topLevel, const RECT& changed)> surfaceChanged;
  std::function<void()> messagePosted;
  std::function<void(int timeoutMilliseconds)> waitForEvents;
  std::function<void()> processEvents;
  std::function<void(HWND hwnd, const AccessibleEvent& event)> accessibleEvent;
};
void SetHostCallbacks(HostCallbacks callbacks);
// How long until the calling thread's next timer is due: 0 when one is
// due now, -1 when it has none.
int MillisecondsUntilNextTimer();
