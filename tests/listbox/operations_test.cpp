// The remaining operations: removing, updating, lookups, saving, opening
// and closing by call, online changes, flashing and sorting.
#include <filesystem>
#include <fstream>
#include <regex>

#include "listbox/input/Interaction.h"
#include "listbox/input/WindowProcs.h"
#include "listbox/render/PaintRow.h"
#include "tests/support/GdiTest.h"
#include "tests/support/ListTest.h"

namespace fs = std::filesystem;

namespace {

class Operations : public ListTest {
 protected:
  // A (open): a1 online, a2 offline, a3 online; B (closed): b1, b2; C (open, empty).
  // Rows: A 0, a1 1, a2 2, a3 3, B 4, C 5.
  void SetUp() override {
    ListTest::SetUp();
    list = MakeList();
    A = list.AddGroup("A", 1);
    a1 = Add(A, "a1", 1, "n1", "r1");
    a2 = Add(A, "a2", 0, "n2", "");
    a3 = Add(A, "a3", 1, "n3", "r3");
    B = list.AddGroup("B");
    b1 = Add(B, "b1", 1, "n4", "");
    b2 = Add(B, "b2", 0, "n5", "r5");
    C = list.AddGroup("C", 1);
    RunUntilIdle();
  }
  std::int32_t Add(std::int32_t group, const char* name, int online, const char* number, const char* remark) {
    ItemInfo info = Channel(group, name, online);
    info.number = number;
    info.remark = remark;
    list.AddItem(info, std::vector<std::int32_t>{3, 7, 12});
    return info.itemHandle;
  }
  // Every shown element's 项目索引 is its row; every hidden item's is -1.
  void ExpectRowsNumbered() {
    const auto handles = Handles(list);
    for (std::size_t i = 0; i < handles.size(); ++i)
      EXPECT_EQ(Attribute(list, handles[i], "项目索引"), std::to_string(i)) << handles[i];
  }
  std::vector<std::string> Children(std::int32_t group) {
    std::vector<std::string> names;
    for (XmlElement item : State(list).itemDocument->Element(group).children())
      names.push_back(GetTextAttribute(item, attr::kName));
    return names;
  }

  QQListBox list;
  std::int32_t A = 0, a1 = 0, a2 = 0, a3 = 0, B = 0, b1 = 0, b2 = 0, C = 0;
};

TEST_F(Operations, removing_an_item_takes_its_row_and_bitmaps) {
  ListState& state = State(list);
  state.selectedRow = 2;  // a2
  state.hoveredRow = 3;   // a3
  state.hoveredServiceIcon = 2;
  const int bitmaps = GetGdiLiveCounts().bitmaps;
  EXPECT_TRUE(list.RemoveItem(a2));  // offline: two bitmaps
  EXPECT_EQ(GetGdiLiveCounts().bitmaps, bitmaps - 2);
  EXPECT_EQ(Handles(list), (std::vector<std::int32_t>{A, a1, a3, B, C}));
  ExpectRowsNumbered();
  EXPECT_EQ(state.selectedRow, -1);
  EXPECT_EQ(state.hoveredRow, 2);  // a3 moved up, and the hover with it
  EXPECT_TRUE(list.RemoveItem(a3));
  EXPECT_EQ(state.hoveredRow, -1);
  EXPECT_EQ(state.hoveredServiceIcon, 0);
  // An item of a closed group: no row changes.
  EXPECT_TRUE(list.RemoveItem(b1));
  EXPECT_EQ(Handles(list), (std::vector<std::int32_t>{A, a1, B, C}));
  // Refused: a group's handle, a removed item, nothing.
  EXPECT_FALSE(list.RemoveItem(B));
  EXPECT_FALSE(list.RemoveItem(a2));
  EXPECT_FALSE(list.RemoveItem(0));
  EXPECT_EQ(Children(B), std::vector<std::string>{"b2"});
}

// A new avatar takes the old one's place: its bitmaps are deleted, the
// row shows the new picture at once (grey for an offline item), and a
// refused picture stays the caller's.
TEST_F(Operations, an_item_avatar_is_replaced_and_the_old_bitmaps_go) {
  auto solid = [](std::uint32_t colour) {
    const std::vector<std::uint32_t> pixels(20 * 20, colour);
    return CreateBitmapFromPixels(20, 20, pixels.data());
  };
  auto avatarPixel = [&](std::int32_t row) {
    ListState& state = State(list);
    Canvas canvas(128, state.itemRowHeight);
    const RECT rc{0, 0, 128, state.itemRowHeight};
    PaintRow(list.listWindow(), row, &rc, canvas.dc());
    return GetPixel(canvas.dc(), 4 + 2 + 20, state.itemRowHeight / 2);  // the middle of the 40-pixel picture
  };
  const int bitmaps = GetGdiLiveCounts().bitmaps;
  ASSERT_TRUE(list.SetItemAvatar(a1, solid(0x00FF0000)));  // online: the old avatar goes, the new one comes
  EXPECT_EQ(GetGdiLiveCounts().bitmaps, bitmaps);
  EXPECT_EQ(avatarPixel(1), RGB(255, 0, 0));
  ASSERT_TRUE(list.SetItemAvatar(a2, solid(0x000000FF)));  // offline: two go, two come
  EXPECT_EQ(GetGdiLiveCounts().bitmaps, bitmaps);
  const COLORREF grey = avatarPixel(2);
  EXPECT_EQ(GetRValue(grey), GetGValue(grey));
  EXPECT_EQ(GetRValue(grey), 28);  // 255 * 0.11, truncated
  list.SetItemOnline(a2);
  EXPECT_EQ(avatarPixel(2), RGB(0, 0, 255));
  EXPECT_TRUE(list.SetItemAvatar(b1, solid(0x0000FF00)));  // a closed group's item: no row to paint

  HBITMAP refused = solid(0x00FFFFFF);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  EXPECT_FALSE(list.SetItemAvatar(A, refused));
  EXPECT_FALSE(list.SetItemAvatar(99, refused));
  EXPECT_FALSE(list.SetItemAvatar(a1, reinterpret_cast<HBITMAP>(brush)));
  EXPECT_FALSE(list.SetItemAvatar(a1, nullptr));
  EXPECT_FALSE(QQListBox().SetItemAvatar(a1, refused));
  EXPECT_EQ(GetObjectType(refused), OBJ_BITMAP);  // still the caller's
  DeleteObject(refused);
  DeleteObject(brush);
  EXPECT_EQ(avatarPixel(1), RGB(255, 0, 0));
}

TEST_F(Operations, clearing_and_deleting_groups) {
  State(list).selectedRow = 5;  // C
  EXPECT_TRUE(list.ClearItems(A));
  EXPECT_EQ(Handles(list), (std::vector<std::int32_t>{A, B, C}));
  EXPECT_EQ(Attribute(list, A, "已扩展"), "1");
  ExpectRowsNumbered();
  EXPECT_EQ(State(list).selectedRow, 2);  // still C
  EXPECT_FALSE(list.DeleteGroup(b2));     // an item's handle
  EXPECT_TRUE(list.DeleteGroup(B));
  EXPECT_EQ(Handles(list), (std::vector<std::int32_t>{A, C}));
  ExpectRowsNumbered();
  EXPECT_FALSE(list.ClearItems(B));  // gone
  EXPECT_TRUE(list.DeleteGroup());
  EXPECT_TRUE(Handles(list).empty());
  EXPECT_EQ(Xml(list), "<QQ列表 hwnd=\"" + std::to_string(reinterpret_cast<std::intptr_t>(list.listWindow())) +
                           "\" hParent=\"" + std::to_string(reinterpret_cast<std::intptr_t>(parent)) + "\"/>");
  EXPECT_TRUE(list.ClearItems());  // nothing left to clear
}

TEST_F(Operations, clearing_every_item_releases_every_avatar) {
  const int bitmapsBefore = GetGdiLiveCounts().bitmaps;
  EXPECT_TRUE(list.ClearItems());
  EXPECT_EQ(GetGdiLiveCounts().bitmaps, bitmapsBefore - 7);  // five avatars, two grey
  EXPECT_EQ(Handles(list), (std::vector<std::int32_t>{A, B, C}));
  ExpectRowsNumbered();
}

TEST_F(Operations, set_item_info_rewrites_six_values_and_keeps_the_rest) {
  ItemInfo info;
  info.itemHandle = a2;
  info.name = "renamed";
  info.number = "99";
  info.nameColour = RGB(1, 2, 3);
  info.online = 5;
  info.signature = "sig";
  info.remark = "";
  info.groupHandle = B;  // ignored
  list.SetItemInfo(info);
  EXPECT_EQ(Attribute(list, a2, "QQ名称"), "renamed");
  EXPECT_EQ(Attribute(list, a2, "是否在线"), "1");
  EXPECT_EQ(Attribute(list, a2, "名称颜色"), std::to_string(RGB(1, 2, 3)));
  EXPECT_EQ(Attribute(list, a2, "备注信息"), "");
  EXPECT_EQ(Attribute(list, a2, "分组句柄"), std::to_string(A));
  EXPECT_EQ(Attribute(list, a2, "业务图标数组"), "3,7,12");
  EXPECT_EQ(Attribute(list, a2, "头像闪烁"), "0");  // now written, after 头像偏移
  EXPECT_EQ(Attribute(list, a2, "头像偏移"), "0");
  info.itemHandle = B;  // a group: nothing
  list.SetItemInfo(info);
  EXPECT_EQ(Attribute(list, B, "QQ名称"), "");
}

TEST_F(Operations, lookups) {
  ItemInfo dup = Channel(C, "a1");
  list.AddItem(dup);
  EXPECT_EQ(list.FindItemByName("a1"), a1);  // the earlier group's
  EXPECT_EQ(list.FindItemByName("A1"), 0);   // case matters
  EXPECT_EQ(list.FindItemByNumber("n5"), b2);  // closed groups too
  EXPECT_EQ(list.FindItemByRemark(""), a2);
  EXPECT_EQ(list.FindItemByAttribute("QQ号码"_gbk, "n3"), a3);
  EXPECT_EQ(list.FindGroupByName("B"), B);
  EXPECT_EQ(list.FindGroupByName("a1"), 0);  // never an item
  EXPECT_EQ(list.GetGroupName(B), "B");
  EXPECT_EQ(list.GetGroupName(a1), "");
  EXPECT_EQ(list.GetRowHandle(0), A);
  EXPECT_EQ(list.GetRowHandle(99), -1);
  ItemInfo info;
  info.name = "untouched";
  EXPECT_FALSE(list.GetSelectedItemInfo(info));
  EXPECT_EQ(info.name, "untouched");
  list.SelectItem(B);
  ASSERT_TRUE(list.GetSelectedItemInfo(info));
  EXPECT_EQ(info.name, "B");
  EXPECT_EQ(QQListBox().FindItemByName("a1"), 0);
}

TEST_F(Operations, save_to_file_writes_utf8_xml_whole_or_not_at_all) {
  const fs::path folder = fs::temp_directory_path() / ("znv-save-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path file = folder / "列表.xml";
  list.SaveToFile(Utf8ToGbk(file.string()));
  std::ifstream in(file);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_NE(text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), std::string::npos);
  EXPECT_NE(text.find("<QQ列表 hwnd="), std::string::npos);
  EXPECT_NE(text.find("QQ名称=\"a2\""), std::string::npos);
  // A path that cannot be written leaves no trace and spoils nothing.
  std::ofstream(folder / "plain") << "x";
  list.SaveToFile(Utf8ToGbk((folder / "plain" / "list.xml").string()));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
  fs::remove_all(folder);
}

// A list created for UTF-8 takes texts GBK cannot hold, four-byte
// characters among them, and gives them back unchanged through every
// operation; broken UTF-8 is kept with U+FFFD in place of each broken
// sequence, and found again by the same bytes. The file it saves is the
// file a GBK list with the same texts saves.
TEST_F(Operations, a_utf8_list_takes_and_gives_texts_in_any_script) {
  QQListBox utf8 = MakeList({}, {}, TextEncoding::kUtf8);
  const std::int32_t news = utf8.AddGroup("新闻 · 𠀀 🌍", 1);
  const struct {
    std::string given, kept, number;
  } items[] = {
      {"قناة الجزيرة", "قناة الجزيرة", "ar"},
      {"한국방송 📺", "한국방송 📺", "ko"},
      {"Первый канал", "Первый канал", "ru"},
      {"bad\xFF" "name\xE4\xB8", "bad\uFFFDname\uFFFD", "broken"},
  };
  std::vector<std::int32_t> handles;
  for (const auto& item : items) {
    ItemInfo info = Channel(news, "", 1);
    info.name = item.given;
    info.number = item.number;
    info.remark = item.given + " ✓";
    ASSERT_TRUE(utf8.AddItem(info));
    handles.push_back(info.itemHandle);
  }
  for (std::size_t i = 0; i < std::size(items); ++i) {
    SCOPED_TRACE(items[i].number);
    ItemInfo info;
    ASSERT_TRUE(utf8.GetItemInfo(handles[i], info));
    EXPECT_EQ(info.name, items[i].kept);
    EXPECT_EQ(info.remark, items[i].kept + " ✓");
    EXPECT_EQ(utf8.FindItemByName(items[i].given), handles[i]);
    EXPECT_EQ(utf8.FindItemByName(items[i].kept), handles[i]);
    EXPECT_EQ(utf8.FindItemByRemark(items[i].given + " ✓"), handles[i]);
    EXPECT_EQ(utf8.FindItemByAttribute("QQ号码", items[i].number), handles[i]);
  }
  EXPECT_EQ(utf8.FindGroupByName("新闻 · 𠀀 🌍"), news);
  EXPECT_EQ(utf8.GetGroupName(news), "新闻 · 𠀀 🌍");
  ItemInfo renamed;
  utf8.GetItemInfo(handles[0], renamed);
  renamed.name = "כאן 11";
  utf8.SetItemInfo(renamed);
  EXPECT_EQ(utf8.FindItemByName("כאן 11"), handles[0]);
  EXPECT_EQ(Attribute(utf8, handles[0], "QQ名称"), "כאן 11");
  // Typing finds names in the list's own encoding.
  EXPECT_TRUE(CharTyped(State(utf8), U'П'));
  EXPECT_EQ(utf8.GetSelectedItemInfo(renamed) ? renamed.name : "", "Первый канал");

  // The same Chinese and Latin texts through either door make one file.
  QQListBox gbk = MakeList();
  QQListBox twin = MakeList({}, {}, TextEncoding::kUtf8);
  for (auto [target, texts] : {std::pair{&gbk, TextEncoding::kGbk}, {&twin, TextEncoding::kUtf8}}) {
    auto text = [texts](const char* utf8Text) {
      return texts == TextEncoding::kGbk ? Utf8ToGbk(utf8Text) : std::string(utf8Text);
    };
    HandleCounter() = 20000;
    ItemInfo info = Channel(target->AddGroup(text("央视")), "", 1);
    info.name = text("中央电视台 CCTV-1");
    info.signature = text("综合");
    target->AddItem(info);
  }
  const fs::path folder = fs::temp_directory_path() / ("znv-save-utf8-" + std::to_string(getpid()));
  fs::create_directories(folder);
  gbk.SaveToFile(Utf8ToGbk((folder / "甲.xml").string()));
  twin.SaveToFile((folder / "乙.xml").string());
  auto saved = [](const fs::path& path) {
    std::ifstream in(path);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // Window and bitmap handles differ from list to list.
    return std::regex_replace(text, std::regex("\"[0-9]+\""), "\"#\"");
  };
  const std::string savedGbk = saved(folder / "甲.xml");
  EXPECT_NE(savedGbk.find("QQ名称=\"中央电视台 CCTV-1\""), std::string::npos);
  EXPECT_EQ(savedGbk, saved(folder / "乙.xml"));
  fs::remove_all(folder);
}

TEST_F(Operations, expanding_and_collapsing_by_call) {
  const auto before = Handles(list);
  EXPECT_TRUE(list.ExpandGroup(A));  // already open: nothing
  EXPECT_EQ(Handles(list), before);
  EXPECT_FALSE(list.ExpandGroup(a1));
  EXPECT_FALSE(list.CollapseGroup(12345));
  EXPECT_TRUE(list.ExpandGroup(B));
  EXPECT_EQ(Handles(list), (std::vector<std::int32_t>{A, a1, a2, a3, B, b1, b2, C}));
  ExpectRowsNumbered();
  list.CollapseAllGroups();
  EXPECT_EQ(Handles(list), (std::vector<std::int32_t>{A, B, C}));
  EXPECT_EQ(Attribute(list, C, "已扩展"), "0");
  list.ExpandAllGroups();
  EXPECT_EQ(Handles(list), (std::vector<std::int32_t>{A, a1, a2, a3, B, b1, b2, C}));
  ExpectRowsNumbered();
}

TEST_F(Operations, sorting_puts_online_items_first_on_the_same_rows) {
  ItemInfo a4 = Channel(A, "a4", 0);
  list.AddItem(a4);  // A: a1 on, a2 off, a3 on, a4 off
  State(list).selectedRow = 2;
  list.SortAllGroups();
  EXPECT_EQ(Children(A), (std::vector<std::string>{"a1", "a3", "a2", "a4"}));
  EXPECT_EQ(Handles(list), (std::vector<std::int32_t>{A, a1, a3, a2, a4.itemHandle, B, C}));
  ExpectRowsNumbered();
  EXPECT_EQ(State(list).selectedRow, 2);  // the row position, now showing a3
  EXPECT_EQ(Children(B), (std::vector<std::string>{"b1", "b2"}));
  EXPECT_EQ(Attribute(list, b2, "项目索引"), "-1");  // closed: the document only
  // The rebuilt elements are found by handle as before.
  ItemInfo info;
  EXPECT_TRUE(list.GetItemInfo(a2, info));
  EXPECT_EQ(info.name, "a2");
}

TEST_F(Operations, online_changes_with_a_blink) {
  // Each repaint of a2's row (2) shows what 是否在线 says at that moment.
  std::vector<std::string> seen;
  HostCallbacks callbacks;
  callbacks.surfaceChanged = [&](HWND, const RECT& r) {
    if (r.top == 24 + 54 && r.bottom == 24 + 2 * 54) seen.push_back(Attribute(list, a2, "是否在线"));
  };
  SetHostCallbacks(callbacks);
  const DWORD start = GetTickCount();
  EXPECT_TRUE(list.SetItemOnline(a2, 200));
  EXPECT_EQ(GetTickCount() - start, 800u);  // four pauses, on the test clock
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "0", "1", "0", "1"}));
  seen.clear();
  EXPECT_TRUE(list.SetItemOnline(a2, 200));  // already online: nothing drawn
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(list.SetItemOffline(a2));
  EXPECT_TRUE(list.SetItemOffline(a2));  // again: rewritten and repainted
  EXPECT_EQ(seen, (std::vector<std::string>{"0", "0"}));
  SetHostCallbacks({});
  // A closed group's item: at once, no drawing; its grey avatar made once.
  EXPECT_EQ(Attribute(list, b1, "灰度头像句柄"), "0");
  EXPECT_TRUE(list.SetItemOffline(b1));
  const std::string grey = Attribute(list, b1, "灰度头像句柄");
  EXPECT_NE(grey, "0");
  EXPECT_TRUE(list.SetItemOnline(b1, 200));
  EXPECT_EQ(Attribute(list, b1, "灰度头像句柄"), grey);
  EXPECT_FALSE(list.SetItemOnline(A));  // groups have no online state
  EXPECT_FALSE(list.SetItemOffline(-1));
}

TEST_F(Operations, a_blink_survives_its_item_being_removed_meanwhile) {
  // A message handled during the blink removes the item.
  PostMessageA(parent, WM_USER + 9, 0, 0);
  static QQListBox* target = nullptr;
  static std::int32_t victim = 0;
  target = &list;
  victim = a2;
  const WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(parent, GWLP_WNDPROC));
  static WNDPROC chained = nullptr;
  chained = original;
  SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER + 9) target->RemoveItem(victim);
    return CallWindowProcA(chained, h, m, w, l);
  }));
  EXPECT_TRUE(list.SetItemOnline(a2, 50));
  EXPECT_FALSE(list.GetRowHandle(2) == a2);
  SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
}

TEST_F(Operations, flashing_on_the_timer_follows_the_item) {
  auto offset = [&](std::int32_t h) { return Attribute(list, h, "头像偏移"); };
  auto tick = [] {
    AdvanceClock(300);
    RunUntilIdle();
  };
  list.StartAvatarFlash(a1);
  list.StartAvatarFlash(a1);  // once only
  EXPECT_EQ(TheFlashList().size(), 1u);
  tick();
  EXPECT_EQ(offset(a1), "1");
  tick();
  EXPECT_EQ(offset(a1), "0");
  tick();
  EXPECT_EQ(offset(a1), "1");
  list.StopAvatarFlash(a1);
  list.StartAvatarFlash(a1);  // before the tick: the waiting entry is reused
  EXPECT_EQ(TheFlashList().size(), 1u);
  list.StopAvatarFlash(a1);
  tick();
  EXPECT_EQ(offset(a1), "0");
  EXPECT_TRUE(TheFlashList().empty());
  // Sorted while flashing: still flashing, and still stoppable.
  list.StartAvatarFlash(a3);
  list.SortAllGroups();
  tick();
  EXPECT_EQ(offset(a3), "1");
  list.StopAvatarFlash(a3);
  tick();
  EXPECT_EQ(offset(a3), "0");
  EXPECT_TRUE(TheFlashList().empty());
  // Removed while flashing: its entry goes at the next tick.
  list.StartAvatarFlash(b2);
  list.RemoveItem(b2);
  tick();
  EXPECT_TRUE(TheFlashList().empty());
}

// Every list has its own flash timer; lists started together still jump
// once a period each, and a list whose window is gone leaves the flash list.
TEST_F(Operations, lists_flashing_together_each_jump_once_a_period) {
  QQListBox other;
  HWND otherParent = TopLevel("other", 140, 0, 128, 384);
  ASSERT_TRUE(other.CreateList(otherParent));
  ItemInfo info = Channel(other.AddGroup("X", 1), "x1");
  ASSERT_TRUE(other.AddItem(info));
  list.StartAvatarFlash(a1);
  other.StartAvatarFlash(info.itemHandle);
  AdvanceClock(300);
  RunUntilIdle();
  EXPECT_EQ(Attribute(list, a1, "头像偏移"), "1");
  EXPECT_EQ(Attribute(other, info.itemHandle, "头像偏移"), "1");
  DestroyWindow(otherParent);
  AdvanceClock(300);
  RunUntilIdle();
  EXPECT_EQ(Attribute(list, a1, "头像偏移"), "0");
  EXPECT_EQ(TheFlashList().size(), 1u);
  list.StopAvatarFlash(a1);
  AdvanceClock(300);
  RunUntilIdle();
  EXPECT_TRUE(TheFlashList().empty());
}

}  // namespace
