// Timers and the clock they run on.
#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/win/detail/Windows.h"

namespace win {
namespace {

// Keeps one list of timers for the process, each tied to the thread that set it, and turns due
// ones into WM_TIMER messages for that thread's message loop. SetTimer and KillTimer edit the
// list. NextTimerDue and MillisecondsUntilNextTimer tell a waiting loop how long it may sleep, and
// NextTimerMessage hands out a due timer and sets its next due time. Every time here comes from
// Now(), which reads either the steady clock or a manual clock that tests move with AdvanceClock.
struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  DWORD due;
  std::thread::id thread;
};

std::vector<Timer>& Timers() {
  static std::vector<Timer> timers;
  return timers;
}

std::atomic<bool> manual{false};
std::atomic<DWORD> manualNow{0};

// Tick counts wrap every 49.7 days; compare them by difference.
bool Reached(DWORD now, DWORD due) { return static_cast<std::int32_t>(now - due) >= 0; }

}  // namespace

DWORD Now() {
  if (manual) return manualNow;
  // The start is fixed on the first call, so system-clock ticks count from the first Now() and
  // begin near 0.
  static const auto start = std::chrono::steady_clock::now();
  return static_cast<DWORD>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

bool ClockIsManual() { return manual; }

DWORD NextTimerDue(bool* any) {
  const auto me = std::this_thread::get_id();
  DWORD best = 0;
  *any = false;
  const DWORD now = Now();
  for (const Timer& t : Timers()) {
    if (t.thread != me) continue;
    // Timers are ranked by their signed distance from now, so a due time past the wrap still sorts
    // right and an overdue timer, with a negative distance, wins: at now 100, dues 90 and 120 give
    // -10 and 20, so 90 is picked.
    if (!*any || static_cast<std::int32_t>(t.due - now) < static_cast<std::int32_t>(best - now)) best = t.due;
    *any = true;
  }
  return best;
}

bool NextTimerMessage(MSG* msg, HWND filter, UINT min, UINT max, bool remove) {
  const auto me = std::this_thread::get_id();
  const DWORD now = Now();
  for (Timer& t : Timers()) {
    if (t.thread != me || !Reached(now, t.due)) continue;
    MSG candidate{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), now, {}, 0};
    if (!Matches(candidate, filter, min, max)) continue;
    *msg = candidate;
    // A late timer fires once, not once for every period it missed.
    if (remove) t.due = now + t.elapse;
    return true;
  }
  return false;
}

void KillWindowTimers(HWND hwnd) {
  std::erase_if(Timers(), [&](const Timer& t) { return t.hwnd == hwnd; });
}

}  // namespace win

using namespace win;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (hwnd && !IsWindow(hwnd)) return 0;
  auto& timers = Timers();
  // An elapse of 0 becomes 10. The upper bound keeps Now() + elapse within the signed difference
  // that Reached uses.
  elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);  // Windows' USER_TIMER_MINIMUM
  if (!hwnd) {
    // Thread timers get a fresh id whatever the caller passed.
    id = 1;
    while (std::any_of(timers.begin(), timers.end(), [&](const Timer& t) { return !t.hwnd && t.id == id; })) ++id;
  }
  auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  Timer timer{hwnd, id, elapse, proc, Now() + elapse, std::this_thread::get_id()};
  if (it != timers.end())
    *it = timer;
  else
    timers.push_back(timer);
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto& timers = Timers();
  const auto before = timers.size();
  std::erase_if(timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  return timers.size() != before;
}

DWORD GetTickCount() { return Now(); }

int MillisecondsUntilNextTimer() {
  bool any = false;
  const DWORD due = NextTimerDue(&any);
  if (!any) return -1;
  const auto wait = static_cast<std::int32_t>(due - Now());
  return wait > 0 ? wait : 0;
}

void UseManualClock(DWORD start) {
  manualNow = start;
  manual = true;
}

void AdvanceClock(DWORD milliseconds) {
  manualNow += milliseconds;
  WakeAll();
}

void UseSystemClock() { manual = false; }
