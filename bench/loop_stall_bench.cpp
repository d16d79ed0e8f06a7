// How long the window's loop can stall while the viewer works: the real
// window, with a 200,000-channel playlist loading from a local server, its
// logos arriving from there and a channel check running. A 5 ms GLib
// timeout ticks on the window's thread; `max_gap_ms` is the longest time
// between two ticks. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/viewer/Viewer.h"
#include "app/window/MainWindow.h"
#include "bench/GeneratedPlaylist.h"
#include "tests/support/ImageFiles.h"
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

}  // namespace

BENCHMARK_MAIN();
