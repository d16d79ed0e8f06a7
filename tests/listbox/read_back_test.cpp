// Walking a list through the control's own calls: rows, what a handle
// names, groups and their items, open or closed, and avatars.
#include "platform/picture/Picture.h"
#include "tests/support/ListTest.h"

namespace {

class ReadBack : public ListTest {
 protected:
  // 新闻 (open): CCTV-1, CCTV-2 (offline); 体育 (closed): CCTV-5; 空 (open, empty).
  void SetUp() override {
    ListTest::SetUp();
    list = MakeList(kSmallView);
    // The second argument 1 opens the group; 体育, added without it, starts closed.
    news = list.AddGroup(Utf8ToGbk("新闻"), 1);
    cctv1 = Add(news, "CCTV-1");
    // Online 0 makes CCTV-2 an offline channel.
    cctv2 = Add(news, "CCTV-2", 0);
    sport = list.AddGroup(Utf8ToGbk("体育"));
    cctv5 = Add(sport, "CCTV-5");
    empty = list.AddGroup(Utf8ToGbk("空"), 1);
  }
  // This uses EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions
  // returning void. AddItem writes the new handle into info.
  std::int32_t Add(std::int32_t group, const std::string& name, std::int32_t online = 1) {
    ItemInfo info = Channel(group, name, online);
    EXPECT_TRUE(list.AddItem(info));
    return info.itemHandle;
  }

  QQListBox list;
  std::int32_t news = 0, cctv1 = 0, cctv2 = 0, sport = 0, cctv5 = 0, empty = 0;
};

TEST_F(ReadBack, walks_groups_and_items_in_order_whether_shown_or_not) {
  // Groups come back in the order they were added.
  EXPECT_EQ(list.GetGroups(), (std::vector{news, sport, empty}));
  EXPECT_EQ(list.GetGroupItems(news), (std::vector{cctv1, cctv2}));
  EXPECT_EQ(list.GetGroupItems(sport), (std::vector{cctv5}));  // closed: no rows, still its items
  EXPECT_TRUE(list.GetGroupItems(empty).empty());
  // An item handle, 0, -1 or an unknown handle each give an empty list rather than a failure.
  for (std::int32_t notGroup : {cctv1, 0, -1, 99999}) EXPECT_TRUE(list.GetGroupItems(notGroup).empty()) << notGroup;

  EXPECT_EQ(list.GetItemGroup(cctv2), news);
  EXPECT_EQ(list.GetItemGroup(cctv5), sport);
  for (std::int32_t notItem : {news, 0, -1, 99999}) EXPECT_EQ(list.GetItemGroup(notItem), 0) << notItem;

  const struct {
    std::int32_t handle;
    HandleKind kind;
  } kinds[] = {{news, HandleKind::kGroup}, {empty, HandleKind::kGroup}, {cctv1, HandleKind::kItem},
               {cctv5, HandleKind::kItem}, {0, HandleKind::kNone},      {-1, HandleKind::kNone},
               {99999, HandleKind::kNone}};
  for (const auto& k : kinds) EXPECT_EQ(list.GetHandleKind(k.handle), k.kind) << k.handle;

  // Every row the walk finds is the row the list box has.
  EXPECT_EQ(list.GetRowCount(), 5);  // 新闻, CCTV-1, CCTV-2, 体育, 空
  EXPECT_EQ(list.GetRowCount(), static_cast<std::int32_t>(Handles(list).size()));
  // A removed item's handle stops naming anything, and deleting 体育 below takes CCTV-5 out with it.
  ASSERT_TRUE(list.RemoveItem(cctv1));
  EXPECT_EQ(list.GetGroupItems(news), (std::vector{cctv2}));
  EXPECT_EQ(list.GetHandleKind(cctv1), HandleKind::kNone);
  ASSERT_TRUE(list.DeleteGroup(sport));
  EXPECT_EQ(list.GetGroups(), (std::vector{news, empty}));
  EXPECT_EQ(list.GetItemGroup(cctv5), 0);
}

TEST_F(ReadBack, tells_open_groups_as_shown_and_counts_rows_under_a_filter) {
  EXPECT_TRUE(list.IsGroupExpanded(news));
  EXPECT_FALSE(list.IsGroupExpanded(sport));
  EXPECT_FALSE(list.IsGroupExpanded(cctv1));
  EXPECT_FALSE(list.IsGroupExpanded(0));
  list.CollapseGroup(news);
  list.ExpandGroup(sport);
  EXPECT_FALSE(list.IsGroupExpanded(news));
  EXPECT_TRUE(list.IsGroupExpanded(sport));
  // Closed 新闻 gives one row, open 体育 gives two, and 空 gives one, for 4 in all.
  EXPECT_EQ(list.GetRowCount(), 4);  // 新闻, 体育, CCTV-5, 空
  EXPECT_EQ(list.GetRowCount(), static_cast<std::int32_t>(Handles(list).size()));

  // A filter opens the closed group it finds a match in, in the view alone.
  list.CollapseGroup(sport);
  // Only CCTV-5 matches, so just two rows stay shown.
  ASSERT_TRUE(list.SetFilter("CCTV-5"));
  EXPECT_TRUE(list.IsGroupExpanded(sport));
  EXPECT_EQ(list.GetRowCount(), 2);
  EXPECT_EQ(list.GetGroupItems(news), (std::vector{cctv1, cctv2}));  // the walk still sees everything
  list.ClearFilter();
  // The opening done by the filter was never stored, so clearing the filter brings back the closed
  // state set before it.
  EXPECT_FALSE(list.IsGroupExpanded(sport));
}

TEST_F(ReadBack, gives_avatars_back_as_given_never_greyed) {
  // Every channel starts with the default avatar; offline CCTV-2 must give it back unchanged too,
  // not greyed.
  const Image given = *DecodeImage(resources::DefaultAvatar());
  for (std::int32_t item : {cctv1, cctv2}) {  // online and offline alike
    AvatarPixels avatar;
    ASSERT_TRUE(list.GetItemAvatar(item, avatar)) << item;
    EXPECT_EQ(avatar.width, given.width);
    EXPECT_EQ(avatar.height, given.height);
    EXPECT_EQ(avatar.pixels, given.pixels) << item;
  }
  const std::vector<std::uint32_t> pixels{0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000};
  // A 3 x 2 picture reads back with the same size, and its pixels in the same order.
  ASSERT_TRUE(list.SetItemAvatar(cctv2, CreateBitmapFromPixels(3, 2, pixels.data())));
  AvatarPixels avatar;
  ASSERT_TRUE(list.GetItemAvatar(cctv2, avatar));
  EXPECT_EQ(avatar.width, 3);
  EXPECT_EQ(avatar.height, 2);
  EXPECT_EQ(avatar.pixels, pixels);

  // A failed read leaves the output as it was, so the 7 stays.
  AvatarPixels untouched{1, 1, {7}};
  for (std::int32_t notItem : {news, 0, 99999}) EXPECT_FALSE(list.GetItemAvatar(notItem, untouched)) << notItem;
  EXPECT_EQ(untouched.pixels, std::vector<std::uint32_t>{7});
}

TEST_F(ReadBack, answers_nothing_without_a_list) {
  // This list has no window. The handles left by SetUp are still used against it, and each query
  // gives its empty answer.
  const QQListBox none;
  AvatarPixels avatar;
  EXPECT_EQ(none.GetRowCount(), 0);
  EXPECT_EQ(none.GetHandleKind(news), HandleKind::kNone);
  EXPECT_TRUE(none.GetGroups().empty());
  EXPECT_TRUE(none.GetGroupItems(news).empty());
  EXPECT_EQ(none.GetItemGroup(cctv1), 0);
  EXPECT_FALSE(none.IsGroupExpanded(news));
  EXPECT_FALSE(none.GetItemAvatar(cctv1, avatar));
}

}  // namespace
