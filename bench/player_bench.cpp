// How soon a stream plays. First, how soon a local HLS stream's first picture is on screen: from asking
// the player for the stream (what a double click on a channel does) to the
// test pattern's white ball read back from the X server in the player's
// area. Each iteration gets a new player, so nothing of the last one is
// on screen. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "app/demo/DemoChannels.h"
#include "app/demo/DemoServer.h"
#include "app/media/StreamPlayer.h"
#include "platform/host/GtkHost.h"
#include "tests/support/GtkScreen.h"
#include "tests/support/TestStreams.h"

namespace {

using Clock = std::chrono::steady_clock;

// White pixels of the test pattern's ball in the player's area.
int WhitePixels(GtkWidget* window, GtkWidget* area) {
  const std::vector<std::uint32_t> pixels = WidgetPixels(window, area, 40);
  return static_cast<int>(std::count(pixels.begin(), pixels.end(), 0xFFFFFFu));
}

void BM_FirstHlsPicture(benchmark::State& state) {
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  static test_streams::StreamServer streams;
  if (!streams.made()) {
    state.SkipWithError("GStreamer could not make the test stream");
    return;
  }
  Jobs jobs(RunOnGtkThread);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 453, 400);
  gtk_widget_show(window);
  double toFrame = 0;
  for (auto _ : state) {
    auto player = std::make_unique<StreamPlayer>(jobs);
    gtk_container_add(GTK_CONTAINER(window), player->widget());
    gtk_widget_show_all(window);
    PumpGtkUntil([&] { return gtk_widget_get_mapped(player->widget()); }, std::chrono::seconds(5));
    PumpGtkUntil([] { return false; }, std::chrono::milliseconds(100));
    Clock::time_point framed{};
    player->onFirstPicture = [&] { framed = Clock::now(); };
    const auto start = Clock::now();
    player->Play({streams.Url("/hls/index.m3u8"), {}, {}, "HLS", {}});
    if (!PumpGtkUntil([&] { return WhitePixels(window, player->widget()) > 20; }, std::chrono::seconds(10))) {
      state.SkipWithError(("no picture: " + player->message()).c_str());
      break;
    }
    const auto shown = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    if (framed != Clock::time_point{}) toFrame += std::chrono::duration<double, std::milli>(framed - start).count();
    gtk_container_remove(GTK_CONTAINER(window), player->widget());
    player.reset();
  }
  state.counters["to_first_frame_ms"] = benchmark::Counter(toFrame / static_cast<double>(state.iterations()));
  gtk_widget_destroy(window);
}

// How soon a live stream of the demo moves: from asking the player for it
// (a double click) to its position advancing, the words over the picture
// gone (a picture moving, a radio heard). The demo's encoder for the
// channel is warmed first, as a real server's stream runs before anyone
// tunes in.
void BM_LiveStartToMoving(benchmark::State& state, DemoChannel::Stream kind) {
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  static DemoServer demo;
  const auto channel = std::find_if(DemoChannels().begin(), DemoChannels().end(),
                                    [kind](const DemoChannel& c) { return c.stream == kind; });
  const std::string address = demo.Root() + DemoStreamPath(*channel);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 453, 400);
  Jobs jobs(RunOnGtkThread);
  StreamPlayer player(jobs);
  gtk_container_add(GTK_CONTAINER(window), player.widget());
  gtk_widget_show_all(window);
  PumpGtkUntil([&] { return gtk_widget_get_mapped(player.widget()); }, std::chrono::seconds(5));
  const auto moving = [&] { return player.phase() == StreamPlayer::Phase::kPlaying && player.message().empty(); };
  player.Play({address, {}, {}, channel->name, {}});
  if (!PumpGtkUntil(moving, std::chrono::seconds(20))) {
    state.SkipWithError(("the stream does not play: " + player.message()).c_str());
    gtk_widget_destroy(window);
    return;
  }
  for (auto _ : state) {
    player.Stop();
    PumpGtkUntil([] { return false; }, std::chrono::milliseconds(200));
    const auto start = Clock::now();
    player.Play({address, {}, {}, channel->name, {}});
    if (!PumpGtkUntil(moving, std::chrono::seconds(15))) {
      state.SkipWithError(("no movement: " + player.message()).c_str());
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  player.Stop();
  gtk_widget_destroy(window);
}

}  // namespace

BENCHMARK(BM_FirstHlsPicture)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LiveStartToMoving, hls, DemoChannel::Stream::kHls)
    ->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LiveStartToMoving, transport_stream, DemoChannel::Stream::kTransportStream)
    ->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LiveStartToMoving, radio, DemoChannel::Stream::kRadio)
    ->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
