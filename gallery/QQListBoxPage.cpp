/*
 * Builds the grouped-list page: a platform window with picture boxes side by side, each holding a
 * QQListBox with its own border, view and background, filled with two channel groups and an empty
 * third. File-level state (lists, picked, page, logLine) is shared by the functions the GTK
 * controls call. PickList, SetViewOfPickedList, RunOnPickedList and SavePickedList act on
 * lists[picked-1] and repaint the page so the captions follow. CreateQQListBoxPage must run before
 * the others, which index lists. Clicks inside a list pick it and call back the handler given to
 * OnClickPick.
 */
#include "gallery/QQListBoxPage.h"

#include <stb_image_write.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <vector>

#include "listbox/QQListBox.h"
#include "platform/picture/Picture.h"
#include "platform/text/Gbk.h"
#include "resources/Resources.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kBoxWidth = 128;
constexpr int kBoxHeight = 384;
constexpr int kBoxGap = 12;
constexpr int kTop = 8;
// Three lines of the 12-pixel font above each list: its name, its view
// and its look.
constexpr int kLineHeight = 14;
// Captions take 3*14+4 = 46 pixels, so each box's top is 8+46 = 54.
constexpr int kCaptionHeight = 3 * kLineHeight + 4;

// The stb writers hand over the encoded file in chunks; each chunk is appended to the Bytes given
// as context.
void Collect(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

// Pixels are packed as 0xRRGGBB; the top byte is dropped. For example, 0x3070E0 gives the bytes
// 0x30, 0x70, 0xE0.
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
  // Swaps the low and high bytes: 0x112233 becomes 0x332211.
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
  // The PNG's length is written as four bytes, low byte first.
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
      // Only pixels closer than 14 to (16,16) get the colour: (2,16) has a distance squared of
      // 196, which is not below 196, so it stays magenta.
      image.pixels.push_back(dx * dx + dy * dy < 14 * 14 ? colour : 0xFF00FF);
    }
  return Png(image);
}

struct Avatars {
  // The BMP is the resource's own bytes. The PNG and ICO carry the blue avatar, and the JPEG the
  // original colours re-encoded, so formats can be told apart on screen.
  Bytes bmp{resources::DefaultAvatar().begin(), resources::DefaultAvatar().end()};
  Bytes png = Png(BlueAvatar());
  Bytes jpeg = Jpeg(*DecodeImage(resources::DefaultAvatar()));
  Bytes ico = Ico(Png(BlueAvatar()), 40);
};

struct PageList {
  QQListBox list;
  const char* look;  // what stays as the list was created
  PageView view;     // what the view buttons change
};

std::vector<PageList> lists;
// Picked list numbers count from 1.
int picked = 1;
HWND page = nullptr;
LogLine logLine;
std::function<void(int)> clickPickHeard;
// Each item's avatar format, the part of its signature that never changes.
std::map<std::int32_t, std::string> avatarFormats;

// The number must lie in 1..lists.size().
PageList& Numbered(int number) { return lists[static_cast<std::size_t>(number - 1)]; }

std::string ListName(int number) { return "list " + std::to_string(number); }

std::string NameOf(QQListBox& list, std::int32_t handle) {
  ItemInfo info;
  list.GetItemInfo(handle, info);
  return GbkToUtf8(info.name);
}

// The signature says the item's state first, then its avatar's format.
std::string Signature(const std::string& format, bool online) {
  // For example, ("PNG", true) gives 在线 · PNG, converted to GBK.
  return Utf8ToGbk(std::string(online ? "在线" : "离线") + " · " + format);
}

// Rewrites the item's signature from the state the list holds now, so it
// never says 离线 under an item that is online.
void ShowState(QQListBox& list, std::int32_t handle) {
  // Items without a recorded format, or whose info the list will not give, are left as they are.
  const auto format = avatarFormats.find(handle);
  ItemInfo info;
  if (format == avatarFormats.end() || !list.GetItemInfo(handle, info)) return;
  info.signature = Signature(format->second, info.online != 0);
  list.SetItemInfo(info);
}

// Channels of one group: four avatar formats, online and offline, name
// colours, signatures and service icons.
void Fill(QQListBox& list, const Avatars& avatars, bool expanded) {
  // Index i picks a picture, name, format and name colour together, so each group has one item of
  // each format.
  const Bytes* pictures[] = {&avatars.bmp, &avatars.png, &avatars.jpeg, &avatars.ico};
  const char* names[] = {"CCTV-1 综合", "湖南卫视", "凤凰卫视中文台", "北京新闻"};
  const char* formats[] = {"BMP", "PNG", "JPEG", "ICO"};
  const COLORREF colours[] = {RGB(0, 0, 0), RGB(200, 0, 0), RGB(0, 100, 0), RGB(0, 0, 200)};
  for (const char* groupName : {"央视频道", "卫视频道"}) {
    const std::int32_t group = list.AddGroup(Utf8ToGbk(groupName), expanded ? 1 : 0, RGB(0, 0, 0));
    for (int i = 0; i < 4; ++i) {
      ItemInfo info;
      info.groupHandle = group;
      info.avatarPicture = *pictures[i];
      info.name = Utf8ToGbk(names[i]);
      info.nameColour = colours[i];
      // The third item of each group (JPEG) starts offline.
      info.online = i == 2 ? 0 : 1;
      info.signature = Signature(formats[i], info.online != 0);
      list.AddItem(info, std::vector<std::int32_t>{1, 2, 3});
      // Keyed by the handle found in info after AddItem.
      avatarFormats[info.itemHandle] = formats[i];
    }
    // Only the first group follows `expanded`.
    expanded = false;  // the second group starts closed
  }
  // A third group with no items.
  list.AddGroup(Utf8ToGbk("地方频道"));
}

// mode indexes the names in the order large, medium, small. {kMediumView, true} gives "medium
// view, enlarged", but the large view never says enlarged.
std::string ViewCaption(PageView view) {
  static const char* const modes[] = {"large view", "medium view", "small view"};
  std::string caption = modes[view.mode];
  if (view.mode != kLargeView && view.enlarge) caption += ", enlarged";
  return caption;
}

// Box 2: left = 12 + 1*(128+12) = 152, top 54, right 280, bottom 438.
RECT BoxRect(int number) {
  const int left = kBoxGap + (number - 1) * (kBoxWidth + kBoxGap);
  const int top = kTop + kCaptionHeight;
  return {left, top, left + kBoxWidth, top + kBoxHeight};
}

void CaptionLine(HDC dc, const std::string& text, int left, int top, bool bold) {
  HFONT font = CreateFontA(12, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                           CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, FF_MODERN | DEFAULT_PITCH, "宋体"_gbk.c_str());
  HGDIOBJ old = SelectObject(dc, font);
  RECT rc{left, top, left + kBoxWidth, top + kLineHeight};
  const std::string gbk = Utf8ToGbk(text);
  // DT_NOPREFIX shows & as written; long text ends in an ellipsis at the box's width.
  DrawTextA(dc, gbk.c_str(), -1, &rc, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(font);
}

// Each list's name, view and look above it; the picked list's name in
// bold and the list framed in the highlight colour.
void PaintCaptions(HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  for (int number = 1; number <= kPageLists; ++number) {
    const PageList& shown = Numbered(number);
    const RECT box = BoxRect(number);
    const bool isPicked = number == picked;
    CaptionLine(dc, isPicked ? "List " + std::to_string(number) + " (picked)" : "List " + std::to_string(number),
                box.left, kTop, isPicked);
    CaptionLine(dc, ViewCaption(shown.view), box.left, kTop + kLineHeight, false);
    CaptionLine(dc, shown.look, box.left, kTop + 2 * kLineHeight, false);
    if (!isPicked) continue;
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    // Frames at insets 3 and 2 give a two-pixel border just outside the picked box.
    for (int inset = 3; inset >= 2; --inset) {
      const RECT frame{box.left - inset, box.top - inset, box.right + inset, box.bottom + inset};
      FrameRect(dc, &frame, brush);
    }
    DeleteObject(brush);
  }
}

LRESULT CALLBACK PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    PaintCaptions(dc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The box only parents a list; it handles no message itself.
LRESULT CALLBACK PictureBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// PickList ignores a repeat of the picked number, but the GTK callback is still told, which sets
// the radio already active.
void PickByClick(int number) {
  PickList(number);
  if (clickPickHeard) clickPickHeard(number);
}

// "list 1 OnItemClick CCTV-1 综合 12 40": which list, which event, whose
// name (groups and items alike), and the event's two numbers. A click
// also picks the list it falls in.
ListEventHandler Reporter(int number, const char* event, bool picks) {
  // Events are looked up by number when they fire, so the list must already be in lists.
  return [number, event, picks](std::int32_t handle, std::int32_t x, std::int32_t y) {
    logLine(ListName(number) + " " + event + " " + NameOf(Numbered(number).list, handle) + " " + std::to_string(x) +
            " " + std::to_string(y));
    if (picks) PickByClick(number);
  };
}

ListEventHandlers Reporters(int number) {
  // Positional, so the order must match the fields of ListEventHandlers. Row enter and leave
  // report without picking.
  return {Reporter(number, "OnItemClick", true),
          Reporter(number, "OnItemDoubleClick", true),
          Reporter(number, "OnItemRightDown", true),
          Reporter(number, "OnRowEnter", false),
          Reporter(number, "OnRowLeave", false),
          Reporter(number, "OnGroupClick", true),
          Reporter(number, "OnGroupDoubleClick", true),
          Reporter(number, "OnGroupRightDown", true),
          [number](std::int32_t handle, std::int32_t icon, std::int32_t) {
            // The service icon handler logs the icon number and ignores the third argument.
            logLine(ListName(number) + " OnServiceIconClick " + NameOf(Numbered(number).list, handle) + " icon " +
                    std::to_string(icon));
            PickByClick(number);
          }};
}

void RegisterPageClass(const char* name, WNDPROC proc) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

}  // namespace

HWND CreateQQListBoxPage(LogLine log) {
  logLine = log;
  RegisterPageClass("GalleryQQListBoxPage", PageProc);
  RegisterPageClass("GalleryPictureBox", PictureBoxProc);
  // The width is 140 pixels per list plus a 12-pixel margin. The height is BoxRect(1).bottom + 12
  // = 450.
  page = CreateWindowExA(0, "GalleryQQListBoxPage", "QQListBox", WS_VISIBLE, 0, 0,
                         kPageLists * (kBoxWidth + kBoxGap) + kBoxGap, BoxRect(1).bottom + kBoxGap, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
  const Avatars avatars;
  // The same three icons are added to every list, in this order.
  const Bytes icons[] = {ServiceIcon(0xE04030), ServiceIcon(0x30A050), ServiceIcon(0x3070E0)};
  struct Variant {
    const char* look;
    std::int32_t border;
    PageView view;
    COLORREF background;
  } variants[] = {
      {"round frames", 1, {kLargeView, false}, RGB(255, 255, 255)},
      {"round frames", 1, {kMediumView, true}, RGB(255, 255, 255)},
      {"no border (viewer)", 0, {kSmallView, false}, RGB(255, 255, 255)},
      {"square, own colours", 2, {kLargeView, false}, RGB(240, 248, 240)},
  };
  for (int number = 1; number <= kPageLists; ++number) {
    const Variant& variant = variants[number - 1];
    const RECT rc = BoxRect(number);
    HWND box = CreateWindowExA(0, "GalleryPictureBox", variant.look, WS_CHILD | WS_VISIBLE, rc.left, rc.top, kBoxWidth,
                               kBoxHeight, page, nullptr, GetModuleHandleA(nullptr), nullptr);
    QQListBox list;
    list.CreateList(box, variant.border, variant.view.mode, variant.view.enlarge ? 1 : 0, variant.background);
    for (const Bytes& icon : icons) list.AddServiceIcon(icon);
    // Only list 4 gets its own green group and item styles.
    if (number == 4) {
      list.SetGroupStyle({.frameStyle = 1, .hoveredBorder = RGB(0, 128, 0), .hoveredFill = RGB(200, 240, 200)});
      list.SetItemStyle({.frameStyle = 1,
                         .hoveredBorder = RGB(0, 128, 0),
                         .hoveredFill = RGB(200, 240, 200),
                         .selectedBorder = RGB(0, 90, 0),
                         .selectedFill = RGB(150, 220, 150),
                         .avatarFrame = RGB(0, 128, 0)});
    }
    // List 3 starts with every group closed.
    Fill(list, avatars, number != 3);
    lists.push_back({list, variant.look, variant.view});
    // Handlers are set once the list is in lists, since the reporters look it up there.
    list.SetEventHandlers(Reporters(number));
    log("QQListBox " + ListName(number) + ": " + ViewCaption(variant.view) + ", " + variant.look);
  }
  return page;
}

HWND ListOfPage(int number) {
  // Out-of-range numbers, or numbers asked before the page exists, give null.
  return number >= 1 && number <= static_cast<int>(lists.size()) ? Numbered(number).list.listWindow() : nullptr;
}

int PickedList() { return picked; }

void PickList(int number) {
  // A repeat or out-of-range number changes nothing: no log line and no repaint.
  if (number == picked || number < 1 || number > kPageLists) return;
  picked = number;
  logLine("pick " + ListName(number));
  // The repaint moves the bold name and the highlight frame to the new list.
  InvalidateRect(page, nullptr, TRUE);
}

void OnClickPick(std::function<void(int)> onClickPick) { clickPickHeard = std::move(onClickPick); }

PageView ViewOfPickedList() { return Numbered(picked).view; }

// Applies the view to the picked list and records it for the captions. For example, list 2 at
// {medium, true} asked for {large, false} calls SetLargeView but keeps enlarge true. A later small
// view with the box still ticked then calls SetSmallView 1.
void SetViewOfPickedList(PageView view) {
  PageList& shown = Numbered(picked);
  const std::string enlarge = view.enlarge ? " 1" : " 0";
  if (view.mode == kLargeView) {
    shown.list.SetLargeView();
    view.enlarge = shown.view.enlarge;  // kept as it was, and ignored
    logLine(ListName(picked) + " SetLargeView");
  } else if (view.mode == kMediumView) {
    shown.list.SetMediumView(view.enlarge ? 1 : 0);
    logLine(ListName(picked) + " SetMediumView" + enlarge);
  } else {
    shown.list.SetSmallView(view.enlarge ? 1 : 0);
    logLine(ListName(picked) + " SetSmallView" + enlarge);
  }
  shown.view = view;
  InvalidateRect(page, nullptr, TRUE);
}

namespace {

enum class Needs { kNothing, kItem, kGroup };

// One button: the member it calls, as the log names it, what must be
// selected for it, and the call; false when the list refused. `argument`
// follows the target's name in the log.
struct Operation {
  const char* button;
  const char* call;
  Needs needs;
  // Returns the list's answer; false is logged as "(refused)".
  bool (*run)(QQListBox& list, std::int32_t handle);
  const char* argument = "";
};

// The signature is rewritten after each state change, whatever the list answered.
bool Online(QQListBox& list, std::int32_t item) {
  const bool done = list.SetItemOnline(item);
  ShowState(list, item);
  return done;
}

bool BlinkOnline(QQListBox& list, std::int32_t item) {
  const bool done = list.SetItemOnline(item, 150);
  ShowState(list, item);
  return done;
}

bool Offline(QQListBox& list, std::int32_t item) {
  const bool done = list.SetItemOffline(item);
  ShowState(list, item);
  return done;
}

// The button labels become the GTK buttons' labels, and RunOnPickedList finds an entry by its
// label, so each label appears once.
const Operation kOperations[] = {
    {"Remove item", "RemoveItem", Needs::kItem, [](QQListBox& l, std::int32_t h) { return l.RemoveItem(h); }},
    {"Clear group", "ClearItems", Needs::kGroup, [](QQListBox& l, std::int32_t h) { return l.ClearItems(h); }},
    {"Delete group", "DeleteGroup", Needs::kGroup, [](QQListBox& l, std::int32_t h) { return l.DeleteGroup(h); }},
    {"Expand all", "ExpandAllGroups", Needs::kNothing,
     [](QQListBox& l, std::int32_t) {
       l.ExpandAllGroups();
       return true;
     }},
    {"Collapse all", "CollapseAllGroups", Needs::kNothing,
     [](QQListBox& l, std::int32_t) {
       l.CollapseAllGroups();
       return true;
     }},
    {"Online", "SetItemOnline", Needs::kItem, Online},
    {"Blink online", "SetItemOnline", Needs::kItem, BlinkOnline, " pause 150"},
    {"Offline", "SetItemOffline", Needs::kItem, Offline},
    {"Flash", "StartAvatarFlash", Needs::kItem,
     [](QQListBox& l, std::int32_t h) {
       l.StartAvatarFlash(h);
       return true;
     }},
    {"Stop flash", "StopAvatarFlash", Needs::kItem,
     [](QQListBox& l, std::int32_t h) {
       l.StopAvatarFlash(h);
       return true;
     }},
    {"Sort", "SortAllGroups", Needs::kNothing,
     [](QQListBox& l, std::int32_t) {
       l.SortAllGroups();
       return true;
     }},
    {"Mark playing", "SetMarkedItem", Needs::kItem,
     [](QQListBox& l, std::int32_t h) {
       l.SetMarkedItem(h);
       return true;
     }},
};

// The handle an operation needs from the selected row: the item, or the
// group (the item's, or the header's own); 0 when there is none.
std::int32_t Target(QQListBox& list, Needs needs) {
  // A selected header has groupHandle 0 and carries its group's handle as itemHandle. For an item
  // in group 5, kItem gives the item and kGroup gives 5; for a header, kItem gives 0.
  ItemInfo info;
  if (needs == Needs::kNothing || !list.GetSelectedItemInfo(info)) return 0;
  const bool header = info.groupHandle == 0;
  if (needs == Needs::kItem) return header ? 0 : info.itemHandle;
  return header ? info.itemHandle : info.groupHandle;
}

// A flash the picked list's view cannot show is said to be so.
std::string Remark(const Operation& operation, PageView view) {
  const bool flash = std::string(operation.call) == "StartAvatarFlash";
  return flash && view.mode == kSmallView && !view.enlarge ? " (the small view draws no avatar)" : "";
}

}  // namespace

const std::vector<std::string>& PageOperations() {
  // Built once, in kOperations' order.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> buttons;
    for (const Operation& operation : kOperations) buttons.push_back(operation.button);
    return buttons;
  }();
  return names;
}

void RunOnPickedList(const std::string& button) {
  // An unknown label does nothing and logs nothing.
  for (const Operation& operation : kOperations) {
    if (button != operation.button) continue;
    PageList& shown = Numbered(picked);
    const std::string call = ListName(picked) + " " + operation.call;
    const std::int32_t handle = Target(shown.list, operation.needs);
    if (operation.needs != Needs::kNothing && handle == 0) {
      logLine(call + ": select " + (operation.needs == Needs::kItem ? "an item" : "a group or an item") + " first");
      return;
    }
    // Named before the call: removing takes the name with it.
    const std::string name = handle != 0 ? " " + NameOf(shown.list, handle) : "";
    const bool done = operation.run(shown.list, handle);
    logLine(call + name + operation.argument + (done ? "" : " (refused)") + Remark(operation, shown.view));
    return;
  }
}

// For GBK lists the UTF-8 path is converted. If it does not survive the round trip back, nothing
// is saved. Afterwards the file is read back by its UTF-8 name and each line is logged; a file
// that cannot be opened gives "(nothing written)".
void SavePickedList(const std::string& utf8Path) {
  QQListBox& list = Numbered(picked).list;
  const std::string call = ListName(picked) + " SaveToFile " + utf8Path;
  // The path is a text like the list's others: GBK for this page's lists.
  const bool gbk = list.GetTextEncoding() == TextEncoding::kGbk;
  const std::string path = gbk ? Utf8ToGbk(utf8Path) : utf8Path;
  if (gbk && GbkToUtf8(path) != utf8Path) {
    logLine(call + " (not done: the path has characters GBK lacks)");
    return;
  }
  list.SaveToFile(path);
  std::ifstream in(utf8Path);
  if (!in) {
    logLine(call + " (nothing written)");
    return;
  }
  logLine(call + ":");
  for (std::string line; std::getline(in, line);) logLine(line);
}
