// Messages: sending, posting, the message loop and the default procedure.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <unordered_map>

#include "platform/win/detail/Windows.h"

namespace win {
namespace {

// Process-wide registry behind all message routing. It holds one queue per thread, created on
// first request, and maps each window to the thread that owns it so posts can be routed there. It
// also keeps the host callbacks. The mutex guards both maps.
struct Queues {
  std::mutex mutex;
  std::unordered_map<std::thread::id, std::shared_ptr<ThreadQueue>> byThread;
  std::unordered_map<HWND, std::thread::id> owners;
  HostCallbacks host;
};

// A function-local static, so the registry is built on first use by whichever thread gets here
// first.
Queues& TheQueues() {
  static Queues queues;
  return queues;
}

// The window that a WM_PAINT was last dispatched to, and whether it began
// painting during that dispatch (see DispatchMessageA).
thread_local HWND dispatchingPaint = nullptr;
// Set only by NoteBeginPaint, and only for the window that DispatchMessageA is currently sending
// WM_PAINT to on this thread.
thread_local bool paintBegun = false;

}  // namespace

// operator[] inserts an empty pointer for an unseen thread, which is then filled. This way each
// thread id gets exactly one queue, and no queue is removed here.
std::shared_ptr<ThreadQueue> QueueOf(std::thread::id thread) {
  Queues& q = TheQueues();
  std::lock_guard lock(q.mutex);
  auto& queue = q.byThread[thread];
  if (!queue) queue = std::make_shared<ThreadQueue>();
  return queue;
}

std::shared_ptr<ThreadQueue> CurrentQueue() {
  // Cached per thread, so the global lock is taken only on this thread's first call. The cached
  // shared_ptr also keeps the queue alive for the thread.
  thread_local std::shared_ptr<ThreadQueue> queue = QueueOf(std::this_thread::get_id());
  return queue;
}

// Notifies while holding each queue's own mutex. A thread in Wait that has checked its queue under
// that mutex therefore cannot miss the wake-up. The lock order is registry mutex first, then queue
// mutex.
void WakeAll() {
  Queues& q = TheQueues();
  std::lock_guard lock(q.mutex);
  for (auto& [thread, queue] : q.byThread) {
    std::lock_guard queueLock(queue->mutex);
    queue->wake.notify_all();
  }
}

const HostCallbacks& Host() { return TheQueues().host; }

// Overwrites any earlier owner recorded for the same handle.
void SetWindowOwner(HWND hwnd, std::thread::id thread) {
  std::lock_guard lock(TheQueues().mutex);
  TheQueues().owners[hwnd] = thread;
}

void ForgetWindowOwner(HWND hwnd) {
  std::lock_guard lock(TheQueues().mutex);
  TheQueues().owners.erase(hwnd);
}

// Returns nullptr for a window with no recorded owner. The registry lock is dropped before QueueOf
// because QueueOf takes the same non-recursive mutex again.
std::shared_ptr<ThreadQueue> PostTargetQueue(HWND hwnd) {
  std::thread::id owner;
  {
    std::lock_guard lock(TheQueues().mutex);
    auto it = TheQueues().owners.find(hwnd);
    if (it == TheQueues().owners.end()) return nullptr;
    owner = it->second;
  }
  return QueueOf(owner);
}

// A null filter accepts any window, and min == max == 0 means no message range. Otherwise the
// range is inclusive: min 0x100, max 0x108 accepts both 0x100 and 0x108.
bool Matches(const MSG& msg, HWND filter, UINT min, UINT max) {
  if (filter && msg.hwnd != filter) return false;
  if (min == 0 && max == 0) return true;
  return msg.message >= min && msg.message <= max;
}

void NoteBeginPaint(HWND hwnd) {
  // A BeginPaint on any other window, such as a child painted during the parent's handler, leaves
  // the flag alone.
  if (hwnd == dispatchingPaint) paintBegun = true;
}

namespace {

// Takes the first matching posted message in FIFO order and leaves non-matching ones in place.
// Only when none match is a pending quit reported, as a WM_QUIT with a null hwnd, and it is
// reported whatever the filter. Peeking without remove leaves the quit flag set.
bool NextPosted(ThreadQueue& queue, MSG* msg, HWND filter, UINT min, UINT max, bool remove) {
  std::lock_guard lock(queue.mutex);
  auto it = std::find_if(queue.posted.begin(), queue.posted.end(),
                         [&](const MSG& m) { return Matches(m, filter, min, max); });
  if (it != queue.posted.end()) {
    *msg = *it;
    if (remove) queue.posted.erase(it);
    return true;
  }
  if (queue.quit) {
    *msg = {nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, Now(), {}, 0};
    if (remove) queue.quit = false;
    return true;
  }
  return false;
}

// One look at everything that can give a message, in Windows' order:
// posted messages and WM_QUIT, input, timers, and paints last.
bool Next(MSG* msg, HWND filter, UINT min, UINT max, bool remove) {
  auto queue = CurrentQueue();
  if (NextPosted(*queue, msg, filter, min, max, remove)) return true;
  if (NextInputMessage(msg, filter, min, max, remove)) return true;
  // Turning input into messages can post some (WM_MOUSELEAVE).
  if (NextPosted(*queue, msg, filter, min, max, remove)) return true;
  if (NextTimerMessage(msg, filter, min, max, remove)) return true;
  // Paint messages are never removed here; a window keeps producing WM_PAINT until its update
  // rectangle is validated.
  return NextPaintMessage(msg, filter, min, max);
}

// Returns on any wake-up. Spurious or early returns do no harm because GetMessageA calls Next
// again before waiting again.
void Wait() {
  // A host with its own event loop keeps it running while we wait; its
  // events are what brings input.
  if (Host().waitForEvents) {
    Host().waitForEvents(MillisecondsUntilNextTimer());
    return;
  }
  auto queue = CurrentQueue();
  std::unique_lock lock(queue->mutex);
  // Checked under the same queue mutex that PostMessageA and PostQuitMessage hold while notifying,
  // so a post landing between this check and the wait cannot be lost.
  if (!queue->posted.empty() || queue->quit) return;
  bool any = false;
  const DWORD due = NextTimerDue(&any);
  // A manual clock never advances on its own, so waiting for a timer would be pointless; the
  // thread waits until something notifies it. A due time already passed gives a zero delay, and
  // the comparison avoids unsigned underflow.
  if (any && !ClockIsManual()) {
    const DWORD now = Now();
    const auto delay = std::chrono::milliseconds(due > now ? due - now : 0);
    queue->wake.wait_for(lock, delay);
  } else {
    queue->wake.wait(lock);
  }
}

}  // namespace
}  // namespace win

using namespace win;

void SetHostCallbacks(HostCallbacks callbacks) { TheQueues().host = std::move(callbacks); }

// Runs the window procedure directly on the calling thread, bypassing every queue. It returns 0
// for an unknown window or one without a procedure.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w || !w->proc) return 0;
  return w->proc(hwnd, message, wParam, lParam);
}

// A null hwnd posts a thread message to the caller's own queue. Posting to a window with no
// recorded owner fails with FALSE.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadQueue> queue;
  if (!hwnd) {
    queue = CurrentQueue();
  } else {
    // Only the owner thread reads a window; another thread asks for the
    // owner's queue through the lock that guards the queue map.
    queue = PostTargetQueue(hwnd);
    if (!queue) return FALSE;
  }
  {
    std::lock_guard lock(queue->mutex);
    POINT pt{};
    queue->posted.push_back({hwnd, message, wParam, lParam, Now(), pt, 0});
    queue->wake.notify_all();
  }
  // Called after the queue lock is released, so the host may post or peek from inside the
  // callback.
  if (Host().messagePosted) Host().messagePosted();
  return TRUE;
}

// Blocks until a matching message arrives. It returns FALSE for a null msg and for WM_QUIT; taking
// WM_QUIT clears the queue's quit flag.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return FALSE;
  while (!Next(msg, hwnd, filterMin, filterMax, true)) Wait();
  return msg->message != WM_QUIT;
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
  MSG local;
  // local gives Next somewhere to write when the caller passes no MSG. Only the PM_REMOVE bit of
  // remove is consulted.
  if (!Next(msg ? msg : &local, hwnd, filterMin, filterMax, (remove & PM_REMOVE) != 0)) return FALSE;
  return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  // lPrivate carries the character of a key-down, and zero means the key has none. The WM_CHAR is
  // posted to the same window with the key's lParam.
  if (!msg || msg->message != WM_KEYDOWN || msg->lPrivate == 0) return FALSE;
  return PostMessageA(msg->hwnd, WM_CHAR, msg->lPrivate, msg->lParam);
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  // A WM_TIMER whose lParam is set names a TIMERPROC. That callback is run directly with the
  // message time, and the window procedure never sees the message.
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (msg->message != WM_PAINT) return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  // A procedure that ignores WM_PAINT without letting DefWindowProcA
  // validate would get it forever; the window is validated for it.
  const HWND previous = dispatchingPaint;
  const bool previousBegun = paintBegun;
  dispatchingPaint = msg->hwnd;
  paintBegun = false;
  const LRESULT result = SendMessageA(msg->hwnd, WM_PAINT, msg->wParam, msg->lParam);
  // Validating here keeps NextPaintMessage from returning the same window again on the next loop
  // iteration.
  if (!paintBegun) ValidateRect(msg->hwnd, nullptr);
  dispatchingPaint = previous;
  paintBegun = previousBegun;
  return result;
}

// A flag rather than a posted message, so NextPosted reports it only after every posted message. A
// second call before the quit is taken replaces the exit code.
void PostQuitMessage(int exitCode) {
  auto queue = CurrentQueue();
  std::lock_guard lock(queue->mutex);
  queue->quit = true;
  queue->quitCode = exitCode;
  queue->wake.notify_all();
}

// Returns FALSE as soon as a quit appears. With no processEvents callback, the loop makes exactly
// one pass over the queue.
BOOL ProcessPendingMessages() {
  // The host's pending events (a menu closing, a window exposed) may
  // bring more messages, and handling messages may give the host more
  // to do: go round until both are quiet.
  MSG msg;
  bool handled = true;
  while (handled) {
    handled = false;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // PeekMessageA removed the quit, so it is raised again for the caller's own GetMessageA
        // loop to see.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return FALSE;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (Host().processEvents) {
      Host().processEvents();
      // Looks without removing, only to decide whether another round is needed.
      handled = PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
  }
  return TRUE;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null procedure yields 0 instead of a call.
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (message) {
    // Stores the creation title. Returning TRUE lets creation continue.
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      if (cs && cs->lpszName) w->name = cs->lpszName;
      return TRUE;
    }
    case WM_SETTEXT:
      // A null lParam clears the text.
      w->name = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      return TRUE;
    // wParam is the buffer size including the terminator, and the return is the number of
    // characters copied. For a name "Hello" and size 4, "Hel" is copied and 3 returned; size 0
    // returns 0 without writing.
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPSTR>(lParam);
      const int size = static_cast<int>(wParam);
      if (!buffer || size <= 0) return 0;
      const int n = std::min(static_cast<int>(w->name.size()), size - 1);
      std::memcpy(buffer, w->name.data(), n);
      buffer[n] = '\0';
      return n;
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->name.size());
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint empties the update rectangle, so this pair is what validates a window whose
      // procedure passes WM_PAINT down.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = w->windowClass->background;
      // Returning 0 when the class has no brush makes BeginPaint report fErase so the caller
      // erases itself.
      if (!brush) return 0;
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      return 1;
    }
    case WM_CTLCOLORLISTBOX:
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_NCLBUTTONDOWN:
      // Only a press on the vertical scroll bar starts tracking, and lParam carries the point in
      // screen coordinates.
      if (wParam == static_cast<WPARAM>(HTVSCROLL))
        BeginScrollTracking(hwnd, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MOUSEWHEEL:
      // Unhandled wheel turns go up to the parent, as on Windows.
      return w->parent ? SendMessageA(w->parent, message, wParam, lParam) : 0;
    default:
      return 0;
  }
}

void Sleep(DWORD milliseconds) {
  // With a manual clock the call advances time instead of blocking, so timers fall due without any
  // real delay.
  if (ClockIsManual()) {
    AdvanceClock(milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
