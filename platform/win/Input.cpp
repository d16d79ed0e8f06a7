// Input: injected device events turned into mouse and keyboard messages,
// with capture, focus, double clicks and leave tracking.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <set>

#include "platform/win/Accessible.h"
#include "platform/win/detail/Windows.h"

namespace win {
namespace {

// An injected device event. It is stamped with Now() when queued and becomes a message only when a
// message is asked for. Mouse events use pt, buttons use button and down, wheels use delta, and
// keys use key, down and character.
struct InputEvent {
  enum class Type { Move, Button, Wheel, HWheel, Key, Left } type;
  POINT pt{};
  MouseButton button = MouseButton::Left;
  bool down = false;
  int delta = 0;
  UINT key = 0;
  char32_t character = 0;
  DWORD time = 0;
  HWND topLevel = nullptr;  // the window the host saw the event in
};

// The last press that did not complete a double click. It is cleared after a double click, so a
// third quick press starts a new pair.
struct LastClick {
  HWND hwnd = nullptr;
  MouseButton button = MouseButton::Left;
  DWORD time = 0;
  POINT pt{};
};

// One state for the whole process. Injected events wait in `events` until NextInputMessage needs
// them; `messages` holds what they became, in order.
struct InputState {
  std::deque<InputEvent> events;
  HWND pointerTopLevel = nullptr;  // where the pointer is, when the host says
  std::deque<MSG> messages;  // events already turned into messages
  // Stays {-1, -1} until the first mouse or wheel event.
  POINT cursor{-1, -1};
  bool pointerInside = false;
  // Held buttons and modifiers, as of the last event translated, not the last one injected. These
  // feed KeyState and GetKeyState.
  bool left = false, right = false, shift = false, control = false;
  HWND capture = nullptr;
  HWND focus = nullptr;
  std::set<HWND> tracking;  // windows that asked for WM_MOUSELEAVE
  LastClick last;
  // In the units of the events' times. SetDoubleClickTime(0) restores 500.
  UINT doubleClickTime = 500;
  // The whole width of the box. IsDoubleClick allows half of it each way, so 4 means at most 2
  // pixels on either axis.
  int doubleClickDistance = 4;
};

InputState& State() {
  static InputState state;
  return state;
}

// The MK_ flags for a mouse message's wParam. Buttons are updated before this is read, so a left
// press carries MK_LBUTTON and its release does not.
WPARAM KeyState() {
  const InputState& s = State();
  return (s.left ? MK_LBUTTON : 0) | (s.right ? MK_RBUTTON : 0) | (s.shift ? MK_SHIFT : 0) |
         (s.control ? MK_CONTROL : 0);
}

// Searches only the top-level window the host reported, or the whole screen when there is none.
HWND WindowUnder(POINT pt) {
  const HWND top = State().pointerTopLevel;
  return top ? WindowFromPointIn(top, pt) : WindowFromPoint(pt);
}

// The window whose client area is under the pointer, if any.
HWND ClientUnderPointer() {
  const InputState& s = State();
  if (!s.pointerInside) return nullptr;
  HWND hwnd = WindowUnder(s.cursor);
  if (!hwnd) return nullptr;
  POINT local = s.cursor;
  ScreenToClient(hwnd, &local);
  RECT client;
  GetClientRect(hwnd, &client);
  return PtInRect(&client, local) ? hwnd : nullptr;
}

// WM_MOUSELEAVE for every tracked window the pointer is no longer over,
// unless it holds the capture (it still owns the mouse until release).
void CheckLeave() {
  InputState& s = State();
  const HWND under = ClientUnderPointer();
  // Iterates over a copy, because entries are erased from the set inside the loop.
  for (HWND hwnd : std::vector<HWND>(s.tracking.begin(), s.tracking.end())) {
    if (hwnd == under || hwnd == s.capture) continue;
    s.tracking.erase(hwnd);
    PostMessageA(hwnd, WM_MOUSELEAVE, 0, 0);
  }
}

// Anything outside the client area that is not the vertical scroll bar beside it counts as
// HTBORDER.
LRESULT HitTest(HWND hwnd, POINT screen) {
  POINT local = screen;
  ScreenToClient(hwnd, &local);
  RECT client;
  GetClientRect(hwnd, &client);
  if (PtInRect(&client, local)) return HTCLIENT;
  Window* w = Find(hwnd);
  if (w && (w->style & WS_VSCROLL) && local.x >= client.right && local.y >= client.top && local.y < client.bottom)
    return HTVSCROLL;
  return HTBORDER;
}

MSG Message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, const InputEvent& e) {
  return {hwnd, message, wParam, lParam, e.time, e.pt, 0};
}

// Example with the defaults (500, 4): a press at (100,100) at time 1000, then one at (102,99) at
// time 1400, is a double click. A press at (103,100) is not. Windows whose class lacks CS_DBLCLKS
// never get one.
bool IsDoubleClick(HWND hwnd, const InputEvent& e) {
  const InputState& s = State();
  Window* w = Find(hwnd);
  if (!w || !(w->windowClass->style & CS_DBLCLKS)) return false;
  const int half = s.doubleClickDistance / 2;
  return s.last.hwnd == hwnd && s.last.button == e.button && e.time - s.last.time <= s.doubleClickTime &&
         std::abs(e.pt.x - s.last.pt.x) <= half && std::abs(e.pt.y - s.last.pt.y) <= half;
}

// Cursor and button state are updated before the scroll bar may swallow the event, so they stay
// current either way.
void MouseMessages(const InputEvent& e) {
  InputState& s = State();
  s.cursor = e.pt;
  s.pointerInside = true;
  s.pointerTopLevel = IsWindow(e.topLevel) ? e.topLevel : nullptr;
  if (e.type == InputEvent::Type::Button) {
    (e.button == MouseButton::Left ? s.left : s.right) = e.down;
  }
  // A scroll bar that follows the mouse takes its moves and its release.
  if (TrackScrollBar(e.type == InputEvent::Type::Button && !e.down, e.pt)) return;
  // A window holding the capture gets every mouse event as client input. Its coordinates may then
  // fall outside the client area, or be negative.
  const HWND target = s.capture ? s.capture : WindowUnder(e.pt);
  CheckLeave();
  if (!target) return;
  const LRESULT hit = s.capture ? HTCLIENT : HitTest(target, e.pt);
  POINT local = e.pt;
  ScreenToClient(target, &local);
  const LPARAM clientPos = MAKELPARAM(local.x, local.y);
  const LPARAM screenPos = MAKELPARAM(e.pt.x, e.pt.y);

  if (e.type == InputEvent::Type::Move) {
    s.messages.push_back(hit == HTCLIENT ? Message(target, WM_MOUSEMOVE, KeyState(), clientPos, e)
                                         : Message(target, WM_NCMOUSEMOVE, hit, screenPos, e));
    return;
  }
  const bool leftButton = e.button == MouseButton::Left;
  // Only the left button has non-client messages; a right press or release outside the client area
  // goes nowhere.
  if (hit != HTCLIENT) {
    if (leftButton)
      s.messages.push_back(Message(target, e.down ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP, hit, screenPos, e));
    return;
  }
  // Releases never touch `last`, so a press, release, press sequence still pairs.
  if (!e.down) {
    s.messages.push_back(Message(target, leftButton ? WM_LBUTTONUP : WM_RBUTTONUP, KeyState(), clientPos, e));
    return;
  }
  // Windows' rule: a second press on the same window, soon enough and
  // close enough, is a double click; the press after that starts over.
  if (IsDoubleClick(target, e)) {
    s.last = {};
    s.messages.push_back(Message(target, leftButton ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK, KeyState(), clientPos, e));
    return;
  }
  s.last = {target, e.button, e.time, e.pt};
  s.messages.push_back(Message(target, leftButton ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, KeyState(), clientPos, e));
}

void Translate(const InputEvent& e) {
  InputState& s = State();
  switch (e.type) {
    case InputEvent::Type::Move:
    case InputEvent::Type::Button:
      MouseMessages(e);
      break;
    // Wheels go to the focus first, then to the window under the pointer. The high word of wParam
    // carries the delta, and lParam carries screen coordinates.
    case InputEvent::Type::Wheel:
    case InputEvent::Type::HWheel: {
      s.cursor = e.pt;
      s.pointerTopLevel = IsWindow(e.topLevel) ? e.topLevel : nullptr;
      const HWND target = s.focus ? s.focus : WindowUnder(e.pt);
      if (target)
        s.messages.push_back(Message(target, e.type == InputEvent::Type::Wheel ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL,
                                     MAKEWPARAM(static_cast<int>(KeyState()), e.delta), MAKELPARAM(e.pt.x, e.pt.y), e));
      break;
    }
    case InputEvent::Type::Key: {
      // Modifiers are tracked even with no focus, so GetKeyState stays right.
      if (e.key == VK_SHIFT) s.shift = e.down;
      if (e.key == VK_CONTROL) s.control = e.down;
      if (!s.focus) break;
      // A repeat count of 1. On release, the previous-state and transition bits are set as well.
      const LPARAM flags = e.down ? 1 : static_cast<LPARAM>(0xC0000001);
      MSG msg = Message(s.focus, e.down ? WM_KEYDOWN : WM_KEYUP, e.key, flags, e);
      msg.lPrivate = e.down ? static_cast<DWORD>(e.character) : 0;
      s.messages.push_back(msg);
      break;
    }
    // With pointerInside false, no window is under the pointer, so every tracked window that lacks
    // the capture hears WM_MOUSELEAVE.
    case InputEvent::Type::Left:
      s.pointerInside = false;
      CheckLeave();
      break;
  }
}

// Stamps the time at injection, so double-click timing follows when events were injected.
// messagePosted wakes the host's loop.
void Queue(InputEvent e) {
  e.time = Now();
  State().events.push_back(e);
  if (Host().messagePosted) Host().messagePosted();
}

}  // namespace

// Events are translated one at a time, only while no queued message matches. This way, capture and
// focus changes made while handling earlier messages decide where later events go. Messages that
// do not match stay queued. With remove false, the match stays too.
bool NextInputMessage(MSG* msg, HWND filter, UINT min, UINT max, bool remove) {
  InputState& s = State();
  for (;;) {
    auto it = std::find_if(s.messages.begin(), s.messages.end(),
                           [&](const MSG& m) { return Matches(m, filter, min, max); });
    if (it != s.messages.end()) {
      *msg = *it;
      if (remove) s.messages.erase(it);
      return true;
    }
    if (s.events.empty()) return false;
    const InputEvent e = s.events.front();
    s.events.pop_front();
    Translate(e);
  }
}

// Sends neither WM_CAPTURECHANGED nor WM_KILLFOCUS. Events not yet translated are routed when they
// are.
void ForgetWindowInput(HWND hwnd) {
  InputState& s = State();
  if (s.capture == hwnd) s.capture = nullptr;
  if (s.focus == hwnd) s.focus = nullptr;
  if (s.last.hwnd == hwnd) s.last = {};
  s.tracking.erase(hwnd);
  std::erase_if(s.messages, [&](const MSG& m) { return m.hwnd == hwnd; });
}

}  // namespace win

using namespace win;

// topLevel narrows WindowUnder's search to the window the host saw the event in.
void InjectMouseMove(int x, int y, HWND topLevel) {
  InputEvent e{InputEvent::Type::Move, {x, y}};
  e.topLevel = topLevel;
  Queue(e);
}

void InjectMouseButton(MouseButton button, bool down, int x, int y, HWND topLevel) {
  InputEvent e{InputEvent::Type::Button, {x, y}};
  e.button = button;
  e.down = down;
  e.topLevel = topLevel;
  Queue(e);
}

void InjectMouseWheel(int delta, int x, int y, HWND topLevel) {
  InputEvent e{InputEvent::Type::Wheel, {x, y}};
  e.delta = delta;
  e.topLevel = topLevel;
  Queue(e);
}

void InjectMouseHWheel(int delta, int x, int y, HWND topLevel) {
  InputEvent e{InputEvent::Type::HWheel, {x, y}};
  e.delta = delta;
  e.topLevel = topLevel;
  Queue(e);
}

// Only Shift and Control are known. The high bit is set while a key is down, and every other key
// reads as 0.
short GetKeyState(int virtualKey) {
  const InputState& s = State();
  const bool down = (virtualKey == static_cast<int>(VK_SHIFT) && s.shift) ||
                    (virtualKey == static_cast<int>(VK_CONTROL) && s.control);
  return down ? static_cast<short>(-32768) : 0;
}

// The character rides on WM_KEYDOWN in lPrivate.
void InjectKey(UINT virtualKey, bool down, char32_t character) {
  InputEvent e{InputEvent::Type::Key};
  e.key = virtualKey;
  e.down = down;
  e.character = character;
  Queue(e);
}

void InjectMouseLeft() { Queue({InputEvent::Type::Left}); }

// 0 or 1 both give a half of 0, so the second press must land on the same point.
void SetDoubleClickDistance(int pixels) { State().doubleClickDistance = std::max(pixels, 0); }

UINT GetDoubleClickTime() { return State().doubleClickTime; }

BOOL SetDoubleClickTime(UINT milliseconds) {
  State().doubleClickTime = milliseconds ? milliseconds : 500;
  return TRUE;
}

// The capture has already moved when the previous holder hears of it; lParam names the new holder.
HWND SetCapture(HWND hwnd) {
  InputState& s = State();
  const HWND previous = s.capture;
  if (!IsWindow(hwnd) || previous == hwnd) return previous;
  s.capture = hwnd;
  if (previous) SendMessageA(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return previous;
}

BOOL ReleaseCapture() {
  InputState& s = State();
  const HWND previous = s.capture;
  s.capture = nullptr;
  if (previous) {
    SendMessageA(previous, WM_CAPTURECHANGED, 0, 0);
    // A tracked window that kept the capture while the pointer left now gets its WM_MOUSELEAVE.
    CheckLeave();
  }
  return TRUE;
}

HWND GetCapture() { return State().capture; }

HWND SetFocus(HWND hwnd) {
  InputState& s = State();
  const HWND previous = s.focus;
  // A null window clears the focus. Any other window that no longer exists changes nothing and
  // answers null.
  if (hwnd && !IsWindow(hwnd)) return nullptr;
  if (previous == hwnd) return previous;
  s.focus = hwnd;
  if (previous) {
    SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    NotifyAccessibleEvent(previous, AccessibleEventKind::kFocus);
  }
  // The WM_KILLFOCUS handler may have moved the focus elsewhere. In that case the window asked for
  // is not told it has it.
  if (hwnd && s.focus == hwnd) {
    SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    NotifyAccessibleEvent(hwnd, AccessibleEventKind::kFocus);
  }
  return previous;
}

HWND GetFocus() { return State().focus; }

BOOL TrackMouseEvent(TRACKMOUSEEVENT* event) {
  // Tracking is one-shot: CheckLeave drops a window after posting its WM_MOUSELEAVE, so the window
  // must ask again.
  if (!event || event->cbSize < 16 || !IsWindow(event->hwndTrack)) return FALSE;
  InputState& s = State();
  if (!(event->dwFlags & TME_LEAVE)) return TRUE;
  if (event->dwFlags & TME_CANCEL) {
    s.tracking.erase(event->hwndTrack);
    return TRUE;
  }
  // A window that the pointer is not over hears of it at once.
  if (ClientUnderPointer() != event->hwndTrack && s.capture != event->hwndTrack)
    return PostMessageA(event->hwndTrack, WM_MOUSELEAVE, 0, 0);
  s.tracking.insert(event->hwndTrack);
  return TRUE;
}

// Screen coordinates from the last mouse or wheel event.
BOOL GetCursorPos(POINT* pt) {
  if (!pt) return FALSE;
  *pt = State().cursor;
  return TRUE;
}
