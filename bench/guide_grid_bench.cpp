// The programme guide's grid at 10,000 channels and nine days of hour-long
// programmes: a frame drawn after each step of moving through it (a
// channel down, half an hour on, a screen of channels down, a day on), in
// a 1280x800 window, the programmes of the rows around what shows read as
// the grid asks for them and handed over. Counters: the median and the
// slowest turn of the window's loop (a step, or a hand-over, each drawn),
// in milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/viewer/GuideGrid.h"
#include "bench/GridProgrammes.h"
#include "platform/host/Headless.h"

namespace {

constexpr int kChannels = 10000;
constexpr GuideTime kGuideStart = 1797004800;  // 2026-12-12T00:00:00+08:00
constexpr int kDays = 9;
constexpr GuideTime kNow = kGuideStart + 2 * 24 * 3600 + 1234;

void BM_GridSteps(benchmark::State& state) {
  StartWindowSystem();
  // What the grid asks for is read off the window's thread (here, outside
  // the time counted), then handed over on it, as the viewer's jobs do.
  struct Asked {
    std::size_t first, last;
    GuideTime from, to;
  };
  std::vector<Asked> asked;
  GuideGrid made(nullptr, {0, 0, 1280, 800},
                 {.want = [&](std::size_t first, std::size_t last, GuideTime from,
                              GuideTime to) { asked.push_back({first, last, from, to}); },
                  .act = {},
                  .now = [] { return kNow; },
                  // Every row with a logo of the list's size.
                  .logo = [](std::size_t, AvatarPixels& logo) {
                    logo = {32, 32, std::vector<std::uint32_t>(32 * 32, 0x336699)};
                    return true;
                  }});
  std::vector<GridChannel> channels;
  for (int i = 0; i < kChannels; ++i) channels.push_back({static_cast<ChannelId>(i + 1), i + 1, "Channel " + std::to_string(i) + " HD"});
  made.SetChannels(std::move(channels));
  const auto handOver = [&](std::vector<double>* ms) {
    std::vector<std::vector<std::vector<GridProgramme>>> read;
    for (const Asked& a : asked) {
      std::vector<std::vector<GridProgramme>>& rows = read.emplace_back();
      for (std::size_t row = a.first; row < a.last; ++row) rows.push_back(HourLongProgrammes(row, kGuideStart, kDays, kNow, a.from, a.to));
    }
    const auto started = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < asked.size(); ++i)
      for (std::size_t row = asked[i].first; row < asked[i].last; ++row)
        made.SetProgrammes(row, asked[i].from, asked[i].to, std::move(read[i][row - asked[i].first]));
    RunUntilIdle();
    if (ms && !asked.empty())
      ms->push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    asked.clear();
  };
  made.JumpToNow();
  RunUntilIdle();
  handOver(nullptr);
  const UINT steps[] = {VK_DOWN, VK_RIGHT, VK_NEXT, VK_DOWN, VK_RIGHT, VK_NEXT, VK_DOWN, VK_LEFT};
  std::vector<double> ms;
  std::size_t step = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    if (step % 64 == 63)
      made.JumpByDays(1);
    else
      SendMessageA(made.window(), WM_KEYDOWN, steps[step % std::size(steps)], 0);
    RunUntilIdle();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    handOver(&ms);
    // Past the last day, back to now.
    if (made.leftTime() > kGuideStart + (kDays - 1) * 24 * 3600) made.JumpToNow();
    ++step;
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["slowest_ms"] = ms.back();
  state.counters["row_at_end"] = static_cast<double>(made.selectedRow());
}
BENCHMARK(BM_GridSteps)->Iterations(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
