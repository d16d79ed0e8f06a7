// Keeping programme guides: a generated guide of 10,000 channels over nine
// days (about 240 MB; three-hour programmes with a title and a
// description) imported from its file into the store, timed against
// libxml2's own streaming parse of the same file (`xmllint --stream
// --noout`) in the same run, with the process's peak memory (the import
// runs first), and the read alone; then the lines a channel list shows
// for 10,000 channels, read back from the store as at start.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/net/GuideFetch.h"
#include "app/store/GuideStore.h"
#include "bench/GeneratedGuide.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr GuideShape kShape{10000, 9, 180, 1797004800};
// Two days into the guide: a week of it ahead, two days back.
constexpr GuideTime kNow = kShape.start + 2 * 24 * 3600;

long PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6)) * 1024;
  return 0;
}

fs::path Scratch(const char* name) { return fs::temp_directory_path() / ("znv-bench-" + std::to_string(getpid()) + name); }

struct Files {
  fs::path guide = Scratch("-guide.xml"), store = Scratch("-guides.db");
  std::uint64_t guideBytes = 0;
  Files() {
    std::ofstream out(guide, std::ios::binary);
    guideBytes = WriteGeneratedGuide(kShape, [&](const std::string& t) { out.write(t.data(), static_cast<std::streamsize>(t.size())); });
  }
  ~Files() {
    std::error_code error;
    fs::remove(guide, error);
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(store.string() + suffix, error);
  }
};
Files& TheFiles() {
  static Files files;
  return files;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_ImportGuide(benchmark::State& state) {
  Files& files = TheFiles();
  const std::atomic<bool> never{false};
  double programmes = 0, xmllint = 0, import = 0;
  for (auto _ : state) {
    std::error_code error;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(files.store.string() + suffix, error);
    const Clock::time_point started = Clock::now();
    {
      GuideStore store(files.store);
      std::unique_ptr<GuideStore::Import> importing =
          store.BeginImport(files.guide.string(), kNow, kDefaultCatchupDays);
      const GuideFetchEnd end = FetchGuideInto(files.guide.string(), GuideFetchOptions({}), *importing, "zh", never);
      programmes = static_cast<double>(importing->programmes());
      if (!end.failure.empty() || !importing->Commit({kNow, "", ""})) state.SkipWithError("the import failed");
    }
    import = Seconds(Clock::now() - started);
    state.SetIterationTime(import);
    const Clock::time_point parsing = Clock::now();
    if (std::system(("xmllint --stream --noout " + files.guide.string()).c_str()) != 0)
      state.SkipWithError("xmllint failed (libxml2-utils)");
    xmllint = Seconds(Clock::now() - parsing);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(files.guideBytes));
  state.counters["guide_mb"] = static_cast<double>(files.guideBytes) / 1e6;
  state.counters["programmes"] = programmes;
  state.counters["xmllint_s"] = xmllint;
  state.counters["import_over_xmllint"] = import / xmllint;
  state.counters["store_mb"] = static_cast<double>(fs::file_size(files.store)) / 1e6;
  state.counters["peak_resident_mb"] = static_cast<double>(PeakResidentBytes()) / 1e6;
}
BENCHMARK(BM_ImportGuide)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

// The read alone, every entry handed to a sink that only counts: what the
// import costs beyond libxml2's own parse before anything is written.
void BM_ReadEntriesAlone(benchmark::State& state) {
  struct Counting final : GuideSink {
    void Channel(std::string_view, std::span<const std::string>) override {}
    bool WantsChannel(std::string_view) override { return true; }
    bool WantsProgramme(std::string_view, ZonedTime, std::optional<ZonedTime>) override { return true; }
    bool Programme(const GuideProgrammeEntry&) override {
      ++programmes;
      return true;
    }
    std::size_t programmes = 0;
  };
  Files& files = TheFiles();
  const std::atomic<bool> never{false};
  double programmes = 0;
  for (auto _ : state) {
    Counting sink;
    FetchGuideInto(files.guide.string(), GuideFetchOptions({}), sink, "zh", never);
    programmes = static_cast<double>(sink.programmes);
  }
  state.counters["programmes"] = programmes;
}
BENCHMARK(BM_ReadEntriesAlone)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The lines of 10,000 channels at start: what the store keeps of their
// guide for the day from now.
void BM_LinesFromStore(benchmark::State& state) {
  Files& files = TheFiles();
  GuideStore store(files.store);
  GuideRequest request;
  request.from = kNow;
  for (int i = 0; i < kShape.channels; ++i)
    request.Want(BenchChannelId(i), BenchTvgName(i), BenchTvgName(i) + " 频道");
  double channels = 0, programmes = 0;
  for (auto _ : state) {
    const std::optional<Guide> guide = store.Window(files.guide.string(), request);
    if (!guide) state.SkipWithError("no guide kept: BM_ImportGuide runs first");
    channels = guide ? static_cast<double>(guide->channelCount()) : 0;
    programmes = guide ? static_cast<double>(guide->programmeCount()) : 0;
  }
  state.counters["channels"] = channels;
  state.counters["programmes"] = programmes;
}
BENCHMARK(BM_LinesFromStore)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
