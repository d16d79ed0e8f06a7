// What cutting a listing page costs: pages of about 100 KB, 1 MB and
// 10 MB (100 to 10,000 categories of ten channels), parsed and added to a
// list. Time per page byte should not grow with the page.
#include <benchmark/benchmark.h>

#include "app/directory/ChannelDirectory.h"
#include "listbox/core/ListRegistry.h"
#include "platform/host/Headless.h"
#include "platform/text/Gbk.h"

namespace {

LRESULT CALLBACK HolderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

std::string Page(int categories) {
  std::string page = "<html><body><div class='main'>\r\n<div class='box'>";
  for (int c = 0; c < categories; ++c) {
    page += "<div class='boxtop' id=" + std::to_string(c) + ">" + "卫视频道"_gbk + std::to_string(c) + "</div>\r\n";
    for (int i = 0; i < 10; ++i)
      page += "<a id=" + std::to_string(i) + " target=main href='index.asp?action=play&id=" + std::to_string(c * 10 + i) +
              "'>" + "中央电视台"_gbk + std::to_string(i) + "</a><br>\r\n";
  }
  return page + "</div>\r\n</div></body></html>";
}

void FreeAvatars(const ItemDocument& document) {
  for (XmlElement group : document.Root().children())
    for (XmlElement item : group.children())
      DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(item.attribute("头像图标句柄").as_llong())));
}

void BM_ParseAndAdd(benchmark::State& state) {
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = HolderProc;
    wc.lpszClassName = "DirectoryBenchHolder";
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  const std::string page = Page(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    HWND holder = CreateWindowExA(0, "DirectoryBenchHolder", "", WS_VISIBLE, 0, 0, 128, 384, nullptr, nullptr, nullptr, nullptr);
    QQListBox list;
    list.CreateList(holder);
    state.ResumeTiming();
    AddCategories(list, BoxText(page));
    state.PauseTiming();
    FreeAvatars(*FindListState(list.listWindow())->itemDocument);
    DestroyWindow(holder);
    TheListRegistry().clear();
    ProcessPendingMessages();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
  state.counters["page_kb"] = static_cast<double>(page.size()) / 1024;
}
BENCHMARK(BM_ParseAndAdd)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The parsing alone: the box and the headings, without adding anything.
void BM_BoxText(benchmark::State& state) {
  const std::string page = Page(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(BoxText(page));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_BoxText)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
