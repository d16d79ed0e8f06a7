// Reading a programme guide: a generated XMLTV guide of 10,000 channels
// over three days (about 200 MB; hour-long programmes with a title and a
// description), read from its file, plain and gzip-compressed, for the
// 10,000 channels of a playlist, keeping the 24 hours from the middle day;
// the heap the guide holds afterwards; and finding what every channel
// shows now, as the window does when a programme changes; and a gzip
// bomb: 8 GB of programmes in members of a few kilobytes each, for a
// channel that is wanted or for one that nobody wants.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/net/GuideFetch.h"
#include "bench/GeneratedGuide.h"
#include "tests/support/Gzip.h"

namespace {

namespace fs = std::filesystem;

constexpr GuideShape kShape;  // 10,000 channels, three days of hours
constexpr int kChannels = kShape.channels;
// It is read at noon of the second day.
constexpr GuideTime kNow = kShape.start + 36 * 3600;

// Bytes the heap has handed out and not yet taken back.
long HeapBytesInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>(info.uordblks + info.hblkhd);
}

// The most memory the process has held, from the kernel's count.
long PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6)) * 1024;
  return 0;
}

// The guide's file, made once per run, plain or gzip-compressed (level 1,
// as fast as servers make them).
struct GuideFile {
  fs::path path;
  std::uint64_t bytes = 0;  // of XML
};
const GuideFile& GeneratedGuide(bool compressed) {
  static GuideFile files[2];
  GuideFile& file = files[compressed];
  if (!file.path.empty()) return file;
  file.path = fs::temp_directory_path() /
              ("znv-bench-guide-" + std::to_string(getpid()) + (compressed ? ".xml.gz" : ".xml"));
  if (compressed) {
    gzFile out = gzopen(file.path.c_str(), "wb1");
    file.bytes = WriteGeneratedGuide(kShape, [&](const std::string& t) { gzwrite(out, t.data(), static_cast<unsigned>(t.size())); });
    gzclose(out);
  } else {
    std::ofstream out(file.path, std::ios::binary);
    file.bytes = WriteGeneratedGuide(kShape, [&](const std::string& t) { out.write(t.data(), static_cast<std::streamsize>(t.size())); });
  }
  return file;
}

GuideRequest PlaylistRequest() {
  GuideRequest request;
  request.from = kNow;
  for (int i = 0; i < kChannels; ++i) request.Want(BenchChannelId(i), BenchTvgName(i), BenchTvgName(i) + " 频道");
  return request;
}

void BM_ReadGuide(benchmark::State& state) {
  const bool compressed = state.range(0) != 0;
  const GuideFile& file = GeneratedGuide(compressed);
  const GuideRequest request = PlaylistRequest();
  const std::atomic<bool> never{false};
  double heldBytes = 0, programmes = 0, channels = 0;
  for (auto _ : state) {
    const long before = HeapBytesInUse();
    const FetchedGuide read = FetchGuide(file.path.string(), GuideFetchOptions({}), request, never);
    state.PauseTiming();
    if (!read.failure.empty()) state.SkipWithError(read.failure.c_str());
    heldBytes = static_cast<double>(HeapBytesInUse() - before);
    programmes = static_cast<double>(read.guide.programmeCount());
    channels = static_cast<double>(read.guide.channelCount());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.bytes));
  state.counters["guide_mb"] = static_cast<double>(file.bytes) / 1e6;
  state.counters["file_mb"] = static_cast<double>(fs::file_size(file.path)) / 1e6;
  state.counters["held_mb"] = heldBytes / 1e6;
  state.counters["peak_resident_mb"] = static_cast<double>(PeakResidentBytes()) / 1e6;
  state.counters["channels_matched"] = channels;
  state.counters["programmes_kept"] = programmes;
}
BENCHMARK(BM_ReadGuide)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

// What the window does when a programme changes: what each of the 10,000
// channels shows now, and when the next change comes.
void BM_NowOnEveryChannel(benchmark::State& state) {
  const std::atomic<bool> never{false};
  const FetchedGuide read = FetchGuide(GeneratedGuide(false).path.string(), GuideFetchOptions({}), PlaylistRequest(), never);
  const Guide& guide = read.guide;
  std::size_t shown = 0;
  for (auto _ : state) {
    shown = 0;
    for (int i = 0; i < kChannels; ++i) {
      const std::string name = BenchTvgName(i);
      if (const std::optional<Guide::Channel> channel = guide.FindChannel(BenchChannelId(i), name, name))
        shown += guide.ProgrammeAt(*channel, kNow).has_value();
    }
    benchmark::DoNotOptimize(guide.NextChange(kNow));
  }
  state.counters["channels_with_a_programme"] = static_cast<double>(shown);
  state.SetItemsProcessed(state.iterations() * kChannels);
}
BENCHMARK(BM_NowOnEveryChannel)->Unit(benchmark::kMillisecond);

// A guide of a few tens of megabytes on the wire that inflates to 8 GB of
// programmes: the read stops at the first cap with what it has.
void BM_GzipBomb(benchmark::State& state) {
  const bool wanted = state.range(0) == 0;
  std::string programmes;
  const std::string channel = wanted ? BenchChannelId(0) : "nobody.example";
  while (programmes.size() < (4u << 20))
    programmes += "<programme start=\"" + BenchXmltvTime(kNow) + "\" stop=\"" + BenchXmltvTime(kNow + 3600) + "\" channel=\"" +
                  channel + "\"><title>" + std::string(100, 'x') + "</title></programme>\n";
  std::string bomb = Gzipped("<?xml version=\"1.0\"?><tv><channel id=\"" + BenchChannelId(0) + "\"/>\n");
  const std::string member = Gzipped(programmes);
  const std::uint64_t members = (8ull << 30) / programmes.size();
  for (std::uint64_t i = 0; i < members; ++i) bomb += member;
  GuideRequest request;
  request.from = kNow;
  request.Want(BenchChannelId(0), "", "");
  double readBytes = 0, keptBytes = 0, programmesKept = 0;
  for (auto _ : state) {
    const Guide guide = ReadGuideBytes(bomb, request);
    if (guide.end() != GuideEnd::kTooLarge) state.SkipWithError("the bomb was read to its end");
    readBytes = static_cast<double>(guide.bytesRead());
    keptBytes = static_cast<double>(guide.keptBytes());
    programmesKept = static_cast<double>(guide.programmeCount());
  }
  state.counters["wire_mb"] = static_cast<double>(bomb.size()) / 1e6;
  state.counters["inflated_read_mb"] = readBytes / 1e6;
  state.counters["kept_mb"] = keptBytes / 1e6;
  state.counters["programmes_kept"] = programmesKept;
  state.counters["peak_resident_mb"] = static_cast<double>(PeakResidentBytes()) / 1e6;
}
BENCHMARK(BM_GzipBomb)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

struct RemoveFiles {
  ~RemoveFiles() {
    std::error_code error;
    for (bool compressed : {false, true})
      fs::remove(fs::temp_directory_path() / ("znv-bench-guide-" + std::to_string(getpid()) +
                                             (compressed ? ".xml.gz" : ".xml")),
                 error);
  }
} removeFiles;

}  // namespace

BENCHMARK_MAIN();
