/*
 * Builds the gallery's Scripts page: a top-level window holding one child window, which is the
 * parent of a single UTF-8 grouped list filled from kGroups. The file-scope `list` object is
 * shared by CreateScriptsPage, which creates and fills the list, and ListOfScriptsPage, which
 * answers its window and is null until the page is made. List events are logged as "scripts
 * <event> <name>".
 */
#include "gallery/ScriptsPage.h"

#include "listbox/QQListBox.h"
#include "resources/Resources.h"

namespace {

constexpr int kListWidth = 300;
constexpr int kListHeight = 384;

QQListBox list;

struct Channel {
  const char* name;
  const char* signature;  // what the name says, or more of the script
};

struct Group {
  const char* name;
  std::vector<Channel> channels;
};

// Real channels' names as their viewers write them.
const Group kGroups[] = {
    {"从右到左 · right to left",
     {{"قناة الجزيرة", "الأخبار على مدار الساعة"},
      {"شبکه خبر", "اخبار ایران و جهان"},
      {"כאן 11", "חדשות ותרבות"},
      {"Al Jazeera الجزيرة", "BBC (عربي) News"}}},
    {"南亚与东南亚 · South and South-East Asia",
     {{"दूरदर्शन", "राष्ट्रीय समाचार"}, {"சன் டிவி", "தமிழ் செய்திகள்"}, {"ช่อง 7 HD", "ข่าวภาคค่ำ"}}},
    {"东亚 · East Asia",
     {{"中央电视台", "综合频道"}, {"KBS 한국방송", "뉴스 특보"}, {"NHK総合テレビ", "ニュース・天気"}}},
    {"欧洲 · Europe",
     {{"Первый канал", "Новости"}, {"ΕΡΤ Ελληνική", "Ειδήσεις"}, {"საზოგადოებრივი მაუწყებელი", "ახალი ამბები"}}},
    {"表情 · emoji", {{"📺 Kids 🇬🇧", "👨‍👩‍👧 family 👍🏽"}}},
};

LRESULT CALLBACK PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

HWND CreateScriptsPage(LogLine log) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = PageProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "GalleryScriptsPage";
  RegisterClassA(&wc);
  HWND page = CreateWindowExA(0, "GalleryScriptsPage", "Scripts", WS_VISIBLE, 0, 0, kListWidth + 24, kListHeight + 16,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  // The list takes its parent's full size, so this child sets the list's 300 x 384 area at (12, 8)
  // inside a page made 24 and 16 pixels larger.
  HWND box = CreateWindowExA(0, "GalleryScriptsPage", "list", WS_CHILD | WS_VISIBLE, 12, 8, kListWidth, kListHeight,
                             page, nullptr, GetModuleHandleA(nullptr), nullptr);
  // Border type 1 gives a client edge; kUtf8 lets the names below, in many scripts, go in as
  // written.
  list.CreateList(box, 1, kLargeView, {}, {}, TextEncoding::kUtf8);
  // AddItem refuses an empty or undecodable picture, so every item gets its own copy of these
  // bytes.
  const std::vector<std::uint8_t> avatar(resources::DefaultAvatar().begin(), resources::DefaultAvatar().end());
  for (const Group& group : kGroups) {
    // Expanded flag 1: every group shows its rows from the start.
    const std::int32_t handle = list.AddGroup(group.name, 1);
    for (const Channel& channel : group.channels) {
      ItemInfo info;
      info.groupHandle = handle;
      info.avatarPicture = avatar;
      info.name = channel.name;
      info.signature = channel.signature;
      info.online = 1;
      list.AddItem(info);
    }
  }
  // Texts come back as UTF-8, as they went in.
  auto reporter = [log](const char* event) {
    // `event` is a string literal, so the captured pointer stays valid; for OnGroupClick the
    // handle is a group's, and GetItemInfo reads the group's name.
    return [log, event](std::int32_t handle, std::int32_t, std::int32_t) {
      ItemInfo info;
      list.GetItemInfo(handle, info);
      log(std::string("scripts ") + event + " " + info.name);
    };
  };
  list.SetEventHandlers({.onItemClick = reporter("OnItemClick"),
                         .onItemDoubleClick = reporter("OnItemDoubleClick"),
                         .onGroupClick = reporter("OnGroupClick")});
  return page;
}

HWND ListOfScriptsPage() { return list.listWindow(); }
