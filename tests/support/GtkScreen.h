// Running the GTK loop until something holds, and reading a widget back
// from the X server as the screen shows it: for tests and benchmarks of
// GTK widgets on a display of their own.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

// Runs the GTK loop until `done` holds or the time is up.
inline bool PumpGtkUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline void PumpGtk(std::chrono::milliseconds time) {
  PumpGtkUntil([] { return false; }, time);
}

// The widget's area in `window` as the screen shows it, less `cutBottom`
// rows at its foot, as 0x00RRGGBB row by row; empty when it cannot be read.
inline std::vector<std::uint32_t> WidgetPixels(GtkWidget* window, GtkWidget* widget, int cutBottom = 0) {
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(widget, window, 0, 0, &x, &y);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(window), x, y, gtk_widget_get_allocated_width(widget),
                                               gtk_widget_get_allocated_height(widget) - cutBottom);
  std::vector<std::uint32_t> pixels;
  if (!shot) return pixels;
  const int w = gdk_pixbuf_get_width(shot), h = gdk_pixbuf_get_height(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
  const guchar* bytes = gdk_pixbuf_get_pixels(shot);
  for (int row = 0; row < h; ++row)
    for (int column = 0; column < w; ++column) {
      const guchar* p = bytes + row * stride + column * channels;
      pixels.push_back(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
    }
  g_object_unref(shot);
  return pixels;
}
