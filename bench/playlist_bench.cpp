// Opening a playlist: reading it, and reading it and filling the channel
// list with it, at 1,000, 10,000 and 200,000 channels in 100 to 2,000
// groups (about 260 bytes of playlist a channel: 50 MB at the top). The
// memory a filled list keeps is reported per channel beside the bytes of
// the channel's playlist lines. `znv --list` of such a playlist is timed
// end to end, as a user runs it.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/logos/LetterTile.h"
#include "app/readers/Playlist.h"
#include "bench/BenchSupport.h"
#include "bench/GeneratedPlaylist.h"
#include "bench/ShownPlaylist.h"

namespace {

// Resident memory in bytes, from the kernel's own count.
long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4096;
}

// Bytes the heap has handed out and not yet taken back: what a list keeps,
// whatever the allocator does with memory given back before.
long HeapBytesInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>(info.uordblks + info.hblkhd);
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
  double residentPerChannel = 0, heapPerChannel = 0;
  for (auto _ : state) {
    state.PauseTiming();
    HWND holder = MakeHolder();
    QQListBox list;
    list.CreateList(holder, 0, kSmallView, {}, {}, TextEncoding::kUtf8);
    const long residentBefore = ResidentBytes(), heapBefore = HeapBytesInUse();
    state.ResumeTiming();
    auto shown = std::make_unique<ShownPlaylist>(
        list, std::make_shared<const Playlist>(ReadPlaylist(text, "http://lists.example/tv.m3u")));
    state.PauseTiming();
    residentPerChannel = double(ResidentBytes() - residentBefore) / channels;
    heapPerChannel = double(HeapBytesInUse() - heapBefore) / channels;
    shown.reset();
    DiscardList(list, holder);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * channels);
  // The resident figure counts only pages the heap had not touched
  // before; the heap figure counts every byte the list holds.
  state.counters["resident_bytes_per_channel"] = residentPerChannel;
  state.counters["heap_bytes_per_channel"] = heapPerChannel;
  state.counters["playlist_bytes_per_channel"] = double(text.size()) / channels;
}
BENCHMARK(BM_ReadAndFill)->Arg(1000)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

// What the viewer adds to it: each channel's letter tile in place of the
// default picture, and the heap that takes.
void BM_LetterTiles(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const std::string text = GeneratedPlaylist(channels, GroupsFor(channels));
  const Playlist playlist = ReadPlaylist(text, "http://lists.example/tv.m3u");
  double heapPerChannel = 0;
  for (auto _ : state) {
    state.PauseTiming();
    HWND holder = MakeHolder();
    QQListBox list;
    list.CreateList(holder, 0, kSmallView, {}, {}, TextEncoding::kUtf8);
    const ShownPlaylist shown(list, playlist);
    const long heapBefore = HeapBytesInUse();
    state.ResumeTiming();
    for (ChannelId id : shown.added().channels)
      for (std::int32_t row : shown.rows().RowsOf(id))
        if (HBITMAP tile = LetterTile(shown.model().Find(id)->name); tile && !list.SetItemAvatar(row, tile))
          DeleteObject(tile);
    state.PauseTiming();
    heapPerChannel = double(HeapBytesInUse() - heapBefore) / channels;
    DiscardList(list, holder);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * channels);
  state.counters["heap_bytes_per_channel"] = heapPerChannel;
}
BENCHMARK(BM_LetterTiles)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

// `znv --list FILE` from start to exit, its output thrown away, with a
// state folder of its own (no saved sources join the run).
void BM_ListCommand(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("znv-list-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "tv.m3u").string();
  std::ofstream(file) << GeneratedPlaylist(channels, GroupsFor(channels));
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) setenv(name, folder.c_str(), 1);
  posix_spawn_file_actions_t output;
  posix_spawn_file_actions_init(&output);
  posix_spawn_file_actions_addopen(&output, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {ZNV_PATH, "--list", file.c_str(), nullptr};
  for (auto _ : state) {
    pid_t child = 0;
    int status = -1;
    if (posix_spawn(&child, ZNV_PATH, &output, nullptr, const_cast<char* const*>(argv), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("znv --list failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&output);
  std::filesystem::remove_all(folder);
  state.SetItemsProcessed(state.iterations() * channels);
}
BENCHMARK(BM_ListCommand)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
