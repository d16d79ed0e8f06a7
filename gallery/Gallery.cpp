// The control's showroom: each page shows one part of the platform or
// the grouped list in a real GTK window, with a log of the messages it
// receives beside it.
//
//   gallery [--page qqlistbox|listbox|scripts] [--log FILE] [--save-path FILE]
//
// The grouped-list page's buttons act on the list picked above them, and
// log each call they make. Save asks for a file with the desktop's file
// chooser; given --save-path it writes FILE without asking, for tests,
// which cannot answer the chooser.
//
// When it is ready it reports where the first list of the page shown lies
// on the screen ("ready list-origin X Y": its client area's top left), for
// tests that drive it from outside. With the grouped-list page shown, the
// log file (not the panel) says before that where each of its lists lies
// ("at list 2 X Y") and the centre of each of its controls ("at Online X Y").
#include <gtk/gtk.h>

#include <cstring>
#include <string>
#include <vector>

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

// The grouped-list page's GTK controls, which show the picked list's state.
struct Controls {
  GtkWidget* window = nullptr;
  GtkWidget* pick[kPageLists] = {};
  GtkWidget* views[3] = {};
  GtkWidget* enlarge = nullptr;
  // Set while the controls are made to show the picked list, so that
  // showing a state does not set it again.
  bool showing = false;
  std::string savePath;           // empty: ask with the file chooser
  std::vector<GtkWidget*> named;  // reported by their labels when ready
};

Controls controls;

struct Gallery {
  LogPanel* log = nullptr;
  Page shown;
  bool groupedShown = false;
  Page grouped;
};

// A point of a platform window's client area, in the coordinates of the
// desktop: the host widget's own window gives the page's origin.
POINT OnScreen(const Page& page, HWND window) {
  gint x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(page.host), &x, &y);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  RECT rc;
  GetWindowRect(page.window, &rc);
  return {x + origin.x - rc.left, y + origin.y - rc.top};
}

POINT CentreOnScreen(GtkWidget* widget) {
  GtkWidget* window = gtk_widget_get_toplevel(widget);
  gint x = 0, y = 0, windowX = 0, windowY = 0;
  gtk_widget_translate_coordinates(widget, window, 0, 0, &x, &y);
  gdk_window_get_origin(gtk_widget_get_window(window), &windowX, &windowY);
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  return {windowX + x + allocation.width / 2, windowY + y + allocation.height / 2};
}

std::string At(const std::string& what, POINT p) {
  return "at " + what + " " + std::to_string(p.x) + " " + std::to_string(p.y);
}

// Once the page is drawn (laid out and on the screen), say where things are.
gboolean ReportReady(GtkWidget* widget, cairo_t*, gpointer data) {
  auto* gallery = static_cast<Gallery*>(data);
  if (gallery->groupedShown) {
    for (int n = 1; n <= kPageLists; ++n)
      gallery->log->Note(At("list " + std::to_string(n), OnScreen(gallery->grouped, ListOfPage(n))));
    for (GtkWidget* control : controls.named)
      gallery->log->Note(At(gtk_button_get_label(GTK_BUTTON(control)), CentreOnScreen(control)));
  }
  const POINT origin = OnScreen(gallery->shown, gallery->shown.firstList);
  gallery->log->Add("ready list-origin " + std::to_string(origin.x) + " " + std::to_string(origin.y));
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(ReportReady), data);
  return FALSE;
}

// Makes the view buttons and the enlarge box show the picked list's view.
// The large view keeps the enlarge setting but ignores it: the box shows
// it, greyed.
void ShowPickedView() {
  const PageView view = ViewOfPickedList();
  controls.showing = true;
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(controls.views[view.mode]), TRUE);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(controls.enlarge), view.enlarge);
  gtk_widget_set_sensitive(controls.enlarge, view.mode != kLargeView);
  controls.showing = false;
}

GtkWidget* Named(GtkWidget* control) {
  controls.named.push_back(control);
  return control;
}

// Radio buttons naming the lists as the page does; the buttons below act
// on the one picked, and a click in a list picks it here too.
GtkWidget* ListPicker() {
  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_pack_start(GTK_BOX(bar), gtk_label_new("Act on:"), FALSE, FALSE, 4);
  GSList* group = nullptr;
  for (int n = 1; n <= kPageLists; ++n) {
    GtkWidget* radio = Named(gtk_radio_button_new_with_label(group, ("List " + std::to_string(n)).c_str()));
    group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(radio));
    controls.pick[n - 1] = radio;
    g_signal_connect(radio, "toggled", G_CALLBACK(+[](GtkToggleButton* b, gpointer data) {
      if (!gtk_toggle_button_get_active(b)) return;
      PickList(GPOINTER_TO_INT(data));
      ShowPickedView();
    }), GINT_TO_POINTER(n));
    gtk_box_pack_start(GTK_BOX(bar), radio, FALSE, FALSE, 0);
  }
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(controls.pick[PickedList() - 1]), TRUE);
  OnClickPick([](int n) { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(controls.pick[n - 1]), TRUE); });
  return bar;
}

// The picked list's view, and whether its selected row is enlarged.
GtkWidget* ViewControls() {
  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  const char* labels[] = {"Large view", "Medium view", "Small view"};
  GSList* group = nullptr;
  controls.enlarge = Named(gtk_check_button_new_with_label("Enlarge the selected row"));
  gtk_widget_set_tooltip_text(controls.enlarge, "The large view keeps this setting but ignores it.");
  for (int mode = 0; mode < 3; ++mode) {
    GtkWidget* radio = Named(gtk_radio_button_new_with_label(group, labels[mode]));
    group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(radio));
    controls.views[mode] = radio;
    g_signal_connect(radio, "toggled", G_CALLBACK(+[](GtkToggleButton* b, gpointer data) {
      if (controls.showing || !gtk_toggle_button_get_active(b)) return;
      SetViewOfPickedList({GPOINTER_TO_INT(data), ViewOfPickedList().enlarge});
      ShowPickedView();
    }), GINT_TO_POINTER(mode));
    gtk_box_pack_start(GTK_BOX(bar), radio, FALSE, FALSE, 0);
  }
  g_signal_connect(controls.enlarge, "toggled", G_CALLBACK(+[](GtkToggleButton* b, gpointer) {
    if (controls.showing) return;
    SetViewOfPickedList({ViewOfPickedList().mode, gtk_toggle_button_get_active(b) != 0});
  }), nullptr);
  gtk_box_pack_start(GTK_BOX(bar), controls.enlarge, FALSE, FALSE, 8);
  ShowPickedView();
  return bar;
}

// Save: the file chooser's answer, or the path given on the command line.
void Save(LogPanel* log) {
  if (!controls.savePath.empty()) {
    SavePickedList(controls.savePath);
    return;
  }
  const std::string number = std::to_string(PickedList());
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(("Save List " + number).c_str(), GTK_WINDOW(controls.window),
                                  GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  // Modal, so the list picked is still the one saved when it answers.
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), ("qqlistbox-list-" + number + ".xml").c_str());
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
    if (response == GTK_RESPONSE_ACCEPT) {
      gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
      if (path) SavePickedList(path);
      g_free(path);
    } else {
      static_cast<LogPanel*>(data)->Add("list " + std::to_string(PickedList()) + " save cancelled");
    }
    g_object_unref(dialog);
  }), log);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// Buttons for the control's operations, run on the picked list.
GtkWidget* OperationControls(LogPanel* log) {
  GtkWidget* bar = gtk_flow_box_new();
  gtk_flow_box_set_selection_mode(GTK_FLOW_BOX(bar), GTK_SELECTION_NONE);
  gtk_flow_box_set_max_children_per_line(GTK_FLOW_BOX(bar), 6);
  for (const std::string& name : PageOperations()) {
    GtkWidget* button = Named(gtk_button_new_with_label(name.c_str()));
    g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton* b, gpointer) {
      RunOnPickedList(gtk_button_get_label(b));
    }), nullptr);
    gtk_container_add(GTK_CONTAINER(bar), button);
  }
  GtkWidget* save = Named(gtk_button_new_with_label("Save…"));
  g_signal_connect(save, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
    Save(static_cast<LogPanel*>(data));
  }), log);
  gtk_container_add(GTK_CONTAINER(bar), save);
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
    else if (std::strcmp(argv[i], "--save-path") == 0) controls.savePath = argv[++i];
  }

  StartGtkHost();
  Gallery gallery;
  LogPanel log(logFile);
  gallery.log = &log;
  const LogLine logLine = [&log](const std::string& line) { log.Add(line); };
  Page grouped{CreateQQListBoxPage(logLine)};
  grouped.firstList = ListOfPage(1);
  Page plain{CreateListBoxPage(logLine)};
  plain.firstList = ListBoxOfPage(plain.window);
  Page scripts{CreateScriptsPage(logLine)};
  scripts.firstList = ListOfScriptsPage();

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  controls.window = window;
  gtk_window_set_title(GTK_WINDOW(window), "Gallery");
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* notebook = gtk_notebook_new();
  GtkWidget* groupedPage = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  // The view controls first: picking a list shows its view on them.
  GtkWidget* views = ViewControls();
  gtk_box_pack_start(GTK_BOX(groupedPage), ListPicker(), FALSE, FALSE, 4);
  gtk_box_pack_start(GTK_BOX(groupedPage), views, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(groupedPage), OperationControls(&log), FALSE, FALSE, 0);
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
  gallery.groupedShown = firstPage == 0;
  gallery.grouped = grouped;
  g_signal_connect_after(window, "draw", G_CALLBACK(ReportReady), &gallery);
  gtk_main();
  DestroyWindow(grouped.window);
  DestroyWindow(plain.window);
  DestroyWindow(scripts.window);
  return 0;
}
