// A channel check of N channels against a server on 127.0.0.1, run the
// way the window runs it: CheckStreams on a worker thread, each verdict
// handed to the main thread's GLib loop, which meanwhile ticks every 10 ms.
//
// Of the channels, 10% are dead (404), 10% answer only after 20 s and so
// must run into the check's time limit, and the rest play at once: half of
// them MPEG-TS bytes, half an HLS playlist of one segment, the playlist
// only given to a channel that sends its own User-Agent and Referer.
//
// The dead and live channels answer in milliseconds, so the slow ones set
// the pace: kStreamChecksAtOnce of them at a time, each held for
// kStreamCheckMs. The check can end no sooner than
//     bound = ceil(slow / kStreamChecksAtOnce) * kStreamCheckMs,
// and `ratio` (elapsed / bound) shows what the rest costs; it should stay
// within 1.2. `max_gap_ms` is the longest the loop went between ticks: the
// window stays answering while that is small.
//
// The 1,000 case takes about a minute, the 10,000 one about 8.5 minutes.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/media/StreamCheck.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Kind { kDead, kSlow, kTs, kHls };

// Spread evenly through the list, as in a playlist where dead channels
// sit anywhere.
Kind KindOf(std::size_t index) {
  switch (index % 10) {
    case 0: return Kind::kDead;
    case 1: return Kind::kSlow;
    default: return index % 2 == 0 ? Kind::kTs : Kind::kHls;
  }
}

constexpr const char* kAgent = "znv-check-bench/1";
constexpr const char* kReferer = "http://127.0.0.1/portal";

// Four transport stream packets: the check needs three sync bytes 188 apart.
const std::string& TsBytes() {
  static const std::string bytes = [] {
    std::string ts(4 * 188, '\xFF');
    for (std::size_t at = 0; at < ts.size(); at += 188) ts[at] = '\x47';
    return ts;
  }();
  return bytes;
}

class StreamServer {
 public:
  StreamServer() {
    // A stalled answer is written long after its client gave up and hung up.
    std::signal(SIGPIPE, SIG_IGN);
    // Every slow channel the check has given up on still holds a server
    // thread until its 20 s are over: about 16 * 20 / 8 of them at a time.
    server_.new_task_queue = [] { return new httplib::ThreadPool(128); };
    server_.Get(R"(/dead/\d+)", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server_.Get(R"(/ts/\d+)", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(TsBytes(), "video/mp2t");
    });
    server_.Get(R"(/hls/\d+/index\.m3u8)", [](const httplib::Request& req, httplib::Response& res) {
      if (req.get_header_value("User-Agent") != kAgent || req.get_header_value("Referer") != kReferer) {
        res.status = 403;
        return;
      }
      res.set_content("#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6.0,\nsegment0.ts\n", "application/vnd.apple.mpegurl");
    });
    server_.Get(R"(/hls/\d+/segment0\.ts)", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(TsBytes(), "video/mp2t");
    });
    // Waits on the condition rather than sleeping so that tearing the
    // server down does not wait out the 20 s of every stalled answer. One
    // that does get answered would play, so the limit must have cut it.
    server_.Get(R"(/slow/\d+)", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      if (wake_.wait_for(lock, std::chrono::seconds(20), [this] { return closing_; }))
        res.status = 503;
      else
        res.set_content(TsBytes(), "video/mp2t");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~StreamServer() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    wake_.notify_all();
    server_.stop();
    thread_.join();
  }

  std::string Address(std::size_t index) const {
    const std::string base = "http://127.0.0.1:" + std::to_string(port_);
    const std::string n = std::to_string(index);
    switch (KindOf(index)) {
      case Kind::kDead: return base + "/dead/" + n;
      case Kind::kSlow: return base + "/slow/" + n;
      case Kind::kTs: return base + "/ts/" + n;
      case Kind::kHls: return base + "/hls/" + n + "/index.m3u8";
    }
    return {};
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool closing_ = false;
};

// What the window's runOnWindowThread does: the task goes to the default
// main context and runs there at default priority.
void RunOnLoopThread(std::function<void()> task) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* f = static_cast<std::function<void()>*>(data);
        (*f)();
        delete f;
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)), nullptr);
}

struct Ticker {
  Clock::time_point last;
  Clock::duration maxGap{};
};

void BM_ChannelCheck(benchmark::State& state) {
  const std::size_t channels = static_cast<std::size_t>(state.range(0));
  StreamServer server;
  std::vector<StreamRequest> requests(channels);
  std::size_t dead = 0, slow = 0;
  for (std::size_t i = 0; i < channels; ++i) {
    requests[i].address = server.Address(i);
    if (KindOf(i) == Kind::kHls) requests[i].headers = {kAgent, kReferer};
    dead += KindOf(i) == Kind::kDead;
    slow += KindOf(i) == Kind::kSlow;
  }

  std::vector<StreamVerdict> verdicts(channels);
  std::vector<bool> arrived(channels);
  Ticker ticker;
  double elapsed = 0;
  for (auto _ : state) {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    const guint tick = g_timeout_add(10, [](gpointer data) -> gboolean {
      auto* t = static_cast<Ticker*>(data);
      const Clock::time_point now = Clock::now();
      t->maxGap = std::max(t->maxGap, now - t->last);
      t->last = now;
      return G_SOURCE_CONTINUE;
    }, &ticker);
    const Clock::time_point start = ticker.last = Clock::now();
    std::atomic<bool> cancelled{false};
    std::thread worker([&] {
      CheckStreams(requests, HttpOptions{}, kStreamChecksAtOnce, cancelled,
                   [&](std::size_t index, const StreamVerdict& verdict) {
                     RunOnLoopThread([&, index, verdict] {
                       verdicts[index] = verdict;
                       arrived[index] = true;
                     });
                   });
      // Queued after every verdict, so it runs after them too.
      RunOnLoopThread([loop] { g_main_loop_quit(loop); });
    });
    g_main_loop_run(loop);
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(elapsed);
    worker.join();
    g_source_remove(tick);
    g_main_loop_unref(loop);
  }

  std::size_t foundDead = 0, wrong = 0;
  std::string first;
  for (std::size_t i = 0; i < channels; ++i) {
    const bool shouldLive = KindOf(i) == Kind::kTs || KindOf(i) == Kind::kHls;
    foundDead += arrived[i] && !verdicts[i].live;
    if (arrived[i] && verdicts[i].live == shouldLive) continue;
    if (wrong++ == 0)
      first = requests[i].address + (arrived[i] ? ": " + (verdicts[i].reason.empty() ? "live" : verdicts[i].reason)
                                                : ": no verdict");
  }
  const double bound = static_cast<double>((slow + kStreamChecksAtOnce - 1) / kStreamChecksAtOnce) * kStreamCheckMs / 1000;
  state.counters["elapsed_s"] = elapsed;
  state.counters["bound_s"] = bound;
  state.counters["ratio"] = elapsed / bound;
  state.counters["dead"] = static_cast<double>(foundDead);
  state.counters["max_gap_ms"] = std::chrono::duration<double, std::milli>(ticker.maxGap).count();
  if (wrong > 0)
    state.SkipWithError((std::to_string(wrong) + " wrong verdicts (dead " + std::to_string(foundDead) + ", expected " +
                         std::to_string(dead + slow) + "), first " + first)
                            .c_str());
}
BENCHMARK(BM_ChannelCheck)->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
