// What the benchmarks of the grouped list share: a window to hold a list,
// and tidying a list away (its avatars, its window, its record).
#pragma once

#include <benchmark/benchmark.h>

#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/core/Values.h"
#include "platform/host/Headless.h"

inline HWND MakeHolder(int width = 128, int height = 384) {
  StartWindowSystem();
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "BenchHolder";
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowExA(0, "BenchHolder", "", WS_VISIBLE, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
}

inline void DiscardList(const QQListBox& list, HWND holder) {
  if (ListState* state = FindListState(list.listWindow()); state && state->itemDocument)
    for (XmlElement group : state->itemDocument->Root().children())
      for (XmlElement item : group.children()) {
        DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(NumberAttribute(item, attr::kAvatarBitmap))));
        DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(NumberAttribute(item, attr::kGreyAvatarBitmap))));
      }
  DestroyWindow(holder);
  TheListRegistry().clear();
  ProcessPendingMessages();
}

// Times `fill(list)` on a new list in each iteration; making the list and
// tidying it away are not timed.
template <typename Fill>
void TimeFills(benchmark::State& state, Fill fill) {
  for (auto _ : state) {
    state.PauseTiming();
    HWND holder = MakeHolder();
    QQListBox list;
    list.CreateList(holder);
    state.ResumeTiming();
    fill(list);
    state.PauseTiming();
    DiscardList(list, holder);
    state.ResumeTiming();
  }
}
