// The list in a live window, driven by injected input: hover, clicks,
// double clicks, right clicks, service icons, groups opening and closing,
// the selection with its enlarged row, and the events a program hears.
#include "listbox/core/Rows.h"
#include "listbox/input/Interaction.h"
#include "listbox/core/Values.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ListTest.h"

namespace {

class Interaction : public ListTest {
 protected:
  // Rows: A (open) 0, a1 1 (icons 1 and 2), a2 2, B (closed, three items) 3, C (empty) 4.
  void Build(std::optional<std::int32_t> view = {}, std::optional<std::int32_t> enlarge = {}) {
    list = MakeList(view, enlarge);
    const Image icon{16, 16, std::vector<std::uint32_t>(256, 0x0000FF)};
    list.AddServiceIcon(test_images::Bmp(icon, 24));
    list.AddServiceIcon(test_images::Bmp(icon, 24));
    A = list.AddGroup("A", 1);
    ItemInfo info = Channel(A, "a1");
    list.AddItem(info, std::vector<std::int32_t>{1, 2});
    a1 = info.itemHandle;
    info = Channel(A, "a2");
    list.AddItem(info);
    a2 = info.itemHandle;
    B = list.AddGroup("B");
    for (const char* name : {"b1", "b2", "b3"}) {
      info = Channel(B, name);
      list.AddItem(info);
    }
    C = list.AddGroup("C");
    names = {{A, "A"}, {a1, "a1"}, {a2, "a2"}, {B, "B"}, {C, "C"}};
    auto record = [this](const char* event) {
      return [this, event](std::int32_t h, std::int32_t x, std::int32_t y) {
        EXPECT_NE(h, -1) << event;  // no event ever names no item
        log.push_back(std::string(event) + " " + (names.count(h) ? names[h] : std::to_string(h)) + " " +
                      std::to_string(x) + " " + std::to_string(y));
      };
    };
    list.SetEventHandlers({record("ItemClick"), record("ItemDoubleClick"), record("ItemRightDown"),
                           record("RowEnter"), record("RowLeave"), record("GroupClick"), record("GroupDoubleClick"),
                           record("GroupRightDown"), record("ServiceIconClick")});
    // Repaints of whole rows show in the log as "paint <row>".
    HostCallbacks callbacks;
    callbacks.surfaceChanged = [this](HWND, const RECT& r) {
      const auto count = SendMessageA(list.listWindow(), LB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        RECT row{};
        SendMessageA(list.listWindow(), LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&row));
        if (row.top == r.top && row.bottom == r.bottom && row.left == r.left) log.push_back("paint " + std::to_string(i));
      }
    };
    SetHostCallbacks(callbacks);
    RunUntilIdle();
    log.clear();
  }
  void TearDown() override {
    SetHostCallbacks({});
    ListTest::TearDown();
  }

  void Move(int x, int y) {
    InjectMouseMove(x, y);
    RunUntilIdle();
  }
  void LeftClick(int x, int y) {
    AdvanceClock(1000);  // never a double click by accident
    Click(MouseButton::Left, x, y);
  }
  void DoubleClick(int x, int y) {
    AdvanceClock(1000);
    Click(MouseButton::Left, x, y);
    AdvanceClock(100);
    Click(MouseButton::Left, x, y);
  }
  std::vector<std::string> Events() {
    std::vector<std::string> events;
    for (const std::string& line : log)
      if (line.rfind("paint", 0) != 0) events.push_back(line);
    log.clear();
    return events;
  }
  std::vector<std::string> Taken() {
    auto taken = log;
    log.clear();
    return taken;
  }
  std::vector<int> Heights() {
    std::vector<int> heights;
    for (const Row& r : Rows(list)) heights.push_back(r.height);
    return heights;
  }

  QQListBox list;
  std::int32_t A = 0, a1 = 0, a2 = 0, B = 0, C = 0;
  std::map<std::int32_t, std::string> names;
  std::vector<std::string> log;
};

TEST_F(Interaction, hover_repaints_the_old_row_then_the_new_one_around_the_events) {
  Build();
  Move(10, 30);  // onto a1 (rows 24-77)
  EXPECT_EQ(Taken(), (std::vector<std::string>{"paint 1", "RowEnter a1 10 30"}));
  Move(11, 40);  // within a1
  EXPECT_EQ(Taken(), (std::vector<std::string>{}));
  Move(12, 90);  // onto a2
  EXPECT_EQ(Taken(), (std::vector<std::string>{"paint 1", "RowLeave a1 12 90", "paint 2", "RowEnter a2 12 90"}));
  Move(12, 300);  // below the rows
  EXPECT_EQ(Taken(), (std::vector<std::string>{"paint 2", "RowLeave a2 12 300"}));
  Move(12, 5);  // from below the rows onto A: enter only
  EXPECT_EQ(Taken(), (std::vector<std::string>{"paint 0", "RowEnter A 12 5"}));
  InjectMouseLeft();
  RunUntilIdle();
  EXPECT_EQ(Taken(), (std::vector<std::string>{"paint 0", "RowLeave A 0 0"}));
  EXPECT_EQ(State(list).hoveredRow, -1);
}

TEST_F(Interaction, a_click_on_a_header_opens_and_closes_its_group) {
  Build();
  LeftClick(60, 140);  // B's header, row 3
  const auto taken = Taken();
  const auto click = std::find(taken.begin(), taken.end(), "GroupClick B 60 140");
  ASSERT_NE(click, taken.end());
  EXPECT_EQ(*(click - 1), "paint 3");  // the header is repainted before the event
  const std::int32_t b1 = B + 1;
  EXPECT_EQ(Rows(list), (std::vector<Row>{{A, 24}, {a1, 54}, {a2, 54}, {B, 24}, {b1, 54}, {b1 + 1, 54}, {b1 + 2, 54}, {C, 24}}));
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(Attribute(list, b1 + i, "项目索引"), std::to_string(4 + i));
  EXPECT_EQ(Attribute(list, C, "项目索引"), "7");
  EXPECT_EQ(Attribute(list, B, "已扩展"), "1");
  LeftClick(60, 140);
  EXPECT_EQ(Events(), (std::vector<std::string>{"GroupClick B 60 140"}));
  EXPECT_EQ(Rows(list).size(), 5u);
  EXPECT_EQ(Attribute(list, b1 + 2, "项目索引"), "-1");
  EXPECT_EQ(Attribute(list, C, "项目索引"), "4");
  // A group without items only changes its flag.
  LeftClick(60, 160);
  EXPECT_EQ(Attribute(list, C, "已扩展"), "1");
  EXPECT_EQ(Rows(list).size(), 5u);
}

TEST_F(Interaction, double_clicks_toggle_twice_and_raise_three_events) {
  Build();
  DoubleClick(60, 140);
  EXPECT_EQ(Events(), (std::vector<std::string>{"GroupClick B 60 140", "GroupDoubleClick B 60 140", "GroupClick B 60 140"}));
  EXPECT_EQ(Attribute(list, B, "已扩展"), "0");  // as it was
  EXPECT_EQ(Rows(list).size(), 5u);
  DoubleClick(10, 90);
  EXPECT_EQ(Events(), (std::vector<std::string>{"ItemClick a2 10 90", "ItemDoubleClick a2 10 90", "ItemClick a2 10 90"}));
}

TEST_F(Interaction, clicks_under_the_rows_clear_the_selection_and_raise_nothing) {
  Build();
  LeftClick(10, 90);
  EXPECT_EQ(State(list).selectedRow, 2);
  EXPECT_EQ(Events(), (std::vector<std::string>{"ItemClick a2 10 90"}));
  LeftClick(10, 300);
  EXPECT_EQ(State(list).selectedRow, -1);
  EXPECT_EQ(Events(), (std::vector<std::string>{}));
  // An empty list: nothing at all, the top pixel row included.
  HWND other = TopLevel("other", 200, 0, 100, 100);
  QQListBox empty;
  ASSERT_TRUE(empty.CreateList(other));
  empty.SetEventHandlers({.onItemClick = [](auto...) { ADD_FAILURE(); },
                          .onRowEnter = [](auto...) { ADD_FAILURE(); },
                          .onGroupClick = [](auto...) { ADD_FAILURE(); }});
  Move(250, 0);
  LeftClick(250, 0);
  LeftClick(250, 20);
  EXPECT_EQ(FindListState(empty.listWindow())->hoveredRow, -1);
}

TEST_F(Interaction, right_presses_raise_one_event_and_change_no_selection) {
  Build();
  AdvanceClock(1000);
  Click(MouseButton::Right, 10, 30);
  AdvanceClock(1000);
  Click(MouseButton::Right, 10, 5);
  EXPECT_EQ(Events(), (std::vector<std::string>{"ItemRightDown a1 10 30", "GroupRightDown A 10 5"}));
  EXPECT_EQ(State(list).selectedRow, -1);
}

TEST_F(Interaction, keys_and_the_wheel_leave_selection_and_hover_alone) {
  Build();
  Move(10, 90);
  LeftClick(10, 90);
  Events();
  for (UINT key : {VK_DOWN, VK_END, VK_HOME}) {
    InjectKey(key, true);
    InjectKey(key, false);
  }
  InjectMouseWheel(-WHEEL_DELTA, 10, 90);
  RunUntilIdle();
  EXPECT_EQ(State(list).selectedRow, 2);
  EXPECT_EQ(State(list).hoveredRow, 2);
  EXPECT_EQ(Events(), (std::vector<std::string>{}));
}

TEST_F(Interaction, service_icons_are_hit_strictly_inside) {
  Build();
  // a1's row starts at y 24: icons at (50, 35)-(66, 51) and (68, 35)-(84, 51) in it.
  const struct {
    int x, y;
    std::string event;
  } cases[] = {
      {58, 24 + 43, "ServiceIconClick a1 1 0"},
      {76, 24 + 43, "ServiceIconClick a1 2 0"},
      {50, 24 + 43, "ItemClick a1 50 43"},  // on the left edge: off the icon, row coordinates
      {67, 24 + 43, "ItemClick a1 67 43"},  // between the icons
      {58, 24 + 35, "ItemClick a1 58 35"},  // on the top edge
      {10, 24 + 10, "ItemClick a1 10 10"},
  };
  for (const auto& c : cases) {
    LeftClick(c.x, c.y);
    const auto events = Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), c.event) << c.x << ',' << c.y;
  }
  // Hovering over an icon remembers it and repaints the row.
  Move(58, 24 + 43);
  EXPECT_EQ(Taken(), (std::vector<std::string>{"paint 1", "RowEnter a1 58 67"}));
  Move(77, 24 + 43);
  EXPECT_EQ(State(list).hoveredServiceIcon, 2);
  EXPECT_EQ(Taken(), (std::vector<std::string>{"paint 1"}));
}

TEST_F(Interaction, the_selected_item_row_is_enlarged_in_the_medium_and_small_views) {
  Build(1, 1);  // medium, enlarged selection
  EXPECT_EQ(Heights(), (std::vector<int>{24, 30, 30, 24, 24}));
  LeftClick(10, 30);  // a1
  EXPECT_EQ(Heights(), (std::vector<int>{24, 54, 30, 24, 24}));
  LeftClick(10, 24 + 54 + 10);  // a2
  EXPECT_EQ(Heights(), (std::vector<int>{24, 30, 54, 24, 24}));
  LeftClick(10, 24 + 30 + 54 + 24 + 5);  // C's header (empty): a2 shrinks, the header stays
  EXPECT_EQ(Heights(), (std::vector<int>{24, 30, 30, 24, 24}));
  EXPECT_EQ(State(list).selectedRow, 4);
  list.SelectItem(a1);
  EXPECT_EQ(Heights(), (std::vector<int>{24, 54, 30, 24, 24}));
  list.SelectItem(a1);                 // already selected: nothing
  list.SelectItem(B + 1);              // in a closed group: nothing
  list.SelectItem(-3);
  EXPECT_EQ(State(list).selectedRow, 1);
  list.SetSmallView(1);
  LeftClick(10, 300);  // under the rows: cleared, shrunk to the small height
  EXPECT_EQ(Heights(), (std::vector<int>{24, 20, 20, 24, 24}));
  EXPECT_EQ(Events().size(), 3u);  // the three clicks on rows; SelectItem raises nothing
}

TEST_F(Interaction, selection_and_hover_stay_on_their_rows_items_when_a_group_above_opens) {
  Build();
  ListState& state = State(list);
  state.selectedRow = 4;  // C
  state.hoveredRow = 4;
  ExpandGroupRows(state, B);
  EXPECT_EQ(state.selectedRow, 7);
  EXPECT_EQ(state.hoveredRow, 7);
  EXPECT_EQ(RowHandle(state, 7), C);
  CollapseGroupRows(state, B);
  EXPECT_EQ(state.selectedRow, 4);
  EXPECT_EQ(RowHandle(state, 4), C);
  // A selected item whose group closes is no longer selected.
  state.selectedRow = 2;
  CollapseGroupRows(state, A);
  EXPECT_EQ(state.selectedRow, -1);
}

TEST_F(Interaction, set_event_handlers_replaces_all_nine) {
  Build();
  list.SetEventHandlers({.onItemDoubleClick = [this](std::int32_t h, std::int32_t, std::int32_t) {
    log.push_back("only " + names[h]);
  }});
  Move(10, 30);
  DoubleClick(10, 30);
  EXPECT_EQ(Events(), (std::vector<std::string>{"only a1"}));
}

}  // namespace
