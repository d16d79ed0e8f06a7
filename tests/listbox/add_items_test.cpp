// Adding groups and items: the document byte for byte, the rows, the
// refusals, and reading items back.
#include "tests/support/ListTest.h"

namespace {

// Needs nothing beyond the shared list helpers.
class AddItems : public ListTest {};

TEST_F(AddItems, groups_and_items_write_their_attributes_in_order) {
  QQListBox list = MakeList();
  // Each test starts the handle counter fresh, so the first group takes 10001.
  const std::int32_t group = list.AddGroup("央视频道"_gbk, 1, RGB(255, 0, 0));
  ASSERT_EQ(group, 10001);
  ItemInfo info = Channel(group, "CCTV-1 综合", 0);
  info.number = "1";
  info.signature = "index.asp?id=1&x=<2>";
  info.remark = "备注"_gbk;
  info.nameColour = RGB(0, 0, 128);
  // The item takes the next handle, 10002. Its icons 3 and 5 are written as a count and a comma
  // list.
  ASSERT_TRUE(list.AddItem(info, std::vector<std::int32_t>{3, 5}));
  EXPECT_EQ(info.itemHandle, 10002);
  ItemInfo plain = Channel(group, "CCTV-2");
  ASSERT_TRUE(list.AddItem(plain));

  const std::string avatar = Attribute(list, 10002, "头像图标句柄");
  const std::string grey = Attribute(list, 10002, "灰度头像句柄");
  const std::string avatar2 = Attribute(list, 10003, "头像图标句柄");
  EXPECT_NE(avatar, "0");
  EXPECT_NE(grey, "0");  // offline: a grey avatar from the start
  const std::string root = "<QQ列表 hwnd=\"" + std::to_string(reinterpret_cast<std::intptr_t>(list.listWindow())) +
                           "\" hParent=\"" + std::to_string(reinterpret_cast<std::intptr_t>(parent)) + "\">";
  // Attributes come out in a fixed order for each kind. & and < are escaped but > is not. Colours
  // are COLORREF numbers: RGB(255,0,0) is 255, and RGB(0,0,128) is 128 shifted left 16, which is
  // 8388608. The second item is online, so its grey avatar is 0.
  EXPECT_EQ(Xml(list),
            root +
                "<Item10001 项目类别=\"分组\" 分组名称=\"央视频道\" 项目句柄=\"10001\" 名称颜色=\"255\" 已扩展=\"1\" "
                "项目索引=\"0\">"
                "<Item10002 项目句柄=\"10002\" 项目类别=\"项目\" 分组句柄=\"10001\" QQ名称=\"CCTV-1 综合\" "
                "QQ号码=\"1\" 个性签名=\"index.asp?id=1&amp;x=&lt;2>\" 名称颜色=\"8388608\" 业务图标数量=\"2\" "
                "业务图标数组=\"3,5\" 备注信息=\"备注\" 头像图标句柄=\"" +
                avatar + "\" 灰度头像句柄=\"" + grey +
                "\" 头像宽度=\"40\" 头像高度=\"40\" 是否在线=\"0\" 项目索引=\"1\"/>"
                "<Item10003 项目句柄=\"10003\" 项目类别=\"项目\" 分组句柄=\"10001\" QQ名称=\"CCTV-2\" QQ号码=\"\" "
                "个性签名=\"\" 名称颜色=\"0\" 业务图标数量=\"0\" 备注信息=\"\" 头像图标句柄=\"" +
                avatar2 +
                "\" 灰度头像句柄=\"0\" 头像宽度=\"40\" 头像高度=\"40\" 是否在线=\"1\" 项目索引=\"2\"/>"
                "</Item10001></QQ列表>");
  // In the default view group rows are 24 high and item rows 54.
  EXPECT_EQ(Rows(list), (std::vector<Row>{{10001, 24}, {10002, 54}, {10003, 54}}));
}

TEST_F(AddItems, groups_take_consecutive_handles_and_rows_at_the_end) {
  QQListBox list = MakeList(2);
  EXPECT_EQ(list.AddGroup("A"), 10001);
  ItemInfo a1 = Channel(10001, "a1");
  ASSERT_TRUE(list.AddItem(a1));  // collapsed: no row
  // B takes 10003 because a1 used 10002; groups and items draw from one counter.
  EXPECT_EQ(list.AddGroup("B", 0), 10003);
  EXPECT_EQ(Rows(list), (std::vector<Row>{{10001, 24}, {10003, 24}}));
  EXPECT_EQ(Attribute(list, 10001, "项目索引"), "0");
  EXPECT_EQ(Attribute(list, 10003, "项目索引"), "1");
  EXPECT_EQ(Attribute(list, 10003, "已扩展"), "0");
  // An item without a row has index -1.
  EXPECT_EQ(Attribute(list, 10002, "项目索引"), "-1");
  // The count covers groups and items alike: A, a1 and B.
  EXPECT_EQ(State(list).entriesAdded, 3);
}

TEST_F(AddItems, an_item_of_an_expanded_group_goes_below_its_siblings_and_the_rows_after_follow) {
  QQListBox list = MakeList(1);  // medium view: item rows of 30
  const std::int32_t a = list.AddGroup("A", 1);
  ItemInfo a1 = Channel(a, "a1");
  list.AddItem(a1);
  const std::int32_t b = list.AddGroup("B");
  ListState& state = State(list);
  // Hover and selection are set by hand to see whether the insertion moves them.
  state.hoveredRow = 2;  // B's row
  state.selectedRow = 1;
  ItemInfo a2 = Channel(a, "a2");
  ASSERT_TRUE(list.AddItem(a2));
  // a2 lands after a1 inside A, which pushes B from row 2 to 3.
  EXPECT_EQ(Rows(list), (std::vector<Row>{{a, 24}, {a1.itemHandle, 30}, {a2.itemHandle, 30}, {b, 24}}));
  EXPECT_EQ(Attribute(list, a2.itemHandle, "项目索引"), "2");
  EXPECT_EQ(Attribute(list, b, "项目索引"), "3");
  // Hover and selection stay on their rows: B is still hovered.
  EXPECT_EQ(state.hoveredRow, 3);
  // Row 1 lies before the insertion point, so it keeps the selection.
  EXPECT_EQ(state.selectedRow, 1);
  // An expanded group whose rows end the list gets new rows at the end.
  const std::int32_t c = list.AddGroup("C", 1);
  ItemInfo c1 = Channel(c, "c1"), c2 = Channel(c, "c2");
  list.AddItem(c1);
  list.AddItem(c2);
  EXPECT_EQ(Rows(list).back(), (Row{c2.itemHandle, 30}));
  // The rows are A, a1, a2, B, C, c1, c2, so c2 is row 6.
  EXPECT_EQ(Attribute(list, c2.itemHandle, "项目索引"), "6");
}

TEST_F(AddItems, refusals_take_no_handle) {
  QQListBox list = MakeList();
  const std::int32_t group = list.AddGroup("A");
  ItemInfo item = Channel(group, "a");
  ASSERT_TRUE(list.AddItem(item));
  QQListBox other;
  // A second list, whose group this list must refuse.
  ASSERT_TRUE(other.CreateList(TopLevel("other", 0, 0, 50, 50)));
  const std::int32_t otherGroup = other.AddGroup("X");

  ItemInfo broken = Channel(group, "broken");
  // Bytes that begin like a bitmap header but are far too short to read.
  broken.avatarPicture = {'B', 'M', 1, 2, 3};
  ItemInfo empty = Channel(group, "empty");
  empty.avatarPicture.clear();
  const struct {
    const char* name;
    ItemInfo info;
  } cases[] = {
      {"group -1", Channel(-1, "x")},
      {"group 0", Channel(0, "x")},
      {"an item's handle", Channel(item.itemHandle, "x")},
      {"another list's group", Channel(otherGroup, "x")},
      {"no such handle", Channel(99, "x")},
      {"no picture", empty},
      {"a picture that cannot be read", broken},
  };
  const std::string before = Xml(list);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A refusal must not advance the shared counter, so the next handle stays the same across
    // every case.
    const std::int32_t next = HandleCounter() + 1;
    ItemInfo info = c.info;
    EXPECT_FALSE(list.AddItem(info));
    EXPECT_EQ(HandleCounter() + 1, next);
  }
  // No refusal may change the document either.
  EXPECT_EQ(Xml(list), before);
}

TEST_F(AddItems, get_item_info_reads_items_and_groups_back) {
  QQListBox list = MakeList();
  const std::int32_t group = list.AddGroup("央视"_gbk, 0, RGB(1, 2, 3));
  ItemInfo in = Channel(group, "CCTV-5 体育", 0);
  in.number = "5";
  in.signature = "sig";
  in.remark = "rem";
  in.nameColour = RGB(9, 8, 7);
  list.AddItem(in, std::vector<std::int32_t>{4, 9, 12});

  ItemInfo out;
  // The preset bytes show that reading an item leaves the picture field alone.
  out.avatarPicture = {1, 2, 3};
  std::vector<std::int32_t> icons;
  ASSERT_TRUE(list.GetItemInfo(in.itemHandle, out, &icons));
  EXPECT_EQ(out.itemHandle, in.itemHandle);
  EXPECT_EQ(out.groupHandle, group);
  EXPECT_EQ(out.name, in.name);
  EXPECT_EQ(out.number, "5");
  EXPECT_EQ(out.nameColour, RGB(9, 8, 7));
  EXPECT_EQ(out.online, 0);
  EXPECT_EQ(out.signature, "sig");
  EXPECT_EQ(out.remark, "rem");
  EXPECT_EQ(out.avatarPicture, (std::vector<std::uint8_t>{1, 2, 3}));  // untouched
  EXPECT_EQ(icons, (std::vector<std::int32_t>{4, 9, 12}));

  ItemInfo groupInfo;
  // A group has no icons, so the preset vector comes back empty.
  icons = {7};
  ASSERT_TRUE(list.GetItemInfo(group, groupInfo, &icons));
  EXPECT_EQ(groupInfo.name, "央视"_gbk);
  EXPECT_EQ(groupInfo.nameColour, RGB(1, 2, 3));
  // A group has no group of its own, so its group handle reads 0.
  EXPECT_EQ(groupInfo.groupHandle, 0);
  EXPECT_TRUE(groupInfo.number.empty());
  EXPECT_TRUE(icons.empty());

  // Zero, a negative and an unused handle are all refused.
  for (std::int32_t bad : {0, -5, 99999999}) EXPECT_FALSE(list.GetItemInfo(bad, out)) << bad;
}

TEST_F(AddItems, two_lists_share_one_counter_and_never_see_each_others_handles) {
  QQListBox first = MakeList();
  QQListBox second;
  ASSERT_TRUE(second.CreateList(TopLevel("other", 0, 0, 50, 50)));
  EXPECT_EQ(first.AddGroup("A"), 10001);
  // Because the counter is shared, the second list's first group gets 10002.
  EXPECT_EQ(second.AddGroup("B"), 10002);
  ItemInfo info;
  // Each list only answers for handles it made.
  EXPECT_FALSE(first.GetItemInfo(10002, info));
  EXPECT_TRUE(second.GetItemInfo(10002, info));
}

}  // namespace
