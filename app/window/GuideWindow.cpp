/*
 * Builds two GTK windows over a Viewer: one program-guide window that wraps the viewer's guide
 * grid under a bar of jump buttons and a channel filter, and a modal settings dialog. The
 * file-level record `shown` holds the viewer, the window and the grid's host widget while the
 * guide window exists. Every callback reaches the grid through that record rather than through its
 * own user data. The window's destroy handler closes the grid in the viewer and clears the record,
 * so the next open builds everything afresh. The settings dialog copies the viewer's current
 * values into its widgets and writes them back only on accept.
 */
#include "app/window/GuideWindow.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/host/GtkHost.h"

namespace {

// The rectangle the grid is opened with, which is also the window's default size; the window's
// height adds 40 for the button bar.
constexpr int kGridWidth = 960, kGridHeight = 560;

// A null `window` means no guide window is open. All three fields are set in OpenGuideWindow and
// reset together in Closed.
struct GuideWindow {
  Viewer* viewer = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* host = nullptr;
};
GuideWindow shown;

// Returns null when no guide window is open, so a late button click does nothing.
GuideGrid* Grid() { return shown.viewer ? shown.viewer->guideGrid() : nullptr; }

// After a button, the keys go back to the grid.
void FocusGrid() {
  if (shown.host) gtk_widget_grab_focus(shown.host);
}

// The action's function pointer travels as the signal's user data and is cast back in the handler,
// so only captureless lambdas can be passed. The grid is looked up at click time, not bound when
// the button is made.
GtkWidget* Button(GtkWidget* bar, const char* label, void (*act)(GuideGrid&)) {
  GtkWidget* button = gtk_button_new_with_label(label);
  g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer f) {
    if (GuideGrid* grid = Grid()) reinterpret_cast<void (*)(GuideGrid&)>(f)(*grid);
    FocusGrid();
  }), reinterpret_cast<gpointer>(act));
  gtk_box_pack_start(GTK_BOX(bar), button, FALSE, FALSE, 0);
  return button;
}

// Maps the combo's row to a filter. Row 0 keeps the default filter (all channels), row 1 is
// favourites, and row 2 and up is category index minus 2. For example, row 4 picks category 2, the
// third name from GuideCategories. An index of -1, meaning no row is active, returns early.
void ShowChannelsChosen(GtkComboBox* box, gpointer) {
  const int index = gtk_combo_box_get_active(box);
  if (!shown.viewer || index < 0) return;
  GuideFilter filter;
  if (index == 1) filter.kind = GuideFilter::Kind::kFavourites;
  if (index >= 2) filter = {GuideFilter::Kind::kCategory, static_cast<std::size_t>(index - 2)};
  shown.viewer->FilterGuideGrid(filter);
  FocusGrid();
}

// Returning TRUE keeps Esc from reaching the grid. Any other key returns FALSE and goes on to the
// focused widget.
gboolean CloseOnEscape(GtkWidget* window, GdkEventKey* e, gpointer) {
  if (e->keyval != GDK_KEY_Escape) return FALSE;
  gtk_widget_destroy(window);
  return TRUE;
}

// 全部频道, 收藏, then each category.
GtkWidget* ChannelsShown(Viewer& viewer) {
  GtkWidget* choice = gtk_combo_box_text_new();
  gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(choice), "全部频道");
  gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(choice), "收藏");
  for (const std::string& name : viewer.GuideCategories())
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(choice), name.c_str());
  gtk_combo_box_set_active(GTK_COMBO_BOX(choice), 0);
  g_signal_connect(choice, "changed", G_CALLBACK(ShowChannelsChosen), nullptr);
  return choice;
}

// Runs on every destroy, whether it comes from Esc, the window's close button, CloseGuideWindow or
// the owner going away.
void Closed(GtkWidget*, gpointer) {
  if (shown.viewer) shown.viewer->CloseGuideGrid();
  shown = {};
}

}  // namespace

void OpenGuideWindow(Viewer& viewer, GtkWindow* owner) {
  // A second call only raises the open window; its `viewer` and `owner` arguments are ignored.
  if (shown.window) {
    gtk_window_present(GTK_WINDOW(shown.window));
    return;
  }
  shown.viewer = &viewer;
  shown.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(shown.window), "节目指南");
  gtk_window_set_transient_for(GTK_WINDOW(shown.window), owner);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(shown.window), TRUE);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_container_set_border_width(GTK_CONTAINER(bar), 4);
  Button(bar, "现在", [](GuideGrid& grid) { grid.JumpToNow(); });
  Button(bar, "前一天", [](GuideGrid& grid) { grid.JumpByDays(-1); });
  Button(bar, "后一天", [](GuideGrid& grid) { grid.JumpByDays(1); });
  Button(bar, "20:00", [](GuideGrid& grid) { grid.JumpToEvening(); });
  gtk_box_pack_end(GTK_BOX(bar), ChannelsShown(viewer), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), bar, FALSE, FALSE, 0);
  // The grid must exist before the host widget, which wraps the grid's own window.
  GuideGrid& grid = viewer.OpenGuideGrid(nullptr, {0, 0, kGridWidth, kGridHeight});
  shown.host = CreateHostWidget(grid.window());
  // A minimum below the default size, so the user can shrink the window.
  gtk_widget_set_size_request(shown.host, 480, 300);
  gtk_widget_set_hexpand(shown.host, TRUE);
  gtk_widget_set_vexpand(shown.host, TRUE);
  gtk_box_pack_start(GTK_BOX(column), shown.host, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(shown.window), column);
  gtk_window_set_default_size(GTK_WINDOW(shown.window), kGridWidth, kGridHeight + 40);
  g_signal_connect(shown.window, "destroy", G_CALLBACK(Closed), nullptr);
  // Esc closes it, as a dialog.
  g_signal_connect(shown.window, "key-press-event", G_CALLBACK(CloseOnEscape), nullptr);
  gtk_widget_show_all(shown.window);
  // Focus is given after showing, so keys reach the grid at once.
  FocusGrid();
}

void CloseGuideWindow() {
  // Destroying the window triggers Closed, which resets `shown`.
  if (shown.window) gtk_widget_destroy(shown.window);
}

// ---- the guide settings ----

namespace {

// Hours, in half hours, within a day either way.
GtkWidget* OffsetBox(int minutes) {
  // Shows minutes as hours. For example, 90 minutes appears as 1.5.
  GtkWidget* box = gtk_spin_button_new_with_range(-24, 24, 0.5);
  gtk_spin_button_set_digits(GTK_SPIN_BUTTON(box), 1);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(box), minutes / 60.0);
  return box;
}

// Rounds hours times 60 to the nearest minute. For example, -2.5 becomes -150.
int MinutesOf(GtkWidget* box) { return static_cast<int>(std::lround(gtk_spin_button_get_value(GTK_SPIN_BUTTON(box)) * 60)); }

}  // namespace

void ShowGuideSettings(Viewer& viewer, GtkWindow* owner) {
  GtkWidget* dialog = gtk_dialog_new_with_buttons("节目单设置", owner, GTK_DIALOG_MODAL, "取消", GTK_RESPONSE_CANCEL,
                                                  "确定", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(area), 8);
  GtkWidget* table = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(table), 6);
  gtk_grid_set_column_spacing(GTK_GRID(table), 12);
  const auto label = [](const std::string& text) {
    GtkWidget* l = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(l), 0);
    return l;
  };
  gtk_grid_attach(GTK_GRID(table), label("节目时间整体推后（小时，可为负）："), 0, 0, 1, 1);
  GtkWidget* every = OffsetBox(viewer.GuideOffsetMinutes());
  gtk_grid_attach(GTK_GRID(table), every, 1, 0, 1, 1);
  // Keeps each box pair with its index in ChannelSources. Non-playlist sources get no rows, so the
  // row numbers do not match source indexes.
  struct SourceBoxes {
    std::size_t source;
    GtkWidget* offset;
    GtkWidget* refresh;
  };
  std::vector<SourceBoxes> sourceBoxes;
  // Row 0 holds the offset for every channel; each playlist source then takes two rows.
  int row = 1;
  for (std::size_t source = 0; source < viewer.ChannelSources().size(); ++source) {
    const Source& s = viewer.ChannelSources()[source];
    if (s.kind != Source::Kind::kPlaylist) continue;
    gtk_grid_attach(GTK_GRID(table), label("“" + s.name + "”再推后："), 0, row, 1, 1);
    GtkWidget* offset = OffsetBox(viewer.SourceGuideOffsetMinutes(source));
    gtk_grid_attach(GTK_GRID(table), offset, 1, row++, 1, 1);
    gtk_grid_attach(GTK_GRID(table), label("“" + s.name + "”的节目单每隔几小时更新："), 0, row, 1, 1);
    GtkWidget* refresh = gtk_spin_button_new_with_range(1, kLongestGuideRefreshHours, 1);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(refresh), viewer.SourceGuideRefreshHours(source));
    gtk_grid_attach(GTK_GRID(table), refresh, 1, row++, 1, 1);
    sourceBoxes.push_back({source, offset, refresh});
  }
  GtkWidget* switchAt = gtk_check_button_new_with_label("提醒的节目开始时切换到该频道");
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(switchAt), viewer.SwitchAtReminder());
  gtk_grid_attach(GTK_GRID(table), switchAt, 0, row++, 2, 1);
  GtkWidget* descriptions = gtk_check_button_new_with_label("搜索节目时也查找节目简介");
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(descriptions), viewer.SearchDescriptions());
  gtk_grid_attach(GTK_GRID(table), descriptions, 0, row, 2, 1);
  gtk_box_pack_start(GTK_BOX(area), table, FALSE, FALSE, 4);
  gtk_widget_show_all(dialog);
  // Blocks until a response arrives. Cancel or closing the dialog leaves every setting in the
  // viewer unchanged.
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    viewer.SetGuideOffset(MinutesOf(every));
    for (const SourceBoxes& boxes : sourceBoxes) {
      viewer.SetSourceGuideOffset(boxes.source, MinutesOf(boxes.offset));
      viewer.SetSourceGuideRefresh(
          boxes.source, static_cast<int>(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(boxes.refresh))));
    }
    viewer.SetSwitchAtReminder(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(switchAt)));
    viewer.SetSearchDescriptions(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(descriptions)));
  }
  gtk_widget_destroy(dialog);
}
