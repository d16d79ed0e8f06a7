// What cutting a listing page costs: pages of about 100 KB, 1 MB and
// 10 MB (100 to 10,000 categories of ten channels), parsed and added to a
// list. Time per page byte should not grow with the page.
#include <benchmark/benchmark.h>

#include "app/viewer/DirectoryList.h"
#include "bench/BenchSupport.h"
#include "platform/text/Gbk.h"

namespace {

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

void BM_ParseAndAdd(benchmark::State& state) {
  const std::string page = Page(static_cast<int>(state.range(0)));
  TimeFills(state, [&](QQListBox& list) { AddCategories(list, BoxText(page)); });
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
