// What filling the grouped list costs per item at 1,000, 10,000 and
// 100,000 items (100 groups, collapsed, each item with the same avatar
// bytes): the cost per AddItem should not grow with the count.
#include <benchmark/benchmark.h>

#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"
#include "platform/host/Headless.h"
#include "resources/Resources.h"

namespace {

LRESULT CALLBACK HolderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

void FreeAvatars(const ItemDocument& document) {
  for (XmlElement group : document.Root().children())
    for (XmlElement item : group.children())
      DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(item.attribute("头像图标句柄").as_llong())));
}

void BM_AddItemPerItem(benchmark::State& state) {
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = HolderProc;
    wc.lpszClassName = "BenchHolder";
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  const int items = static_cast<int>(state.range(0));
  const int perGroup = items / 100;
  ItemInfo info;
  info.avatarPicture.assign(resources::DefaultAvatar().begin(), resources::DefaultAvatar().end());
  info.name = "CCTV-1";
  info.signature = "index.asp?id=1";
  info.online = 1;
  for (auto _ : state) {
    state.PauseTiming();
    HWND holder = CreateWindowExA(0, "BenchHolder", "", WS_VISIBLE, 0, 0, 128, 384, nullptr, nullptr, nullptr, nullptr);
    QQListBox list;
    list.CreateList(holder);
    state.ResumeTiming();
    for (int g = 0; g < 100; ++g) {
      info.groupHandle = list.AddGroup("group");
      for (int i = 0; i < perGroup; ++i) list.AddItem(info);
    }
    state.PauseTiming();
    FreeAvatars(*FindListState(list.listWindow())->itemDocument);
    DestroyWindow(holder);
    TheListRegistry().clear();
    ProcessPendingMessages();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_AddItemPerItem)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
