#include "app/window/MainWindow.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <functional>
#include <string>

#include "app/channels/Channels.h"
#include "app/commands/Commands.h"
#include "app/desktop/Desktop.h"
#include "app/update/Update.h"
#include "platform/host/GtkHost.h"
#include "platform/text/Gbk.h"

namespace {

// Positions of the client area, in pixels.
constexpr int kClientWidth = 584;
constexpr int kClientHeight = 400;

GtkWidget* mainWindow = nullptr;
WebKitWebView* browser = nullptr;

// Texts of the program are GBK with Windows line breaks; GTK's are UTF-8.
std::string ForGtk(const std::string& gbk) {
  std::string text = GbkToUtf8(gbk);
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
  return text;
}

int MessageBoxGtk(const std::string& title, const std::string& text, UINT flags) {
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s",
                                             ForGtk(text).c_str());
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
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return response == IDYES || response == IDNO ? response : IDOK;
}

void InstallDesktop() {
  DesktopServices& desktop = TheDesktop();
  desktop.messageBox = MessageBoxGtk;
  desktop.openUrl = [](const std::string& url) {
    // Fails at once when no browser is set up; it never hangs.
    g_app_info_launch_default_for_uri(GbkToUtf8(url).c_str(), nullptr, nullptr);
  };
  desktop.showInBrowser = [](const std::string& url) {
    if (browser) webkit_web_view_load_uri(browser, GbkToUtf8(url).c_str());
  };
  desktop.runOnWindowThread = [](std::function<void()> task) {
    auto* heap = new std::function<void()>(std::move(task));
    g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer data) {
      auto* f = static_cast<std::function<void()>*>(data);
      (*f)();
      delete f;
      return G_SOURCE_REMOVE;
    }, heap, nullptr);
  };
}

void AddItem(GtkWidget* menu, const char* label, void (*command)()) {
  GtkWidget* item = gtk_menu_item_new_with_mnemonic(label);
  g_signal_connect_swapped(item, "activate", G_CALLBACK(+[](gpointer f) { reinterpret_cast<void (*)()>(f)(); }),
                           reinterpret_cast<gpointer>(command));
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
}

GtkWidget* MenuBar() {
  GtkWidget* bar = gtk_menu_bar_new();
  GtkWidget* links = gtk_menu_new();
  AddItem(links, "Vardo.主页", OpenHomeSite);
  gtk_menu_shell_append(GTK_MENU_SHELL(links), gtk_separator_menu_item_new());
  AddItem(links, "Vardo.论坛", OpenForumSite);
  gtk_menu_shell_append(GTK_MENU_SHELL(links), gtk_separator_menu_item_new());
  AddItem(links, "Vardo.下载", OpenDownloadSite);
  GtkWidget* options = gtk_menu_new();
  AddItem(options, "检查更新", +[] { CheckForUpdate(); });
  AddItem(options, "关于", ShowAbout);
  // "&" marks a mnemonic on Windows, "_" in GTK.
  GtkWidget* linksItem = gtk_menu_item_new_with_mnemonic("链接(_M)");
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(linksItem), links);
  GtkWidget* optionsItem = gtk_menu_item_new_with_mnemonic("选项(_H)");
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(optionsItem), options);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), linksItem);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), optionsItem);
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
  return CreateWindowExA(0, "PictureBox", "图片框1"_gbk.c_str(), WS_VISIBLE, 0, 0, 128, 384, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// Screenshot mode: open the first category and play its first channel as
// the mouse would, let the page load, write the window out, end.
void ScheduleScreenshot(HWND pictureBox, const std::string& path) {
  static std::string target;
  static HWND box;
  target = path;
  box = pictureBox;
  auto click = [](int y) {
    RECT rc;
    GetWindowRect(box, &rc);
    InjectMouseButton(MouseButton::Left, true, rc.left + 20, rc.top + y, box);
    InjectMouseButton(MouseButton::Left, false, rc.left + 20, rc.top + y, box);
  };
  static void (*clickAt)(int) = click;
  g_timeout_add(300, [](gpointer) {
    clickAt(10);  // the first category's header
    g_timeout_add(300, [](gpointer) {
      clickAt(24 + 10);  // its first channel, twice
      clickAt(24 + 10);
      g_timeout_add(2500, [](gpointer) {
        GdkWindow* window = gtk_widget_get_window(mainWindow);
        GdkPixbuf* shot =
            gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
        const bool saved = shot && gdk_pixbuf_save(shot, target.c_str(), "png", nullptr, nullptr);
        if (shot) g_object_unref(shot);
        std::printf(saved ? "znv: the window is in %s\n" : "znv: could not write %s\n", target.c_str());
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      }, nullptr);
      return G_SOURCE_REMOVE;
    }, nullptr);
    return G_SOURCE_REMOVE;
  }, nullptr);
}

}  // namespace

int RunMainWindow(const MainWindowOptions& options) {
  StartGtkHost();
  InstallDesktop();

  mainWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(mainWindow), "Vardo.网络电视(ZNV)");
  gtk_window_move(GTK_WINDOW(mainWindow), 50, 50);
  gtk_window_set_resizable(GTK_WINDOW(mainWindow), FALSE);
  g_signal_connect(mainWindow, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(column), MenuBar(), FALSE, FALSE, 0);
  GtkWidget* client = gtk_layout_new(nullptr, nullptr);
  gtk_widget_set_size_request(client, kClientWidth, kClientHeight);
  gtk_box_pack_start(GTK_BOX(column), client, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(mainWindow), column);

  // The web view draws in software: under Xvfb a hardware-accelerated
  // view stops repainting once a menu has closed over it.
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  browser = WEBKIT_WEB_VIEW(webkit_web_view_new_with_settings(settings));
  g_object_unref(settings);
  gtk_widget_set_size_request(GTK_WIDGET(browser), 453, 400);
  gtk_layout_put(GTK_LAYOUT(client), GTK_WIDGET(browser), 0, 0);

  GtkWidget* label = gtk_label_new("电视列表↓双击播放");
  gtk_widget_set_size_request(label, 144, 16);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_layout_put(GTK_LAYOUT(client), label, 461, 0);

  const HWND pictureBox = CreatePictureBox();
  gtk_layout_put(GTK_LAYOUT(client), CreateHostWidget(pictureBox), 456, 16);

  // The window's creation event: the channel list is made and filled.
  OnMainWindowCreated(pictureBox);
  gtk_widget_show_all(mainWindow);
  if (!options.screenshot.empty()) ScheduleScreenshot(pictureBox, options.screenshot);
  gtk_main();
  browser = nullptr;
  DestroyWindow(pictureBox);
  return 0;
}
