// How long the window's loop can stall while the viewer works. A 5 ms
// GLib timeout ticks on the window's thread; `max_gap_ms` is the longest
// time between two ticks. Needs a display: run under xvfb-run.
// - The real window, with a 200,000-channel playlist loading from a local
//   server, its logos arriving from there and a channel check running.
// - The programme guide's grid in a GTK window at 10,000 channels and nine
//   days of hour-long programmes, stepped through every 16 ms (a held key,
//   a touchpad) while the programmes it asks for are read on another
//   thread and handed over on the window's, as the viewer's jobs do.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/viewer/GuideGrid.h"
#include "app/viewer/Viewer.h"
#include "app/window/MainWindow.h"
#include "bench/GeneratedPlaylist.h"
#include "bench/GridProgrammes.h"
#include "tests/support/ImageFiles.h"
#include "platform/host/GtkHost.h"
#include "tests/support/LocalServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr int kChannels = 200000;
// How long the check runs once the list is in, with the logos arriving.
constexpr auto kCheckingFor = std::chrono::seconds(3);
constexpr auto kAtMost = std::chrono::seconds(60);

struct Run {
  Viewer* viewer = nullptr;
  Clock::time_point lastTick{}, started = Clock::now(), checkStarted{};
  double maxGapMs = 0, maxGapAtMs = 0, loadMs = 0;
  bool checking = false, closed = false;
};

gboolean Tick(gpointer data) {
  Run& run = *static_cast<Run*>(data);
  const Clock::time_point now = Clock::now();
  if (run.lastTick != Clock::time_point{} && Ms(now - run.lastTick).count() > run.maxGapMs) {
    run.maxGapMs = Ms(now - run.lastTick).count();
    run.maxGapAtMs = Ms(now - run.started).count();
  }
  run.lastTick = now;
  return G_SOURCE_CONTINUE;
}

// The viewer's window, as its title names it.
void CloseMainWindow() {
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    const gchar* title = gtk_window_get_title(GTK_WINDOW(w->data));
    if (title && std::string(title).find("(ZNV)") != std::string::npos) {
      gtk_widget_destroy(GTK_WIDGET(w->data));
      break;
    }
  }
  g_list_free(windows);
}

// Once the list is in: the check starts; once it has run a while, the
// window closes.
gboolean Drive(gpointer data) {
  Run& run = *static_cast<Run*>(data);
  const Clock::time_point now = Clock::now();
  if (!run.checking && !run.viewer->ChannelsLoading()) {
    run.loadMs = Ms(now - run.started).count();
    run.checking = run.viewer->StartChannelCheck();
    run.checkStarted = now;
  }
  if (!run.closed && ((run.checking && now - run.checkStarted > kCheckingFor) || now - run.started > kAtMost)) {
    run.closed = true;
    CloseMainWindow();
  }
  return G_SOURCE_CONTINUE;
}

void BM_WindowLoopWhileLoading(benchmark::State& state) {
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  // Each run is a first start: a state, guides and logos of its own, none
  // of the user's.
  const std::filesystem::path cache = std::filesystem::temp_directory_path() / "znv-loop-stall-bench";
  for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) setenv(name, cache.c_str(), 1);
  LocalServer server(8);
  const std::string playlist = GeneratedPlaylist(kChannels, GroupsFor(kChannels), server.Url(""));
  const test_images::Bytes logo = test_images::Png(2, 2, test_images::Bytes(16, 0x80));
  server.Get("/list.m3u", [&](const httplib::Request&, httplib::Response& r) {
    r.set_content(playlist, "audio/x-mpegurl");
  });
  server.Get(R"(/channels/\d+\.png)", [&](const httplib::Request&, httplib::Response& r) {
    r.set_content(std::string(logo.begin(), logo.end()), "image/png");
  });
  // Every stream is gone: each verdict comes back at once.
  server.Get(R"(/live/.*)", [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
  double maxGapMs = 0, maxGapAtMs = 0, loadMs = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(cache);
    Viewer viewer(GtkDesktop());
    viewer.SetChannelSources({PlaylistSource(server.Url("/list.m3u"))});
    Run run;
    run.viewer = &viewer;
    const guint tick = g_timeout_add(5, Tick, &run);
    const guint drive = g_timeout_add(20, Drive, &run);
    RunMainWindow(viewer, {});
    g_source_remove(tick);
    g_source_remove(drive);
    if (run.maxGapMs > maxGapMs) {
      maxGapMs = run.maxGapMs;
      maxGapAtMs = run.maxGapAtMs;
    }
    loadMs = std::max(loadMs, run.loadMs);
    state.SetIterationTime(Ms(Clock::now() - run.started).count() / 1000);
  }
  std::filesystem::remove_all(cache);
  state.counters["max_gap_ms"] = maxGapMs;
  // When the longest gap ended, from the window's start: beside load_ms,
  // whether it came while the list loaded or while the check ran.
  state.counters["max_gap_at_ms"] = maxGapAtMs;
  state.counters["load_ms"] = loadMs;
}
BENCHMARK(BM_WindowLoopWhileLoading)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kGridChannels = 10000;
constexpr int kGridDays = 9;
constexpr int kGridSteps = 600;

// What the grid asks for, read on a thread of its own and handed over on
// the window's thread.
class GridReader {
 public:
  GridReader(GuideGrid*& grid, GuideTime guideStart, GuideTime now)
      : grid_(grid), guideStart_(guideStart), now_(now), thread_([this] { Read(); }) {}
  ~GridReader() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void Ask(std::size_t first, std::size_t last, GuideTime from, GuideTime to) {
    {
      std::lock_guard lock(mutex_);
      asked_.push_back({first, last, from, to});
    }
    wake_.notify_all();
  }

 private:
  struct Asked {
    std::size_t first, last;
    GuideTime from, to;
  };
  void Read() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !asked_.empty(); });
      if (stop_) return;
      const Asked a = asked_.front();
      asked_.pop_front();
      lock.unlock();
      auto rows = std::make_shared<std::vector<std::vector<GridProgramme>>>();
      for (std::size_t row = a.first; row < a.last; ++row) rows->push_back(HourLongProgrammes(row, guideStart_, kGridDays, now_, a.from, a.to));
      RunOnGtkThread([this, a, rows] {
        if (!grid_) return;
        for (std::size_t row = a.first; row < a.last; ++row)
          grid_->SetProgrammes(row, a.from, a.to, std::move((*rows)[row - a.first]));
      });
      lock.lock();
    }
  }

  GuideGrid*& grid_;
  const GuideTime guideStart_, now_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Asked> asked_;
  bool stop_ = false;
  std::thread thread_;
};

struct Scrolling {
  GuideGrid* grid = nullptr;
  int steps = 0;
  Clock::time_point lastTick{};
  double maxGapMs = 0;
};

gboolean TickWhileScrolling(gpointer data) {
  auto& run = *static_cast<Scrolling*>(data);
  const Clock::time_point now = Clock::now();
  if (run.lastTick != Clock::time_point{}) run.maxGapMs = std::max(run.maxGapMs, Ms(now - run.lastTick).count());
  run.lastTick = now;
  return G_SOURCE_CONTINUE;
}

// A channel down, half an hour on, a screen of channels down, ...; a day
// on now and then; back to now past the last day.
gboolean Step(gpointer data) {
  auto& run = *static_cast<Scrolling*>(data);
  static constexpr UINT kSteps[] = {VK_DOWN, VK_RIGHT, VK_NEXT, VK_DOWN, VK_RIGHT, VK_NEXT, VK_DOWN, VK_LEFT};
  if (run.steps % 64 == 63)
    run.grid->JumpByDays(1);
  else
    SendMessageA(run.grid->window(), WM_KEYDOWN, kSteps[run.steps % std::size(kSteps)], 0);
  if (++run.steps == kGridSteps) gtk_main_quit();
  return G_SOURCE_CONTINUE;
}

void BM_GuideGridScrolling(benchmark::State& state) {
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  StartGtkHost();
  const GuideTime now = std::time(nullptr);
  const GuideTime guideStart = now - now % 86400 - 2 * 86400;
  double maxGapMs = 0;
  for (auto _ : state) {
    Scrolling run;
    auto reader = std::make_unique<GridReader>(run.grid, guideStart, now);
    GuideGrid grid(nullptr, {0, 0, 1280, 800},
                   {.want = [&reader](std::size_t first, std::size_t last, GuideTime from,
                                      GuideTime to) {
                      if (reader) reader->Ask(first, last, from, to);
                    },
                    .act = {},
                    .now = [] { return static_cast<GuideTime>(std::time(nullptr)); },
                    .logo = [](std::size_t, AvatarPixels& logo) {
                      logo = {32, 32, std::vector<std::uint32_t>(32 * 32, 0x336699)};
                      return true;
                    }});
    run.grid = &grid;
    std::vector<GridChannel> channels;
    for (int i = 0; i < kGridChannels; ++i)
      channels.push_back({static_cast<ChannelId>(i + 1), i + 1, "Channel " + std::to_string(i) + " HD"});
    grid.SetChannels(std::move(channels));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window), CreateHostWidget(grid.window()));
    gtk_widget_show_all(window);
    grid.JumpToNow();
    const guint tick = g_timeout_add(5, TickWhileScrolling, &run);
    const guint step = g_timeout_add(16, Step, &run);
    gtk_main();
    g_source_remove(tick);
    g_source_remove(step);
    // The reader ends, and what it handed over and was not shown goes.
    reader.reset();
    run.grid = nullptr;
    DropGtkThreadTasks();
    gtk_widget_destroy(window);
    maxGapMs = std::max(maxGapMs, run.maxGapMs);
  }
  state.counters["max_gap_ms"] = maxGapMs;
}
BENCHMARK(BM_GuideGridScrolling)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
