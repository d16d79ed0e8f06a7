// How soon a local HLS stream's first picture is on screen: from asking
// the player for the stream (what a double click on a channel does) to the
// test pattern's white ball read back from the X server in the player's
// area. Each iteration gets a new player, so nothing of the last one is
// on screen. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "app/player/StreamPlayer.h"
#include "tests/support/TestStreams.h"

namespace {

using Clock = std::chrono::steady_clock;

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// White pixels of the ball in the widget's area, as the screen shows it.
int WhitePixels(GtkWidget* window, GtkWidget* area) {
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(area, window, 0, 0, &x, &y);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(window), x, y, gtk_widget_get_allocated_width(area),
                                               gtk_widget_get_allocated_height(area) - 40);
  if (!shot) return 0;
  int white = 0;
  const int w = gdk_pixbuf_get_width(shot), h = gdk_pixbuf_get_height(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
  const guchar* bytes = gdk_pixbuf_get_pixels(shot);
  for (int row = 0; row < h; row += 2)
    for (int column = 0; column < w; column += 2) {
      const guchar* p = bytes + row * stride + column * channels;
      white += p[0] == 255 && p[1] == 255 && p[2] == 255;
    }
  g_object_unref(shot);
  return white;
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
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 453, 400);
  gtk_widget_show(window);
  double toFrame = 0;
  for (auto _ : state) {
    auto player = std::make_unique<StreamPlayer>();
    gtk_container_add(GTK_CONTAINER(window), player->widget());
    gtk_widget_show_all(window);
    PumpUntil([&] { return gtk_widget_get_mapped(player->widget()); }, std::chrono::seconds(5));
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    Clock::time_point framed{};
    player->onFirstPicture = [&] { framed = Clock::now(); };
    const auto start = Clock::now();
    player->Play({streams.Url("/hls/index.m3u8"), {}, {}});
    if (!PumpUntil([&] { return WhitePixels(window, player->widget()) > 20; }, std::chrono::seconds(10))) {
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

}  // namespace

BENCHMARK(BM_FirstHlsPicture)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
