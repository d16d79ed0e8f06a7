// Opening a playlist: reading it, and reading it and filling the channel
// list with it, at 1,000, 10,000 and 200,000 channels in 100 to 2,000
// groups (about 260 bytes of playlist a channel: 50 MB at the top). The
// memory a filled list keeps is reported per channel beside the bytes of
// the channel's playlist lines.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "app/playlist/Playlist.h"
#include "app/sources/Sources.h"
#include "bench/BenchSupport.h"
#include "bench/GeneratedPlaylist.h"

namespace {

// Resident memory in bytes, from the kernel's own count.
long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4096;
}

void BM_ReadPlaylist(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const std::string text = GeneratedPlaylist(channels, GroupsFor(channels));
  for (auto _ : state) benchmark::DoNotOptimize(ReadPlaylist(text, "http://lists.example/tv.m3u"));
  state.SetItemsProcessed(state.iterations() * channels);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadPlaylist)->Arg(1000)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

// What opening a playlist takes: reading it and filling a list with it.
void BM_ReadAndFill(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const std::string text = GeneratedPlaylist(channels, GroupsFor(channels));
  double keptPerChannel = 0;
  for (auto _ : state) {
    state.PauseTiming();
    HWND holder = MakeHolder();
    QQListBox list;
    list.CreateList(holder, 0, kSmallView, {}, {}, TextEncoding::kUtf8);
    const long before = ResidentBytes();
    state.ResumeTiming();
    AddPlaylist(list, ReadPlaylist(text, "http://lists.example/tv.m3u"), "");
    state.PauseTiming();
    keptPerChannel = double(ResidentBytes() - before) / channels;
    DiscardList(list, holder);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * channels);
  state.counters["kept_bytes_per_channel"] = keptPerChannel;
  state.counters["playlist_bytes_per_channel"] = double(text.size()) / channels;
}
BENCHMARK(BM_ReadAndFill)->Arg(1000)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
