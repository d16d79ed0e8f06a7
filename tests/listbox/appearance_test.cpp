// Styles and view modes.
#include "listbox/ops/Operations.h"
#include "tests/support/ListTest.h"

namespace {

// Fixture building a list with group A opened over four items, then group B, so views can be
// compared row by row.
class Appearance : public ListTest {
 protected:
  // Group A (expanded) with four items, then group B: rows A, a1..a4, B.
  QQListBox Filled(std::optional<std::int32_t> view = {}) {
    QQListBox list = MakeList(view);
    const std::int32_t a = list.AddGroup("A", 1);
    for (const char* name : {"a1", "a2", "a3", "a4"}) {
      ItemInfo info = Channel(a, name);
      list.AddItem(info);
    }
    list.AddGroup("B");
    return list;
  }
  // Row heights in row order, groups included.
  std::vector<int> Heights(const QQListBox& list) {
    std::vector<int> heights;
    for (const Row& r : Rows(list)) heights.push_back(r.height);
    return heights;
  }
};

TEST_F(Appearance, style_setters_take_what_is_given_and_default_the_rest) {
  QQListBox list = MakeList({}, {});
  ListState& state = State(list);
  // Each call replaces the whole style. Fields left out go back to their defaults, as the next
  // call shows.
  list.SetGroupStyle({.frameStyle = 2, .hoveredFill = RGB(1, 1, 1)});
  EXPECT_EQ(state.groupColours.frameStyle, 0);  // only 1 means square
  EXPECT_EQ(state.groupColours.hoveredFill, RGB(1, 1, 1));
  list.SetGroupStyle({.frameStyle = 1});
  EXPECT_EQ(state.groupColours.frameStyle, 1);
  EXPECT_EQ(state.groupColours.hoveredFill, RGB(220, 240, 255));  // back to its default

  list.SetItemStyle({.normalFill = RGB(5, 5, 5), .avatarFrame = RGB(6, 6, 6)});
  // This call resets normalFill and avatarFrame, which the previous call had set, to their
  // defaults.
  list.SetItemStyle({.selectedBorder = RGB(9, 9, 9)});
  EXPECT_EQ(state.itemColours.selectedBorder, RGB(9, 9, 9));
  EXPECT_EQ(state.itemColours.normalFill, RGB(255, 255, 255));
  EXPECT_EQ(state.avatarFrameColour, RGB(215, 227, 233));
  EXPECT_EQ(state.spareItemColour, RGB(96, 96, 96));

  // kNoColour is kept as given, and the frame left unset takes its default.
  list.SetIconHoverStyle({.hoverFill = kNoColour});
  EXPECT_EQ(state.iconHoverFillColour, kNoColour);
  EXPECT_EQ(state.iconHoverFrameColour, RGB(206, 138, 67));
}

TEST_F(Appearance, views_resize_item_rows_and_never_group_rows) {
  QQListBox list = Filled();
  EXPECT_EQ(Heights(list), (std::vector<int>{24, 54, 54, 54, 54, 24}));
  ListState& state = State(list);
  state.selectedRow = 3;
  // Row 3 is a3, made 54 high by hand while selected.
  SendMessageA(list.listWindow(), LB_SETITEMHEIGHT, 3, 54);
  list.SetMediumView(1);  // the selected row keeps its height
  // Medium items become 30, but the selected row keeps 54 because the enlarge flag is 1.
  EXPECT_EQ(Heights(list), (std::vector<int>{24, 30, 30, 54, 30, 24}));
  EXPECT_EQ(state.viewMode, 1);
  EXPECT_EQ(state.enlargeSelected, 1);
  // With the flag at 0 every item takes the small height of 20, the selected one too.
  list.SetSmallView(0);
  EXPECT_EQ(Heights(list), (std::vector<int>{24, 20, 20, 20, 20, 24}));
  EXPECT_EQ(state.itemRowHeight, 20);
  list.SetMediumView(1);
  list.SetLargeView();  // the flag stays but the large view ignores it
  EXPECT_EQ(Heights(list), (std::vector<int>{24, 54, 54, 54, 54, 24}));
  EXPECT_EQ(state.enlargeSelected, 1);
  EXPECT_EQ(state.viewMode, 0);

  // Every item takes 33 except row 2, which keeps the large view's 54. Row 3 is still selected yet
  // gets 33, so the last argument names the row that is kept.
  ApplyRowHeight(state, 33, 2);
  EXPECT_EQ(Heights(list), (std::vector<int>{24, 33, 54, 33, 33, 24}));
}

TEST_F(Appearance, redraw_invalidates_the_whole_list) {
  QQListBox list = Filled();
  // Idle first, so no update is pending before Redraw invalidates the list.
  RunUntilIdle();
  RECT update{};
  EXPECT_FALSE(GetUpdateRect(list.listWindow(), &update, FALSE));
  list.Redraw();
  ASSERT_TRUE(GetUpdateRect(list.listWindow(), &update, FALSE));
  RECT client;
  GetClientRect(list.listWindow(), &client);
  EXPECT_EQ(update.right, client.right);
  // The invalid area reaches the client's right and bottom edges.
  EXPECT_EQ(update.bottom, client.bottom);
}

}  // namespace
