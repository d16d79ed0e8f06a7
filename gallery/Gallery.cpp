// The control's showroom: each page shows one part of the platform or
// the grouped list in a real GTK window, with a log of the messages it
// receives beside it.
//
//   gallery [--page qqlistbox|listbox|scripts] [--log FILE]
//
// When it is ready it reports where the first list of the page shown lies
// on the screen ("ready list-origin X Y": its client area's top left), for
// tests that drive it from outside.
#include <gtk/gtk.h>

#include <cstring>
#include <string>

#include "gallery/ListBoxPage.h"
#include "gallery/LogPanel.h"
#include "gallery/QQListBoxPage.h"
#include "gallery/ScriptsPage.h"
#include "platform/host/GtkHost.h"

namespace {

// One page of the notebook: a platform window shown through the host.
struct Page {
  HWND window = nullptr;
  HWND firstList = nullptr;
  GtkWidget* host = nullptr;
};

struct Gallery {
  LogPanel* log = nullptr;
  Page shown;
};

// Once the page is drawn (laid out and on the screen), say where the list is.
gboolean ReportReady(GtkWidget* widget, cairo_t*, gpointer data) {
  auto* gallery = static_cast<Gallery*>(data);
  const Page& shown = gallery->shown;
  // The host widget has a window of its own: its origin is the page's.
  gint x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(shown.host), &x, &y);
  POINT origin{0, 0};
  ClientToScreen(shown.firstList, &origin);
  RECT page;
  GetWindowRect(shown.window, &page);
  gallery->log->Add("ready list-origin " + std::to_string(x + origin.x - page.left) + " " +
                    std::to_string(y + origin.y - page.top));
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(ReportReady), data);
  return FALSE;
}

// Buttons that switch every list of the grouped-list page between views.
GtkWidget* ViewControls() {
  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  static GtkWidget* enlarge = gtk_check_button_new_with_label("Enlarge the selected row");
  static int view = 0;
  const char* labels[] = {"Large view", "Medium view", "Small view"};
  for (int i = 0; i < 3; ++i) {
    GtkWidget* button = gtk_button_new_with_label(labels[i]);
    g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
      view = GPOINTER_TO_INT(data);
      SetViewOfPage(view, gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(enlarge)));
    }), GINT_TO_POINTER(i));
    gtk_box_pack_start(GTK_BOX(bar), button, FALSE, FALSE, 0);
  }
  g_signal_connect(enlarge, "toggled", G_CALLBACK(+[](GtkToggleButton* b, gpointer) {
    SetViewOfPage(view, gtk_toggle_button_get_active(b));
  }), nullptr);
  gtk_box_pack_start(GTK_BOX(bar), enlarge, FALSE, FALSE, 0);
  return bar;
}

// Buttons for the control's operations, run on every list of the page.
GtkWidget* OperationControls() {
  GtkWidget* bar = gtk_flow_box_new();
  gtk_flow_box_set_selection_mode(GTK_FLOW_BOX(bar), GTK_SELECTION_NONE);
  gtk_flow_box_set_max_children_per_line(GTK_FLOW_BOX(bar), 6);
  for (const std::string& name : PageOperations()) {
    GtkWidget* button = gtk_button_new_with_label(name.c_str());
    g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton* b, gpointer) {
      RunOnPage(gtk_button_get_label(b));
    }), nullptr);
    gtk_container_add(GTK_CONTAINER(bar), button);
  }
  return bar;
}

GtkWidget* PageWidget(Page& page) {
  page.host = CreateHostWidget(page.window);
  gtk_widget_set_valign(page.host, GTK_ALIGN_START);
  gtk_widget_set_halign(page.host, GTK_ALIGN_START);
  return page.host;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  std::string logFile, first = "qqlistbox";
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--log") == 0) logFile = argv[++i];
    else if (std::strcmp(argv[i], "--page") == 0) first = argv[++i];
  }

  StartGtkHost();
  Gallery gallery;
  LogPanel log(logFile);
  gallery.log = &log;
  const LogLine logLine = [&log](const std::string& line) { log.Add(line); };
  Page grouped{CreateQQListBoxPage(logLine)};
  grouped.firstList = FirstListOfPage(grouped.window);
  Page plain{CreateListBoxPage(logLine)};
  plain.firstList = ListBoxOfPage(plain.window);
  Page scripts{CreateScriptsPage(logLine)};
  scripts.firstList = ListOfScriptsPage();

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Gallery");
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* notebook = gtk_notebook_new();
  GtkWidget* groupedPage = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_box_pack_start(GTK_BOX(groupedPage), ViewControls(), FALSE, FALSE, 4);
  gtk_box_pack_start(GTK_BOX(groupedPage), OperationControls(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(groupedPage), PageWidget(grouped), FALSE, FALSE, 0);
  gtk_notebook_append_page(GTK_NOTEBOOK(notebook), groupedPage, gtk_label_new("QQListBox"));
  gtk_notebook_append_page(GTK_NOTEBOOK(notebook), PageWidget(plain), gtk_label_new("ListBox"));
  gtk_notebook_append_page(GTK_NOTEBOOK(notebook), PageWidget(scripts), gtk_label_new("Scripts"));
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_box_pack_start(GTK_BOX(box), notebook, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), log.widget(), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 620);
  gtk_widget_show_all(window);
  // Pages can be shown only once they are realised.
  const int firstPage = first == "listbox" ? 1 : first == "scripts" ? 2 : 0;
  gtk_notebook_set_current_page(GTK_NOTEBOOK(notebook), firstPage);
  gallery.shown = firstPage == 1 ? plain : firstPage == 2 ? scripts : grouped;
  g_signal_connect_after(window, "draw", G_CALLBACK(ReportReady), &gallery);
  gtk_main();
  DestroyWindow(grouped.window);
  DestroyWindow(plain.window);
  DestroyWindow(scripts.window);
  return 0;
}
