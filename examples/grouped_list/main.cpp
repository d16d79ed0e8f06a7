// A GTK window with a grouped list: two groups of channels, an event
// handler, and a walk of the list through the control's own calls.
//
//   grouped_list           shows the window; double-click or Enter plays
//   grouped_list --check   presses Enter on the first channel itself,
//                          prints what happened and quits (for scripts)
#include <gtk/gtk.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "listbox/QQListBox.h"
#include "platform/host/GtkHost.h"

namespace {

// An avatar is the bytes of an image file: here a 24-bit BMP of one colour.
std::vector<std::uint8_t> SolidBmp(std::uint32_t rgb, int side = 40) {
  const std::uint32_t rowBytes = side * 3, size = 54 + rowBytes * side;
  std::vector<std::uint8_t> bmp(size);
  auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp[at + i] = (value >> (8 * i)) & 0xFF;
  };
  bmp[0] = 'B', bmp[1] = 'M';
  put(2, size, 4), put(10, 54, 4), put(14, 40, 4), put(18, side, 4), put(22, side, 4), put(26, 1, 2), put(28, 24, 2);
  for (std::uint32_t at = 54; at < size; at += 3) put(at, rgb, 3);  // blue, green, red in file order
  return bmp;
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Copies of a QQListBox address the same list.
void PrintWalk(QQListBox list) {
  std::printf("%d rows\n", list.GetRowCount());
  for (std::int32_t group : list.GetGroups()) {
    std::printf("%s (%s)\n", list.GetGroupName(group).c_str(), list.IsGroupExpanded(group) ? "open" : "closed");
    for (std::int32_t handle : list.GetGroupItems(group)) {
      ItemInfo item;
      AvatarPixels avatar;
      if (list.GetItemAvatar(handle, avatar)) std::printf("  [%dx%d] ", avatar.width, avatar.height);
      list.GetItemInfo(handle, item);
      std::printf("%s  %s\n", item.name.c_str(), item.signature.c_str());
    }
  }
}

// Enter on the selected item raises the same event as a double click.
gboolean PressEnterOnFirstChannel(gpointer data) {
  QQListBox& list = *static_cast<QQListBox*>(data);
  list.SelectItem(list.GetGroupItems(list.GetGroups().front()).front());
  SetFocus(list.listWindow());
  InjectKey(VK_RETURN, true);
  InjectKey(VK_RETURN, false);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
  StartGtkHost();

  // The list lives in a platform window, shown in GTK by a host widget.
  WNDCLASSA frameClass{};
  frameClass.lpfnWndProc = FrameProc;
  frameClass.lpszClassName = "ExampleFrame";
  RegisterClassA(&frameClass);
  HWND frame = CreateWindowExA(0, "ExampleFrame", "Channels", WS_VISIBLE, 0, 0, 240, 360, nullptr, nullptr,
                               nullptr, nullptr);
  QQListBox list;
  list.CreateList(frame, 1, kMediumView, {}, {}, TextEncoding::kUtf8);

  const struct {
    const char* group;
    std::vector<const char*> channels;
  } groups[] = {{"新闻", {"CCTV-13 新闻", "Euronews"}}, {"体育", {"CCTV-5 体育", "Eurosport 1"}}};
  for (const auto& g : groups) {
    ItemInfo info;
    info.groupHandle = list.AddGroup(g.group, 1);
    info.online = 1;
    info.avatarPicture = SolidBmp(g.group == groups[0].group ? 0x3070E0 : 0x30A050);
    for (const char* name : g.channels) {
      info.name = name;
      info.signature = "正在播出";
      list.AddItem(info);
    }
  }

  list.SetEventHandlers({.onItemDoubleClick = [&](std::int32_t handle, std::int32_t, std::int32_t) {
    ItemInfo item;
    list.GetItemInfo(handle, item);
    std::printf("play %s\n", item.name.c_str());
    if (check) gtk_main_quit();
  }});
  PrintWalk(list);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Grouped list");
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), CreateHostWidget(frame));
  gtk_widget_show_all(window);

  if (check) g_idle_add(PressEnterOnFirstChannel, &list);
  gtk_main();
  DestroyWindow(frame);
  return 0;
}
