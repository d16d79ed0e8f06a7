#include "gallery/QQListBoxPage.h"

#include <stb_image_write.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "listbox/QQListBox.h"
#include "platform/picture/Picture.h"
#include "platform/text/Gbk.h"
#include "resources/Resources.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kBoxWidth = 128;
constexpr int kBoxHeight = 384;

std::vector<QQListBox> lists;
LogLine logLine;

// "list 1 OnItemClick CCTV-1 综合 12 40": which list, which event, whose
// name (groups and items alike), and the event's two numbers.
ListEventHandler Reporter(std::size_t index, const char* event) {
  return [index, event](std::int32_t handle, std::int32_t x, std::int32_t y) {
    ItemInfo info;
    lists[index].GetItemInfo(handle, info);
    logLine("list " + std::to_string(index + 1) + " " + event + " " + GbkToUtf8(info.name) + " " + std::to_string(x) +
            " " + std::to_string(y));
  };
}

void Collect(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

std::vector<std::uint8_t> Rgb(const Image& image) {
  std::vector<std::uint8_t> rgb;
  for (std::uint32_t p : image.pixels) {
    rgb.push_back((p >> 16) & 0xFF);
    rgb.push_back((p >> 8) & 0xFF);
    rgb.push_back(p & 0xFF);
  }
  return rgb;
}

// The default avatar with its red and blue swapped: a blue face.
Image BlueAvatar() {
  Image image = *DecodeImage(resources::DefaultAvatar());
  for (std::uint32_t& p : image.pixels) p = ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
  return image;
}

Bytes Png(const Image& image) {
  Bytes out;
  const auto rgb = Rgb(image);
  stbi_write_png_to_func(Collect, &out, image.width, image.height, 3, rgb.data(), image.width * 3);
  return out;
}

Bytes Jpeg(const Image& image) {
  Bytes out;
  const auto rgb = Rgb(image);
  stbi_write_jpg_to_func(Collect, &out, image.width, image.height, 3, rgb.data(), 90);
  return out;
}

// An icon file holding one PNG image.
Bytes Ico(const Bytes& png, int side) {
  Bytes out{0, 0, 1, 0, 1, 0, static_cast<std::uint8_t>(side), static_cast<std::uint8_t>(side), 0, 0, 1, 0, 32, 0};
  const auto size = static_cast<std::uint32_t>(png.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
  for (std::uint8_t b : {22, 0, 0, 0}) out.push_back(b);
  out.insert(out.end(), png.begin(), png.end());
  return out;
}

// A 32 x 32 service icon: a disc of `colour` on magenta.
Bytes ServiceIcon(std::uint32_t colour) {
  Image image{32, 32, {}};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const int dx = x - 16, dy = y - 16;
      image.pixels.push_back(dx * dx + dy * dy < 14 * 14 ? colour : 0xFF00FF);
    }
  return Png(image);
}

struct Avatars {
  Bytes bmp{resources::DefaultAvatar().begin(), resources::DefaultAvatar().end()};
  Bytes png = Png(BlueAvatar());
  Bytes jpeg = Jpeg(*DecodeImage(resources::DefaultAvatar()));
  Bytes ico = Ico(Png(BlueAvatar()), 40);
};

// Channels of one group: four avatar formats, online and offline, name
// colours, signatures and service icons.
void Fill(QQListBox& list, const Avatars& avatars, bool expanded) {
  const Bytes* pictures[] = {&avatars.bmp, &avatars.png, &avatars.jpeg, &avatars.ico};
  const char* names[] = {"CCTV-1 综合", "湖南卫视", "凤凰卫视中文台", "北京新闻"};
  const char* signatures[] = {"BMP · 在线", "PNG · 在线", "JPEG · 离线", "ICO · 在线"};
  const COLORREF colours[] = {RGB(0, 0, 0), RGB(200, 0, 0), RGB(0, 100, 0), RGB(0, 0, 200)};
  for (const char* groupName : {"央视频道", "卫视频道"}) {
    const std::int32_t group = list.AddGroup(Utf8ToGbk(groupName), expanded ? 1 : 0, RGB(0, 0, 0));
    for (int i = 0; i < 4; ++i) {
      ItemInfo info;
      info.groupHandle = group;
      info.avatarPicture = *pictures[i];
      info.name = Utf8ToGbk(names[i]);
      info.signature = Utf8ToGbk(signatures[i]);
      info.nameColour = colours[i];
      info.online = i == 2 ? 0 : 1;
      list.AddItem(info, std::vector<std::int32_t>{1, 2, 3});
    }
    expanded = false;  // the second group starts closed
  }
  list.AddGroup(Utf8ToGbk("地方频道"));
}

LRESULT CALLBACK PictureBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

HWND CreateQQListBoxPage(LogLine log) {
  logLine = log;
  WNDCLASSA wc{};
  wc.lpfnWndProc = PictureBoxProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "GalleryPictureBox";
  RegisterClassA(&wc);
  HWND page = CreateWindowExA(0, "GalleryPictureBox", "QQListBox", WS_VISIBLE, 0, 0, 4 * (kBoxWidth + 12) + 12,
                              kBoxHeight + 16, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  const Avatars avatars;
  const Bytes icons[] = {ServiceIcon(0xE04030), ServiceIcon(0x30A050), ServiceIcon(0x3070E0)};
  struct Variant {
    const char* name;
    std::int32_t border, view, enlarge;
    COLORREF background;
  } variants[] = {
      {"large view", 1, 0, 0, RGB(255, 255, 255)},
      {"medium view, enlarged selection", 1, 1, 1, RGB(255, 255, 255)},
      {"small view, as in the viewer", 0, 2, 0, RGB(255, 255, 255)},
      {"square frames, own colours", 2, 0, 0, RGB(240, 248, 240)},
  };
  for (int i = 0; i < 4; ++i) {
    HWND box = CreateWindowExA(0, "GalleryPictureBox", variants[i].name, WS_CHILD | WS_VISIBLE, 12 + i * (kBoxWidth + 12),
                               8, kBoxWidth, kBoxHeight, page, nullptr, GetModuleHandleA(nullptr), nullptr);
    QQListBox list;
    list.CreateList(box, variants[i].border, variants[i].view, variants[i].enlarge, variants[i].background);
    for (const Bytes& icon : icons) list.AddServiceIcon(icon);
    if (i == 3) {
      list.SetGroupStyle({.frameStyle = 1, .hoveredBorder = RGB(0, 128, 0), .hoveredFill = RGB(200, 240, 200)});
      list.SetItemStyle({.frameStyle = 1,
                         .hoveredBorder = RGB(0, 128, 0),
                         .hoveredFill = RGB(200, 240, 200),
                         .selectedBorder = RGB(0, 90, 0),
                         .selectedFill = RGB(150, 220, 150),
                         .avatarFrame = RGB(0, 128, 0)});
    }
    Fill(list, avatars, i != 2);
    lists.push_back(list);
    const std::size_t n = lists.size() - 1;
    list.SetEventHandlers({Reporter(n, "OnItemClick"), Reporter(n, "OnItemDoubleClick"), Reporter(n, "OnItemRightDown"),
                           Reporter(n, "OnRowEnter"), Reporter(n, "OnRowLeave"), Reporter(n, "OnGroupClick"),
                           Reporter(n, "OnGroupDoubleClick"), Reporter(n, "OnGroupRightDown"),
                           [n](std::int32_t handle, std::int32_t icon, std::int32_t) {
                             ItemInfo info;
                             lists[n].GetItemInfo(handle, info);
                             logLine("list " + std::to_string(n + 1) + " OnServiceIconClick " + GbkToUtf8(info.name) +
                                     " icon " + std::to_string(icon));
                           }});
    log(std::string("QQListBox: ") + variants[i].name);
  }
  return page;
}

HWND FirstListOfPage(HWND) { return lists.empty() ? nullptr : lists.front().listWindow(); }

namespace {

// The selected row's item handle and its group's handle (the group's own
// when a header is selected); 0 and 0 when nothing is selected.
std::pair<std::int32_t, std::int32_t> Selected(QQListBox& list) {
  ItemInfo info;
  if (!list.GetSelectedItemInfo(info)) return {0, 0};
  return info.groupHandle == 0 ? std::pair{0, info.itemHandle} : std::pair{info.itemHandle, info.groupHandle};
}

}  // namespace

const std::vector<std::string>& PageOperations() {
  static const std::vector<std::string> names = {
      "Remove item",  "Clear group",  "Delete group", "Expand all", "Collapse all", "Online",
      "Blink online", "Offline",      "Flash",        "Stop flash", "Sort",         "Mark playing", "Save"};
  return names;
}

void RunOnPage(const std::string& operation) {
  for (std::size_t n = 0; n < lists.size(); ++n) {
    QQListBox& list = lists[n];
    const auto [item, group] = Selected(list);
    if (operation == "Remove item") list.RemoveItem(item);
    else if (operation == "Clear group") list.ClearItems(group);
    else if (operation == "Delete group") list.DeleteGroup(group);
    else if (operation == "Expand all") list.ExpandAllGroups();
    else if (operation == "Collapse all") list.CollapseAllGroups();
    else if (operation == "Online") list.SetItemOnline(item);
    else if (operation == "Blink online") list.SetItemOnline(item, 150);
    else if (operation == "Offline") list.SetItemOffline(item);
    else if (operation == "Flash") list.StartAvatarFlash(item);
    else if (operation == "Stop flash") list.StopAvatarFlash(item);
    else if (operation == "Sort") list.SortAllGroups();
    else if (operation == "Mark playing") list.SetMarkedItem(item);
    else if (operation == "Save" && n == 0) {
      const std::string path = "/tmp/qqlistbox-gallery.xml";
      list.SaveToFile(path);
      std::ifstream in(path);
      logLine("saved the first list to " + path + ":");
      for (std::string line; std::getline(in, line);) logLine(line);
    }
  }
}

void SetViewOfPage(int view, bool enlarge) {
  for (QQListBox& list : lists) {
    if (view == 0) list.SetLargeView();
    if (view == 1) list.SetMediumView(enlarge ? 1 : 0);
    if (view == 2) list.SetSmallView(enlarge ? 1 : 0);
  }
}
