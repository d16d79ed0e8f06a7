// The control's showroom: each page shows one part of the platform or
// the grouped list in a real GTK window, with a log of the messages it
// receives beside it.
//
//   gallery [--log FILE]
//
// When it is ready it reports where the list's client area lies on the
// screen ("ready list-origin X Y"), for tests that drive it from outside.
#include <gtk/gtk.h>

#include <cstring>
#include <string>

#include "gallery/ListBoxPage.h"
#include "gallery/LogPanel.h"
#include "platform/host/GtkHost.h"

namespace {

struct Gallery {
  LogPanel* log = nullptr;
  GtkWidget* host = nullptr;
  HWND page = nullptr;
};

// Once the window is on the screen, say where the list is.
gboolean ReportReady(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* gallery = static_cast<Gallery*>(data);
  gint x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(gallery->host), &x, &y);
  GtkAllocation allocation;
  gtk_widget_get_allocation(gallery->host, &allocation);
  POINT origin{0, 0};
  ClientToScreen(ListBoxOfPage(gallery->page), &origin);
  RECT page;
  GetWindowRect(gallery->page, &page);
  gallery->log->Add("ready list-origin " + std::to_string(x + allocation.x + origin.x - page.left) + " " +
                    std::to_string(y + allocation.y + origin.y - page.top));
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(ReportReady), data);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  std::string logFile;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) logFile = argv[++i];

  StartGtkHost();
  Gallery gallery;
  LogPanel log(logFile);
  gallery.log = &log;
  gallery.page = CreateListBoxPage([&log](const std::string& line) { log.Add(line); });

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Gallery");
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gallery.host = CreateHostWidget(gallery.page);
  gtk_widget_set_valign(gallery.host, GTK_ALIGN_START);
  gtk_box_pack_start(GTK_BOX(box), gallery.host, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), log.widget(), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 420);
  g_signal_connect_after(window, "map-event", G_CALLBACK(ReportReady), &gallery);
  gtk_widget_show_all(window);
  gtk_main();
  DestroyWindow(gallery.page);
  return 0;
}
