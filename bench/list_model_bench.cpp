// What filling the grouped list costs per item at 1,000, 10,000 and
// 100,000 items (100 groups, collapsed, each item with the same avatar
// bytes): the cost per AddItem should not grow with the count.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "resources/Resources.h"

namespace {

void BM_AddItemPerItem(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  const int perGroup = items / 100;
  ItemInfo info;
  info.avatarPicture.assign(resources::DefaultAvatar().begin(), resources::DefaultAvatar().end());
  info.name = "CCTV-1";
  info.signature = "index.asp?id=1";
  info.online = 1;
  TimeFills(state, [&](QQListBox& list) {
    for (int g = 0; g < 100; ++g) {
      info.groupHandle = list.AddGroup("group");
      for (int i = 0; i < perGroup; ++i) list.AddItem(info);
    }
  });
  state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_AddItemPerItem)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
