// What the "ListBox" costs per operation at 1,000, 10,000 and 100,000
// rows: the cost of one operation should not grow with the row count.
#include <benchmark/benchmark.h>

#include "platform/controls/ListBox.h"
#include "platform/host/Headless.h"

namespace {

// Answers the owner's side of the list's drawing: every row asked about is given a height of 20
// pixels, every row drawn is filled with the highlight colour, and all other messages go to the
// default handler.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MEASUREITEM) {
    reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 20;
    return TRUE;
  }
  if (message == WM_DRAWITEM) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    // A system colour index plus one is the Win32 way of naming that colour's brush, so no brush
    // is created or freed.
    FillRect(dis->hDC, &dis->rcItem, reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_HIGHLIGHT + 1)));
    return TRUE;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// An owner window with a 128 x 384 list of `rows` rows, scrolled to the
// middle, as a channel list would be.
struct Fixture {
  explicit Fixture(int rows) {
    StartWindowSystem();
    // The class is registered once per process, since a Fixture is built for every benchmark and,
    // in BM_FillPerRow, for every iteration.
    static const bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = OwnerProc;
      wc.lpszClassName = "BenchOwner";
      return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    owner = CreateWindowExA(0, "BenchOwner", "owner", WS_VISIBLE, 0, 0, 200, 400, nullptr, nullptr, nullptr, nullptr);
    list = CreateWindowExA(0, "ListBox", "list", 0x50200021, 0, 0, 128, 384, owner, nullptr, nullptr, nullptr);
    for (int i = 0; i < rows; ++i) SendMessageA(list, LB_ADDSTRING, 0, i);
    // Scrolling to the middle makes the measured operations work on rows far from either end of
    // the list.
    SendMessageA(list, LB_SETTOPINDEX, rows / 2, 0);
    // The first layout and paint run here, before any timed loop.
    RunUntilIdle();
  }
  ~Fixture() { DestroyWindow(owner); }
  HWND owner;
  HWND list;
};

void BM_InsertAndDeleteInTheMiddle(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Fixture f(rows);
  for (auto _ : state) {
    // Deleting what was just inserted keeps the list at `rows` rows, so every iteration meets the
    // same list.
    SendMessageA(f.list, LB_INSERTSTRING, rows / 2, 1);
    SendMessageA(f.list, LB_DELETESTRING, rows / 2, 0);
  }
  // Repaints queued by the changes run after the timed loop, before the fixture is destroyed.
  ProcessPendingMessages();
}

void BM_SetItemHeight(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Fixture f(rows);
  int height = 20;
  for (auto _ : state) {
    // Alternating makes each message set a height that differs from the one set before it.
    height = height == 20 ? 54 : 20;
    SendMessageA(f.list, LB_SETITEMHEIGHT, rows / 3, height);
  }
  ProcessPendingMessages();
}

void BM_ItemFromPoint(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(SendMessageA(f.list, LB_ITEMFROMPOINT, 0, MAKELPARAM(10, 200)));
}

void BM_GetItemRect(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Fixture f(rows);
  RECT rc;
  for (auto _ : state)
    benchmark::DoNotOptimize(SendMessageA(f.list, LB_GETITEMRECT, rows / 2 + 3, reinterpret_cast<LPARAM>(&rc)));
}

void BM_GetItemData(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Fixture f(rows);
  for (auto _ : state) benchmark::DoNotOptimize(SendMessageA(f.list, LB_GETITEMDATA, rows / 2, 0));
}

// A full repaint: only the rows in view are drawn.
void BM_RepaintVisibleRows(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    InvalidateRect(f.list, nullptr, TRUE);
    // Handling the queued WM_PAINT inside the loop puts the drawing itself in the measured time.
    ProcessPendingMessages();
  }
}

// Filling the whole list, per row added.
void BM_FillPerRow(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Creating, filling, scrolling and destroying are all timed here, and the items-processed rate
    // spreads that over `rows`.
    Fixture f(rows);
    benchmark::DoNotOptimize(f.list);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

#define ROW_COUNTS Arg(1000)->Arg(10000)->Arg(100000)
BENCHMARK(BM_InsertAndDeleteInTheMiddle)->ROW_COUNTS;
BENCHMARK(BM_SetItemHeight)->ROW_COUNTS;
BENCHMARK(BM_ItemFromPoint)->ROW_COUNTS;
BENCHMARK(BM_GetItemRect)->ROW_COUNTS;
BENCHMARK(BM_GetItemData)->ROW_COUNTS;
BENCHMARK(BM_RepaintVisibleRows)->ROW_COUNTS;
BENCHMARK(BM_FillPerRow)->ROW_COUNTS->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
