#include "app/window/MainWindow.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "app/media/StreamPlayer.h"
#include "app/model/Settings.h"
#include "app/viewer/Commands.h"
#include "app/viewer/Viewer.h"
#include "app/window/GuideWindow.h"
#include "platform/host/GtkHost.h"
#include "platform/text/Gbk.h"

namespace {

// The client area of a new window, the picture on the left and the list's
// column on the right as wide as the settings say; and the picture at its
// smallest, so that the window fits in a corner of a screen.
constexpr int kClientHeight = 400;
constexpr int kDefaultPictureWidth = 580;
constexpr int kSmallestPictureWidth = 240;
constexpr int kSmallestPictureHeight = 180;
constexpr int kSmallestListHeight = 120;
constexpr int kLabelHeight = 16;
constexpr int kSearchHeight = 26;
constexpr int kStatusHeight = 20;
constexpr double kVolumeStep = 0.05;
constexpr double kSeekStepSeconds = 30;

// The viewer the window shows, while it shows it.
Viewer* viewer = nullptr;
GtkWidget* mainWindow = nullptr;
WebKitWebView* browser = nullptr;
StreamPlayer* player = nullptr;
// Shows the browser or the player, whichever the channel played needs.
GtkWidget* pictureArea = nullptr;
guint volumeKeeper = 0, widthKeeper = 0;
GtkWidget* menuBar = nullptr;
GtkWidget* listColumn = nullptr;
GtkWidget* listHint = nullptr;
GtkWidget* searchBox = nullptr;
GtkWidget* listHost = nullptr;
HWND listBox = nullptr;
GtkWidget* statusLine = nullptr;
bool fullScreen = false;
// How long pages may take: the directory's listing and the notice.
HttpOptions pageOptions;

// Texts of the program are GBK with Windows line breaks; GTK's are UTF-8.
std::string ForGtk(const std::string& gbk) {
  std::string text = GbkToUtf8(gbk);
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
  return text;
}

GtkWidget* MessageDialog(const std::string& title, const std::string& text, UINT flags, GtkDialogFlags modality) {
  GtkWidget* dialog = gtk_message_dialog_new(mainWindow ? GTK_WINDOW(mainWindow) : nullptr, modality,
                                             GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", ForGtk(text).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), ForGtk(title).c_str());
  // Buttons carry the program's own labels whatever the locale; GTK draws
  // no icon for a message type, so the icon is set where the flags ask.
  if (flags & MB_YESNO) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), "是", IDYES);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "否", IDNO);
  } else {
    gtk_dialog_add_button(GTK_DIALOG(dialog), "确定", IDOK);
  }
  const char* icon = (flags & MB_ICONINFORMATION) == MB_ICONINFORMATION ? "dialog-information"
                     : (flags & MB_ICONHAND) ? "dialog-error"
                                              : nullptr;
  if (icon) {
    GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), image);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_widget_show(image);
  }
  return dialog;
}

int MessageBoxGtk(const std::string& title, const std::string& text, UINT flags) {
  GtkWidget* dialog = MessageDialog(title, text, flags, GTK_DIALOG_MODAL);
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return response == IDYES || response == IDNO ? response : IDOK;
}

// A message the window goes on working under.
void NotifyGtk(const std::string& title, const std::string& text, UINT flags) {
  GtkWidget* dialog = MessageDialog(title, text, flags, GTK_DIALOG_DESTROY_WITH_PARENT);
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

void ShowStatus(const std::string& status) {
  if (statusLine) gtk_label_set_text(GTK_LABEL(statusLine), status.c_str());
}

void ShowListHint(const std::string& hint) {
  if (!listHint) return;
  gtk_label_set_text(GTK_LABEL(listHint), hint.c_str());
  gtk_widget_set_visible(listHint, !hint.empty());
}

// The download's window: its name, a bar and a cancel button; it goes
// away when the download ends, whatever the end.
struct ProgressWindow {
  GtkWidget* window = nullptr;
  GtkWidget* bar = nullptr;
};
ProgressWindow progressWindow;

void ShowDownloadProgress(const std::string& name, std::uint64_t received, std::uint64_t total, bool finished) {
  ProgressWindow& p = progressWindow;
  if (finished) {
    if (p.window) gtk_widget_destroy(p.window);
    p = {};
    return;
  }
  if (!p.window) {
    p.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(p.window), "正在下载新版本");
    gtk_window_set_transient_for(GTK_WINDOW(p.window), GTK_WINDOW(mainWindow));
    gtk_window_set_default_size(GTK_WINDOW(p.window), 320, -1);
    gtk_window_set_deletable(GTK_WINDOW(p.window), FALSE);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_container_set_border_width(GTK_CONTAINER(column), 12);
    gtk_box_pack_start(GTK_BOX(column), gtk_label_new(ForGtk(name).c_str()), FALSE, FALSE, 0);
    p.bar = gtk_progress_bar_new();
    gtk_progress_bar_set_show_text(GTK_PROGRESS_BAR(p.bar), TRUE);
    gtk_box_pack_start(GTK_BOX(column), p.bar, FALSE, FALSE, 0);
    GtkWidget* cancel = gtk_button_new_with_label("取消");
    g_signal_connect(cancel, "clicked", G_CALLBACK(+[] { viewer->updater().CancelDownload(); }), nullptr);
    gtk_widget_set_halign(cancel, GTK_ALIGN_END);
    gtk_box_pack_start(GTK_BOX(column), cancel, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(p.window), column);
    gtk_widget_show_all(p.window);
  }
  const double mib = static_cast<double>(received) / (1 << 20);
  char text[64];
  if (total > 0) {
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(p.bar), static_cast<double>(received) / static_cast<double>(total));
    std::snprintf(text, sizeof text, "%.1f / %.1f MB", mib, static_cast<double>(total) / (1 << 20));
  } else {
    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(p.bar));
    std::snprintf(text, sizeof text, "%.1f MB", mib);
  }
  gtk_progress_bar_set_text(GTK_PROGRESS_BAR(p.bar), text);
}

// The list's events arrive through its own message loop, after GTK's
// event is gone, and a menu opened while the button is still down closes
// as it comes up: the menu waits for the buttons, then opens on a press
// made where the pointer is, as GTK wants one to open on.
gboolean OpenMenuOnceButtonsAreUp(gpointer menu) {
  if (!mainWindow) return G_SOURCE_REMOVE;
  GdkWindow* window = gtk_widget_get_window(mainWindow);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
  GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
  GdkModifierType buttons{};
  gdk_window_get_device_position_double(window, pointer, &press->button.x, &press->button.y, &buttons);
  if (buttons & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) {
    gdk_event_free(press);
    return G_SOURCE_CONTINUE;
  }
  press->button.window = GDK_WINDOW(g_object_ref(window));
  press->button.send_event = TRUE;
  press->button.time = GDK_CURRENT_TIME;
  press->button.button = GDK_BUTTON_SECONDARY;
  gdk_event_set_device(press, pointer);
  gtk_menu_popup_at_pointer(GTK_MENU(menu), press);
  gdk_event_free(press);
  return G_SOURCE_REMOVE;
}

// The menu is made for one showing and goes once it closes; a command
// runs after that.
void PopupMenu(std::vector<MenuEntry> entries) {
  GtkWidget* menu = gtk_menu_new();
  for (MenuEntry& entry : entries) {
    GtkWidget* item = gtk_menu_item_new_with_label(entry.label.c_str());
    gtk_widget_set_sensitive(item, entry.enabled);
    using Command = std::function<void()>;
    g_signal_connect_data(item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer command) {
      viewer->desktop().runOnWindowThread(*static_cast<Command*>(command));
    }), new Command(std::move(entry.command)), +[](gpointer command, GClosure*) {
      delete static_cast<Command*>(command);
    }, GConnectFlags(0));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_menu_attach_to_widget(GTK_MENU(menu), mainWindow, nullptr);
  g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkWidget* shown, gpointer) {
    g_idle_add([](gpointer m) {
      gtk_widget_destroy(GTK_WIDGET(m));
      return G_SOURCE_REMOVE;
    }, shown);
  }), nullptr);
  gtk_widget_show_all(menu);
  g_timeout_add(20, OpenMenuOnceButtonsAreUp, menu);
}

}  // namespace

// ---- picking one of many ----

gboolean ChoiceVisible(GtkTreeModel* model, GtkTreeIter* iter, gpointer search) {
  const char* wanted = gtk_entry_get_text(GTK_ENTRY(search));
  if (!wanted || !*wanted) return TRUE;
  gchar* text = nullptr;
  gtk_tree_model_get(model, iter, 0, &text, -1);
  gchar* foldedText = g_utf8_casefold(text ? text : "", -1);
  gchar* foldedWanted = g_utf8_casefold(wanted, -1);
  const gboolean visible = std::strstr(foldedText, foldedWanted) != nullptr;
  g_free(foldedWanted);
  g_free(foldedText);
  g_free(text);
  return visible;
}

// A list to pick one from, narrowed as the search box is typed in; Enter
// or a double click picks.
void ChooseOneGtk(const std::string& title, std::vector<std::string> choices,
                  std::function<void(std::optional<std::size_t>)> chosen) {
  GtkWidget* dialog = gtk_dialog_new_with_buttons(title.c_str(), GTK_WINDOW(mainWindow), GTK_DIALOG_MODAL, "取消",
                                                  GTK_RESPONSE_CANCEL, "选择", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_default_size(GTK_WINDOW(dialog), 440, 480);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  GtkListStore* store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_UINT64);
  for (std::size_t i = 0; i < choices.size(); ++i)
    gtk_list_store_insert_with_values(store, nullptr, -1, 0, choices[i].c_str(), 1, static_cast<guint64>(i), -1);
  GtkWidget* search = gtk_search_entry_new();
  gtk_entry_set_activates_default(GTK_ENTRY(search), TRUE);
  GtkTreeModel* filter = gtk_tree_model_filter_new(GTK_TREE_MODEL(store), nullptr);
  gtk_tree_model_filter_set_visible_func(GTK_TREE_MODEL_FILTER(filter), ChoiceVisible, search, nullptr);
  GtkWidget* view = gtk_tree_view_new_with_model(filter);
  // Enter picks the first that is left.
  g_signal_connect(search, "search-changed", G_CALLBACK(+[](GtkSearchEntry*, gpointer view) {
    GtkTreeModel* shown = gtk_tree_view_get_model(GTK_TREE_VIEW(view));
    gtk_tree_model_filter_refilter(GTK_TREE_MODEL_FILTER(shown));
    GtkTreeIter first;
    if (gtk_tree_model_get_iter_first(shown, &first))
      gtk_tree_selection_select_iter(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), &first);
  }), view);
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
  gtk_tree_view_append_column(GTK_TREE_VIEW(view), gtk_tree_view_column_new_with_attributes(
                                                       "", gtk_cell_renderer_text_new(), "text", 0, nullptr));
  g_signal_connect_swapped(view, "row-activated", G_CALLBACK(+[](GtkDialog* d) {
    gtk_dialog_response(d, GTK_RESPONSE_ACCEPT);
  }), dialog);
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(scrolled), view);
  gtk_widget_set_vexpand(scrolled, TRUE);
  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(area), 8);
  gtk_box_pack_start(GTK_BOX(area), search, FALSE, FALSE, 4);
  gtk_box_pack_start(GTK_BOX(area), scrolled, TRUE, TRUE, 4);
  gtk_widget_show_all(dialog);
  std::optional<std::size_t> picked;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    if (gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), &model, &iter)) {
      guint64 index = 0;
      gtk_tree_model_get(model, &iter, 1, &index, -1);
      picked = static_cast<std::size_t>(index);
    }
  }
  gtk_widget_destroy(dialog);
  g_object_unref(filter);
  g_object_unref(store);
  chosen(picked);
}

DesktopServices GtkDesktop() {
  DesktopServices desktop;
  desktop.messageBox = MessageBoxGtk;
  desktop.openUrl = [](const std::string& url) {
    // Fails at once when no browser is set up; it never hangs.
    g_app_info_launch_default_for_uri(GbkToUtf8(url).c_str(), nullptr, nullptr);
  };
  desktop.showInBrowser = [](const std::string& url) {
    if (!browser) return;
    player->Stop();
    gtk_stack_set_visible_child(GTK_STACK(pictureArea), GTK_WIDGET(browser));
    webkit_web_view_load_uri(browser, GbkToUtf8(url).c_str());
  };
  desktop.playStream = [](const StreamToPlay& stream) {
    if (!player) return;
    gtk_stack_set_visible_child(GTK_STACK(pictureArea), player->widget());
    player->Play(stream);
  };
  desktop.notify = NotifyGtk;
  desktop.popupMenu = PopupMenu;
  desktop.showListHint = ShowListHint;
  desktop.showListTooltip = [](const std::string& tooltip) {
    if (listHost) gtk_widget_set_tooltip_text(listHost, tooltip.empty() ? nullptr : tooltip.c_str());
  };
  desktop.showStatus = ShowStatus;
  desktop.setTitle = [](const std::string& title) {
    if (mainWindow) gtk_window_set_title(GTK_WINDOW(mainWindow), title.c_str());
  };
  desktop.copyText = [](const std::string& text) {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(), -1);
  };
  desktop.downloadProgress = ShowDownloadProgress;
  desktop.chooseOne = ChooseOneGtk;
  desktop.runOnWindowThread = RunOnGtkThread;
  return desktop;
}

namespace {

GtkWidget* AddItem(GtkWidget* menu, const char* label, void (*command)()) {
  GtkWidget* item = gtk_menu_item_new_with_mnemonic(label);
  g_signal_connect_swapped(item, "activate", G_CALLBACK(+[](gpointer f) { reinterpret_cast<void (*)()>(f)(); }),
                           reinterpret_cast<gpointer>(command));
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  return item;
}

// An option the menu turns on and off, shown as it is now.
void AddOption(GtkWidget* menu, const char* label, bool on, void (*set)(bool)) {
  GtkWidget* item = gtk_check_menu_item_new_with_label(label);
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), on);
  g_signal_connect(item, "toggled", G_CALLBACK(+[](GtkCheckMenuItem* option, gpointer f) {
    reinterpret_cast<void (*)(bool)>(f)(gtk_check_menu_item_get_active(option));
  }), reinterpret_cast<gpointer>(set));
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
}

// ---- the source commands ----

void OpenPlaylistFile() {
  GtkWidget* chooser = gtk_file_chooser_dialog_new("打开播放列表文件", GTK_WINDOW(mainWindow), GTK_FILE_CHOOSER_ACTION_OPEN,
                                                   "取消", GTK_RESPONSE_CANCEL, "打开", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileFilter* playlists = gtk_file_filter_new();
  gtk_file_filter_set_name(playlists, "播放列表 (*.m3u, *.m3u8)");
  gtk_file_filter_add_pattern(playlists, "*.m3u");
  gtk_file_filter_add_pattern(playlists, "*.m3u8");
  gtk_file_filter_add_pattern(playlists, "*.M3U");
  gtk_file_filter_add_pattern(playlists, "*.M3U8");
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), playlists);
  if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
      viewer->AddChannelSource(PlaylistSource(file));
      g_free(file);
    }
  }
  gtk_widget_destroy(chooser);
}

void AddPlaylistAddress() {
  GtkWidget* dialog = gtk_dialog_new_with_buttons("添加播放列表地址", GTK_WINDOW(mainWindow), GTK_DIALOG_MODAL, "取消",
                                                  GTK_RESPONSE_CANCEL, "添加", GTK_RESPONSE_ACCEPT, nullptr);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry), "http://…/playlist.m3u");
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 48);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(area), 8);
  gtk_box_pack_start(GTK_BOX(area), gtk_label_new("播放列表的网址（http 或 https）："), FALSE, FALSE, 4);
  gtk_box_pack_start(GTK_BOX(area), entry, FALSE, FALSE, 4);
  // A guide of the user's own, in place of those the playlist names.
  GtkWidget* guideEntry = gtk_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(guideEntry), "http://…/guide.xml.gz");
  gtk_entry_set_activates_default(GTK_ENTRY(guideEntry), TRUE);
  gtk_box_pack_start(GTK_BOX(area), gtk_label_new("节目单（XMLTV）的网址或文件，可不填："), FALSE, FALSE, 4);
  gtk_box_pack_start(GTK_BOX(area), guideEntry, FALSE, FALSE, 4);
  gtk_widget_show_all(dialog);
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    const std::string address = gtk_entry_get_text(GTK_ENTRY(entry));
    if (IsWebAddress(address)) {
      Source source = PlaylistSource(address);
      source.guide = gtk_entry_get_text(GTK_ENTRY(guideEntry));
      viewer->AddChannelSource(source);
    } else if (!address.empty()) {
      viewer->desktop().messageBox("添加播放列表地址"_gbk, Utf8ToGbk("地址不是网址：" + address), MB_OK);
    }
  }
  gtk_widget_destroy(dialog);
}

// The remove submenu lists the sources as they are when it opens.
void FillRemoveMenu(GtkMenuItem* item, gpointer) {
  GtkWidget* menu = gtk_menu_new();
  const std::vector<Source>& sources = viewer->ChannelSources();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const std::string label = sources[i].name + (sources[i].address.empty() ? "" : "  (" + sources[i].address + ")");
    GtkWidget* entry = gtk_menu_item_new_with_label(label.c_str());
    g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer index) {
      viewer->RemoveChannelSource(GPOINTER_TO_SIZE(index));
    }), GSIZE_TO_POINTER(i));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
  }
  if (sources.empty()) gtk_widget_set_sensitive(GTK_WIDGET(item), FALSE);
  gtk_widget_show_all(menu);
  gtk_menu_item_set_submenu(item, menu);
}

// 列表视图: the large and medium views show what is on under each name.
GtkWidget* ViewMenu() {
  GtkWidget* views = gtk_menu_new();
  GSList* group = nullptr;
  const struct {
    const char* label;
    std::int32_t view;
  } choices[] = {{"大图标（显示节目）", kLargeView}, {"中图标（选中时显示节目）", kMediumView}, {"小图标", kSmallView}};
  for (const auto& choice : choices) {
    GtkWidget* item = gtk_radio_menu_item_new_with_label(group, choice.label);
    group = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(item));
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), viewer->ChannelListView() == choice.view);
    g_signal_connect(item, "toggled", G_CALLBACK(+[](GtkCheckMenuItem* item, gpointer view) {
      if (gtk_check_menu_item_get_active(item)) viewer->SetChannelListView(GPOINTER_TO_INT(view));
    }), GINT_TO_POINTER(choice.view));
    gtk_menu_shell_append(GTK_MENU_SHELL(views), item);
  }
  GtkWidget* item = gtk_menu_item_new_with_label("列表视图");
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), views);
  return item;
}

GtkWidget* MenuBar(GtkAccelGroup* keys) {
  GtkWidget* bar = gtk_menu_bar_new();
  GtkWidget* links = gtk_menu_new();
  AddItem(links, "Vardo.主页", +[] { OpenHomeSite(viewer->desktop()); });
  gtk_menu_shell_append(GTK_MENU_SHELL(links), gtk_separator_menu_item_new());
  AddItem(links, "Vardo.论坛", +[] { OpenForumSite(viewer->desktop()); });
  gtk_menu_shell_append(GTK_MENU_SHELL(links), gtk_separator_menu_item_new());
  AddItem(links, "Vardo.下载", +[] { OpenDownloadSite(viewer->desktop()); });
  GtkWidget* options = gtk_menu_new();
  AddItem(options, "检查更新", +[] { viewer->updater().StartUpdateCheck(pageOptions); });
  AddItem(options, "关于", +[] { ShowAbout(viewer->desktop()); });
  gtk_menu_shell_append(GTK_MENU_SHELL(options), gtk_separator_menu_item_new());
  GtkWidget* refresh = AddItem(options, "刷新频道列表", +[] { viewer->RefreshChannels(); });
  gtk_widget_add_accelerator(refresh, "activate", keys, GDK_KEY_F5, GdkModifierType(0), GTK_ACCEL_VISIBLE);
  AddOption(options, "启动时播放上次的频道", viewer->PlayLastChannelAtStart(),
            +[](bool on) { viewer->SetPlayLastChannelAtStart(on); });
  AddOption(options, "隐藏无法播放的频道", viewer->HideDeadChannels(), +[](bool on) { viewer->SetHideDeadChannels(on); });
  gtk_menu_shell_append(GTK_MENU_SHELL(options), ViewMenu());
  // "&" marks a mnemonic on Windows, "_" in GTK.
  GtkWidget* linksItem = gtk_menu_item_new_with_mnemonic("链接(_M)");
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(linksItem), links);
  GtkWidget* optionsItem = gtk_menu_item_new_with_mnemonic("选项(_H)");
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(optionsItem), options);
  GtkWidget* sources = gtk_menu_new();
  AddItem(sources, "打开播放列表文件…", OpenPlaylistFile);
  AddItem(sources, "添加播放列表地址…", AddPlaylistAddress);
  gtk_menu_shell_append(GTK_MENU_SHELL(sources), gtk_separator_menu_item_new());
  GtkWidget* check = AddItem(sources, "检查频道", +[] {
    if (!viewer->ChannelCheckRunning()) viewer->StartChannelCheck(); else viewer->StopChannelCheck();
  });
  gtk_menu_shell_append(GTK_MENU_SHELL(sources), gtk_separator_menu_item_new());
  GtkWidget* remove = gtk_menu_item_new_with_label("移除频道源");
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(remove), gtk_menu_new());
  gtk_menu_shell_append(GTK_MENU_SHELL(sources), remove);
  GtkWidget* guide = gtk_menu_new();
  GtkWidget* grid = AddItem(guide, "节目指南", +[] { OpenGuideWindow(*viewer, GTK_WINDOW(mainWindow)); });
  // G opens it (WindowKey), but not while typing in the search box: shown,
  // not bound.
  gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(grid))), GDK_KEY_g, GdkModifierType(0));
  AddItem(guide, "节目单设置…", +[] { ShowGuideSettings(*viewer, GTK_WINDOW(mainWindow)); });
  GtkWidget* guideItem = gtk_menu_item_new_with_mnemonic("节目(_G)");
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(guideItem), guide);
  GtkWidget* sourcesItem = gtk_menu_item_new_with_mnemonic("频道源(_S)");
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(sourcesItem), sources);
  g_signal_connect(sourcesItem, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
    FillRemoveMenu(GTK_MENU_ITEM(data), nullptr);
  }), remove);
  // The check's command stops a check that runs.
  g_signal_connect(sourcesItem, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
    gtk_menu_item_set_label(GTK_MENU_ITEM(data), viewer->ChannelCheckRunning() ? "停止检查频道" : "检查频道");
  }), check);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), linksItem);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), optionsItem);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), sourcesItem);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), guideItem);
  return bar;
}

LRESULT CALLBACK PictureBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND CreatePictureBox() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = PictureBoxProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "PictureBox";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "PictureBox", "图片框1"_gbk.c_str(), WS_VISIBLE, 0, 0, viewer->ChannelListWidth(),
                         kClientHeight - kLabelHeight - kSearchHeight, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// Screenshot mode: once the channels are in, the first playlist channel
// plays in the large view, and the window is written out once it has shown
// moving pictures for two seconds, or once a stream without pictures has
// had time to say what it plays or why it fails. With no playlist channel,
// the first category opens and its first channel plays as the mouse would,
// and the window is written once the page has had time to load. Then the
// program ends.
struct Screenshot {
  std::string path;
  HWND pictureBox = nullptr;
  bool written = false;
};
Screenshot screenshot;
constexpr guint kPlayingShownMs = 2000;
constexpr guint kPageShownMs = 2500;

gboolean WriteScreenshot(gpointer) {
  if (screenshot.written || !mainWindow) return G_SOURCE_REMOVE;
  screenshot.written = true;
  GdkWindow* window = gtk_widget_get_window(mainWindow);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
  const bool saved = shot && gdk_pixbuf_save(shot, screenshot.path.c_str(), "png", nullptr, nullptr);
  if (shot) g_object_unref(shot);
  std::printf(saved ? "znv: the window is in %s\n" : "znv: could not write %s\n", screenshot.path.c_str());
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

void ClickPictureBox(int y) {
  RECT rc;
  GetWindowRect(screenshot.pictureBox, &rc);
  InjectMouseButton(MouseButton::Left, true, rc.left + 20, rc.top + y, screenshot.pictureBox);
  InjectMouseButton(MouseButton::Left, false, rc.left + 20, rc.top + y, screenshot.pictureBox);
}

void PlayForScreenshot() {
  viewer->SetChannelListView(kLargeView);
  if (const std::int32_t channel = viewer->ShowFirstPlaylistChannel()) {
    // Once pictures come, two seconds of them playing, not buffering.
    player->onFirstPicture = [] {
      g_timeout_add(kPlayingShownMs, [](gpointer) -> gboolean {
        if (player->phase() != StreamPlayer::Phase::kPlaying) return G_SOURCE_CONTINUE;
        return WriteScreenshot(nullptr);
      }, nullptr);
    };
    viewer->PlayChannel(channel);
    g_timeout_add(kStartLimitMs + kPlayingShownMs, WriteScreenshot, nullptr);
    return;
  }
  ClickPictureBox(10);  // the first category's header
  g_timeout_add(300, [](gpointer) {
    ClickPictureBox(24 + 10);  // its first channel, twice
    ClickPictureBox(24 + 10);
    g_timeout_add(kPageShownMs, WriteScreenshot, nullptr);
    return G_SOURCE_REMOVE;
  }, nullptr);
}

void ScheduleScreenshot(HWND pictureBox, const std::string& path) {
  screenshot = {path, pictureBox};
  g_timeout_add(300, [](gpointer) -> gboolean {
    if (viewer->ChannelsLoading()) return G_SOURCE_CONTINUE;
    PlayForScreenshot();
    return G_SOURCE_REMOVE;
  }, nullptr);
}

// Full screen shows the playing picture alone.
void SetFullScreen(bool on) {
  if (on == fullScreen) return;
  fullScreen = on;
  gtk_widget_set_visible(menuBar, !on);
  gtk_widget_set_visible(listColumn, !on);
  gtk_widget_set_visible(statusLine, !on);
  player->SetFullScreen(on);
  if (on)
    gtk_window_fullscreen(GTK_WINDOW(mainWindow));
  else
    gtk_window_unfullscreen(GTK_WINDOW(mainWindow));
}

gboolean WindowKey(GtkWidget*, GdkEventKey* e, gpointer) {
  if ((e->state & GDK_CONTROL_MASK) && (e->keyval == GDK_KEY_f || e->keyval == GDK_KEY_F) && !fullScreen) {
    gtk_widget_grab_focus(searchBox);
    return TRUE;
  }
  if (e->keyval == GDK_KEY_F11) {
    SetFullScreen(!fullScreen);
    return TRUE;
  }
  if (e->keyval == GDK_KEY_Escape && fullScreen) {
    SetFullScreen(false);
    return TRUE;
  }
  // The player's keys, wherever the focus is but in the search box.
  if ((e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) || gtk_widget_has_focus(searchBox)) return FALSE;
  // A past programme watched again: End goes back to live, Shift with an
  // arrow half a minute back or on.
  if (player->watchingAgain()) {
    if (e->keyval == GDK_KEY_End) {
      player->BackToLive();
      return TRUE;
    }
    if ((e->state & GDK_SHIFT_MASK) && (e->keyval == GDK_KEY_Left || e->keyval == GDK_KEY_Right)) {
      player->SeekBy(e->keyval == GDK_KEY_Left ? -kSeekStepSeconds : kSeekStepSeconds);
      return TRUE;
    }
  }
  switch (e->keyval) {
    case GDK_KEY_m:
    case GDK_KEY_M:
      player->ToggleMute();
      return TRUE;
    case GDK_KEY_9:
    case GDK_KEY_KP_9:
      player->ChangeVolumeBy(-kVolumeStep);
      return TRUE;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      player->ChangeVolumeBy(kVolumeStep);
      return TRUE;
    case GDK_KEY_g:
    case GDK_KEY_G:
      OpenGuideWindow(*viewer, GTK_WINDOW(mainWindow));
      return TRUE;
    default:
      return FALSE;
  }
}

// The wheel over the picture changes the volume.
gboolean PictureScroll(GtkWidget*, GdkEventScroll* e, gpointer) {
  double dx = 0, dy = 0;
  if (e->direction == GDK_SCROLL_UP)
    dy = -1;
  else if (e->direction == GDK_SCROLL_DOWN)
    dy = 1;
  else if (e->direction == GDK_SCROLL_SMOOTH)
    gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(e), &dx, &dy);
  if (dy != 0) player->ChangeVolumeBy(dy < 0 ? kVolumeStep : -kVolumeStep);
  return TRUE;
}

// The list's width is kept once the splitter rests, not at every step of a drag.
void KeepListWidth(GtkWidget* column, GdkRectangle*, gpointer) {
  if (fullScreen || !gtk_widget_get_visible(column)) return;
  if (widthKeeper) g_source_remove(widthKeeper);
  widthKeeper = g_timeout_add(500, [](gpointer) {
    widthKeeper = 0;
    if (listColumn) viewer->SetChannelListWidth(gtk_widget_get_allocated_width(listColumn));
    return G_SOURCE_REMOVE;
  }, nullptr);
}

// A double click on the picture goes full screen and back; the page
// still gets the click.
gboolean PictureButton(GtkWidget*, GdkEventButton* e, gpointer) {
  if (e->type == GDK_2BUTTON_PRESS && e->button == 1) SetFullScreen(!fullScreen);
  return FALSE;
}

// The volume the user sets is kept once it rests, not at every step of a drag.
void KeepVolume(StreamPlayer& p) {
  p.SetVolume(viewer->PlayerVolume());
  p.onVolumeChanged = [](double) {
    if (volumeKeeper) g_source_remove(volumeKeeper);
    volumeKeeper = g_timeout_add(500, [](gpointer) {
      volumeKeeper = 0;
      if (player) viewer->SetPlayerVolume(player->volume());
      return G_SOURCE_REMOVE;
    }, nullptr);
  };
}

// ---- the search box ----

void SearchChanged(GtkEditable* editable, gpointer) { viewer->FilterChannels(gtk_entry_get_text(GTK_ENTRY(editable))); }

// The keyboard goes to the list, once GTK has given its widget the focus
// (which hands the platform's focus to the list's top window).
void FocusList() {
  gtk_widget_grab_focus(listHost);
  g_idle_add([](gpointer) {
    if (listBox) SetFocus(listBox);
    return G_SOURCE_REMOVE;
  }, nullptr);
}

// Enter plays the first channel found.
void SearchActivated(GtkEntry*, gpointer) {
  if (const std::int32_t first = viewer->FirstChannelShown()) {
    viewer->list().SelectItem(first);
    viewer->PlayChannel(first);
  }
}

// Down moves into the list, on the first channel found; Esc clears.
gboolean SearchKey(GtkWidget*, GdkEventKey* e, gpointer) {
  if (e->keyval == GDK_KEY_Down) {
    if (const std::int32_t first = viewer->FirstChannelShown()) viewer->list().SelectItem(first);
    FocusList();
    return TRUE;
  }
  if (e->keyval == GDK_KEY_Escape && !fullScreen) {
    gtk_entry_set_text(GTK_ENTRY(searchBox), "");
    return TRUE;
  }
  return FALSE;
}

GtkWidget* SearchBox() {
  GtkWidget* box = gtk_search_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(box), "搜索频道 (Ctrl+F)");
  gtk_widget_set_size_request(box, kNarrowestList, kSearchHeight);
  // As small as the list's column wants it, whatever the theme's entry.
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "entry { min-height: 20px; padding-top: 0; padding-bottom: 0; }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(box), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  // Filtering at each change, not after the pause a search entry waits for.
  g_signal_connect(box, "changed", G_CALLBACK(SearchChanged), nullptr);
  g_signal_connect(box, "activate", G_CALLBACK(SearchActivated), nullptr);
  g_signal_connect(box, "key-press-event", G_CALLBACK(SearchKey), nullptr);
  return box;
}

// The list's column: the label, the search box, then the list taking the
// height, with a hint over it while the channels load, when they could
// not, or when the search finds none.
GtkWidget* ListColumn(HWND pictureBox) {
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* label = gtk_label_new("电视列表↓双击播放");
  gtk_widget_set_size_request(label, kNarrowestList - 5, kLabelHeight);
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_widget_set_margin_start(label, 5);
  gtk_box_pack_start(GTK_BOX(column), label, FALSE, FALSE, 0);
  searchBox = SearchBox();
  gtk_box_pack_start(GTK_BOX(column), searchBox, FALSE, FALSE, 0);

  GtkWidget* overlay = gtk_overlay_new();
  GtkWidget* host = CreateHostWidget(pictureBox);
  listHost = host;
  // The list follows the width the splitter gives it, down to its narrowest.
  gtk_widget_set_size_request(host, kNarrowestList, kSmallestListHeight);
  gtk_widget_set_vexpand(host, TRUE);
  gtk_container_add(GTK_CONTAINER(overlay), host);
  listHint = gtk_label_new("");
  gtk_label_set_line_wrap(GTK_LABEL(listHint), TRUE);
  gtk_label_set_justify(GTK_LABEL(listHint), GTK_JUSTIFY_CENTER);
  gtk_label_set_max_width_chars(GTK_LABEL(listHint), 10);
  gtk_widget_set_halign(listHint, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(listHint, GTK_ALIGN_CENTER);
  gtk_widget_set_margin_start(listHint, 6);
  gtk_widget_set_margin_end(listHint, 6);
  gtk_widget_set_no_show_all(listHint, TRUE);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), listHint);
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), listHint, TRUE);
  gtk_box_pack_start(GTK_BOX(column), overlay, TRUE, TRUE, 0);
  return column;
}

}  // namespace

int RunMainWindow(Viewer& shown, const MainWindowOptions& options) {
  StartGtkHost();
  viewer = &shown;
  pageOptions = options.pageOptions;

  mainWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(mainWindow), "Vardo.网络电视(ZNV)");
  gtk_window_move(GTK_WINDOW(mainWindow), 50, 50);
  // What the viewer's jobs still bring has no window to show in.
  g_signal_connect(mainWindow, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
    viewer->jobs().Stop();
    statusLine = listHint = listHost = nullptr;
    mainWindow = nullptr;
    gtk_main_quit();
  }), nullptr);
  g_signal_connect(mainWindow, "key-press-event", G_CALLBACK(WindowKey), nullptr);
  // The status follows the selection as keys move it in the list (a click
  // tells the list's own handler). The window sees each key before the
  // list's widget, whose handlers end the key's signal.
  g_signal_connect(mainWindow, "key-release-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey*, gpointer) {
    if (listHost && gtk_widget_has_focus(listHost))
      g_idle_add([](gpointer) {
        if (viewer) viewer->ShowWhatIsOnSelected();
        return G_SOURCE_REMOVE;
      }, nullptr);
    return FALSE;
  }), nullptr);
  GtkAccelGroup* keys = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(mainWindow), keys);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  menuBar = MenuBar(keys);
  gtk_box_pack_start(GTK_BOX(column), menuBar, FALSE, FALSE, 0);
  // A splitter between the picture and the list: both grow with the
  // window, and the list is as wide as it was left.
  GtkWidget* client = gtk_paned_new(GTK_ORIENTATION_HORIZONTAL);
  gtk_paned_set_wide_handle(GTK_PANED(client), TRUE);
  gtk_box_pack_start(GTK_BOX(column), client, TRUE, TRUE, 0);
  statusLine = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(statusLine), 0);
  gtk_label_set_ellipsize(GTK_LABEL(statusLine), PANGO_ELLIPSIZE_END);
  gtk_widget_set_margin_start(statusLine, 5);
  gtk_widget_set_margin_end(statusLine, 5);
  gtk_widget_set_size_request(statusLine, -1, kStatusHeight);
  gtk_box_pack_end(GTK_BOX(column), statusLine, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(mainWindow), column);

  // The web view draws in software: under Xvfb a hardware-accelerated
  // view stops repainting once a menu has closed over it.
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  browser = WEBKIT_WEB_VIEW(webkit_web_view_new_with_settings(settings));
  g_object_unref(settings);
  gtk_widget_set_size_request(GTK_WIDGET(browser), kSmallestPictureWidth, kSmallestPictureHeight);
  g_signal_connect(browser, "button-press-event", G_CALLBACK(PictureButton), nullptr);
  player = new StreamPlayer(viewer->jobs());
  g_signal_connect(player->widget(), "button-press-event", G_CALLBACK(PictureButton), nullptr);
  gtk_widget_add_events(player->widget(), GDK_SCROLL_MASK);
  g_signal_connect(player->widget(), "scroll-event", G_CALLBACK(PictureScroll), nullptr);
  // The status line says no more of a channel that has stopped playing.
  player->onHalted = [](const std::string& words) {
    if (!words.empty()) ShowStatus(words);
  };
  KeepVolume(*player);
  pictureArea = gtk_stack_new();
  gtk_stack_add_named(GTK_STACK(pictureArea), GTK_WIDGET(browser), "browser");
  gtk_stack_add_named(GTK_STACK(pictureArea), player->widget(), "player");
  gtk_paned_pack1(GTK_PANED(client), pictureArea, TRUE, FALSE);

  const HWND pictureBox = CreatePictureBox();
  listColumn = ListColumn(pictureBox);
  gtk_paned_pack2(GTK_PANED(client), listColumn, TRUE, FALSE);
  g_signal_connect(listColumn, "size-allocate", G_CALLBACK(KeepListWidth), nullptr);
  // A new window: the picture at its first size beside the list as wide as
  // it was left, the client area 400 pixels high.
  int handle = 0;
  gtk_widget_style_get(client, "handle-size", &handle, nullptr);
  int menuHeight = 0;
  gtk_widget_show_all(menuBar);  // a hidden item has no height
  gtk_widget_get_preferred_height(menuBar, nullptr, &menuHeight);
  gtk_window_set_default_size(GTK_WINDOW(mainWindow), kDefaultPictureWidth + handle + viewer->ChannelListWidth(),
                              menuHeight + kClientHeight + kStatusHeight);
  gtk_paned_set_position(GTK_PANED(client), kDefaultPictureWidth);

  // The window's creation event: the channel list is made and starts loading.
  viewer->OnMainWindowCreated(pictureBox, pageOptions);
  listBox = viewer->list().listWindow();
  gtk_widget_show_all(mainWindow);
  if (!options.screenshot.empty()) ScheduleScreenshot(pictureBox, options.screenshot);
  gtk_main();
  // Nothing of the viewer's runs once the window's parts are gone.
  viewer->jobs().Stop();
  DropGtkThreadTasks();
  delete player;
  player = nullptr;
  if (volumeKeeper) g_source_remove(volumeKeeper);
  if (widthKeeper) g_source_remove(widthKeeper);
  listColumn = nullptr;
  browser = nullptr;
  listHint = nullptr;
  statusLine = nullptr;
  listBox = nullptr;
  DestroyWindow(pictureBox);
  viewer = nullptr;
  return 0;
}
