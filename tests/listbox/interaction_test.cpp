// The list in a live window, driven by injected input: hover, clicks,
// double clicks, right clicks, keys, typing, service icons, groups opening
// and closing, the selection with its enlarged row and its focus frame, the
// hover following moved rows, and the events a program hears.
#include <functional>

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
    Listen();
  }

  // A list of groups in the large view, each open or closed with items of
  // the given names; every handle is named as its group or item.
  struct GroupSpec {
    std::string name;
    bool open;
    std::vector<std::string> items;
  };
  void BuildGroups(const std::vector<GroupSpec>& groups) {
    list = MakeList();
    names.clear();
    for (const GroupSpec& g : groups) {
      const std::int32_t group = list.AddGroup(Utf8ToGbk(g.name), g.open ? 1 : 0);
      names[group] = g.name;
      for (const std::string& item : g.items) {
        ItemInfo info = Channel(group, item);
        list.AddItem(info);
        names[info.itemHandle] = item;
      }
    }
    Listen();
  }
  // G0 (open) 0, i1-i8 1-8, G1 (closed, j1-j3) 9, G2 (open) 10, k1-k8 11-18:
  // 936 pixels of rows in a list 384 high.
  void BuildLong() {
    BuildGroups({{"G0", true, {"i1", "i2", "i3", "i4", "i5", "i6", "i7", "i8"}},
                 {"G1", false, {"j1", "j2", "j3"}},
                 {"G2", true, {"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8"}}});
  }

  // Every event is logged by name; so are whole-row repaints.
  void Listen() {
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
  void Press(UINT key) {
    InjectKey(key, true);
    InjectKey(key, false);
    RunUntilIdle();
  }
  void Type(char32_t character) {
    InjectKey(0, true, character);
    InjectKey(0, false);
    RunUntilIdle();
  }
  std::int32_t Top() { return static_cast<std::int32_t>(SendMessageA(list.listWindow(), LB_GETTOPINDEX, 0, 0)); }
  // The name of the selected row's group or item; "-" for none.
  std::string Selected() {
    const std::int32_t row = State(list).selectedRow;
    return row == -1 ? "-" : names[RowHandle(State(list), row)];
  }
  std::string Expanded(std::int32_t group) { return Attribute(list, group, "已扩展"); }
  std::int32_t Handle(const std::string& name) {
    for (const auto& [handle, n] : names)
      if (n == name) return handle;
    return 0;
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

TEST_F(Interaction, double_clicks_toggle_a_header_once_and_raise_three_events) {
  Build();
  DoubleClick(60, 140);
  EXPECT_EQ(Events(), (std::vector<std::string>{"GroupClick B 60 140", "GroupDoubleClick B 60 140", "GroupClick B 60 140"}));
  EXPECT_EQ(Attribute(list, B, "已扩展"), "1");  // opened by the first release only
  EXPECT_EQ(Rows(list).size(), 8u);
  DoubleClick(60, 140);
  EXPECT_EQ(Events(), (std::vector<std::string>{"GroupClick B 60 140", "GroupDoubleClick B 60 140", "GroupClick B 60 140"}));
  EXPECT_EQ(Attribute(list, B, "已扩展"), "0");
  EXPECT_EQ(Rows(list).size(), 5u);
  // A single click after a double click toggles again.
  LeftClick(60, 140);
  EXPECT_EQ(Attribute(list, B, "已扩展"), "1");
  LeftClick(60, 140);
  Events();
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

TEST_F(Interaction, keys_move_only_the_selection_and_the_wheel_nothing_when_the_view_stands) {
  Build();
  Move(10, 90);
  LeftClick(10, 90);
  Events();
  for (UINT key : {VK_DOWN, VK_END, VK_HOME}) {
    InjectKey(key, true);
    InjectKey(key, false);
  }
  RunUntilIdle();
  EXPECT_EQ(State(list).selectedRow, 0);
  InjectMouseWheel(-WHEEL_DELTA, 10, 90);  // every row is in view: nothing scrolls
  RunUntilIdle();
  EXPECT_EQ(State(list).selectedRow, 0);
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

// A walk through the long list by keys alone: where each key takes the
// selection and the view, and the one event a key raises. Nothing is
// hovered, so nothing else is heard.
TEST_F(Interaction, keys_move_the_selection_scroll_it_into_view_and_open_and_close_groups) {
  BuildLong();
  SetFocus(list.listWindow());
  RunUntilIdle();
  Events();
  const struct {
    UINT key;
    std::string selected;
    std::int32_t top;
    std::size_t rows;
    std::vector<std::string> events;
  } steps[] = {
      {VK_DOWN, "G0", 0, 19, {}},  // from no selection: the first row
      {VK_DOWN, "i1", 0, 19, {}},
      {VK_UP, "G0", 0, 19, {}},
      {VK_UP, "G0", 0, 19, {}},     // no row above the first
      {VK_NEXT, "i6", 0, 19, {}},   // seven rows wholly in view: a page is six
      {VK_NEXT, "k2", 5, 19, {}},   // below the view: it becomes the bottom row
      {VK_PRIOR, "i5", 5, 19, {}},  // eight rows in view from i5: a page is seven
      {VK_END, "k8", 12, 19, {}},
      {VK_DOWN, "k8", 12, 19, {}},  // no row below the last
      {VK_LEFT, "G2", 10, 19, {}},  // from an item to its group, above the view
      {VK_HOME, "G0", 0, 19, {}},
      {VK_RIGHT, "G0", 0, 19, {}},  // already open
      {VK_LEFT, "G0", 0, 11, {}},   // closes it
      {VK_LEFT, "G0", 0, 11, {}},   // already closed
      {VK_RIGHT, "G0", 0, 19, {}},  // opens it
      {VK_RETURN, "G0", 0, 11, {}},  // Enter on a group toggles it, silently
      {VK_RETURN, "G0", 0, 19, {}},
      {VK_DOWN, "i1", 0, 19, {}},
      {VK_RIGHT, "i1", 0, 19, {}},  // nothing to open on an item
      {VK_RETURN, "i1", 0, 19, {"ItemDoubleClick i1 55 51"}},  // the centre of its row (0, 24)-(111, 78)
      {VK_LEFT, "G0", 0, 19, {}},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const auto& step = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    Press(step.key);
    EXPECT_EQ(Selected(), step.selected);
    EXPECT_EQ(Top(), step.top);
    EXPECT_EQ(Rows(list).size(), step.rows);
    EXPECT_EQ(Events(), step.events);
  }
  EXPECT_EQ(Expanded(Handle("G1")), "0");  // never touched
}

TEST_F(Interaction, keys_the_list_does_not_use_go_on_to_the_list_box_and_an_empty_list_ignores_them) {
  BuildLong();
  SetFocus(list.listWindow());
  Press(VK_TAB);
  Press(VK_ESCAPE);
  EXPECT_EQ(Selected(), "-");
  list.DeleteGroup();
  for (UINT key : {VK_DOWN, VK_UP, VK_HOME, VK_END, VK_PRIOR, VK_NEXT, VK_LEFT, VK_RIGHT, VK_RETURN}) Press(key);
  Type(U'g');
  EXPECT_EQ(State(list).selectedRow, -1);
  EXPECT_EQ(Events(), (std::vector<std::string>{}));
}

// Typed characters select by name; the text starts again after a second
// of silence, and a second to the millisecond is silence.
TEST_F(Interaction, typing_selects_the_next_row_whose_name_starts_with_the_typed_text) {
  BuildGroups({{"央视", true, {"CCTV-1", "cctv-2", "Beijing", "北京卫视", "丄x"}}, {"Beta", false, {"Bx"}}});
  SetFocus(list.listWindow());
  Events();
  const struct {
    DWORD pause;
    char32_t character;
    std::string selected;
  } steps[] = {
      {0, U'c', "CCTV-1"},
      {0, U'C', "CCTV-1"},  // "cc": the row found so far still matches
      {0, U't', "CCTV-1"},
      {1000, U'c', "cctv-2"},  // a new text, from the row after the selection
      {1000, U'c', "CCTV-1"},  // round past the last row
      {1000, U'b', "Beijing"},
      {999, U'e', "Beijing"},
      {999, U't', "Beta"},  // "bet": a group's name counts
      {1000, U'北', "北京卫视"},
      {0, U'x', "北京卫视"},      // "北x" names nothing: the selection stays
      {1000, U'乤', "北京卫视"},  // GBK 81 61 is not 丄 (81 41) in another case
      {1000, U'丄', "丄x"},
      {1000, U'\U0001F600', "丄x"},  // GBK has no such character
      {1000, U'央', "央视"},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const auto& step = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    AdvanceClock(step.pause);
    Type(step.character);
    EXPECT_EQ(Selected(), step.selected);
  }
  EXPECT_EQ(Events(), (std::vector<std::string>{}));
}

TEST_F(Interaction, typing_scrolls_the_row_found_into_view) {
  BuildLong();
  SetFocus(list.listWindow());
  Type(U'k');
  EXPECT_EQ(Selected(), "k1");
  EXPECT_EQ(Top(), 4);  // k1 (row 11) is the bottom row
}

// The hover belongs to the pointer: whatever moves the rows under a
// pointer standing in the list moves the hover, with the events a move
// there would raise, once the change is complete.
TEST_F(Interaction, the_hover_follows_the_rows_that_move_under_a_pointer_standing_still) {
  BuildLong();
  SetFocus(list.listWindow());
  Move(10, 100);
  EXPECT_EQ(Events(), (std::vector<std::string>{"RowEnter i2 10 100"}));
  const std::int32_t G0 = Handle("G0"), G1 = Handle("G1");
  const struct {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> events;
  } steps[] = {
      {"a notch of the wheel: three rows", [&] { InjectMouseWheel(-WHEEL_DELTA, 10, 100); },
       {"RowLeave i2 10 100", "RowEnter i4 10 100"}},
      {"End scrolls the last row into view", [&] { Press(VK_END); }, {"RowLeave i4 10 100", "RowEnter k3 10 100"}},
      {"a group above closed by call: k3 comes back under the pointer", [&] { list.CollapseGroup(G0); }, {}},
      {"a group above opened by call", [&] { list.ExpandGroup(G1); }, {"RowLeave k3 10 100", "RowEnter k1 10 100"}},
      {"an item added above", [&] {
         ItemInfo info = Channel(G1, "j4");
         list.AddItem(info);
         names[info.itemHandle] = "j4";
       },
       {"RowLeave k1 10 100", "RowEnter j4 10 100"}},
      // A removed row is not left: its item is gone.
      {"the hovered item removed", [&] { list.RemoveItem(Handle("j4")); }, {"RowEnter k1 10 100"}},
      {"rows moved with a leave already queued", [&] {
         PostMessageA(list.listWindow(), WM_MOUSELEAVE, 0, 0);
         list.CollapseGroup(G1);
       },
       {"RowLeave k1 0 0"}},
      {"the pointer back", [&] { Move(10, 100); }, {"RowEnter k3 10 100"}},
      {"the pointer leaves", [&] { InjectMouseLeft(); }, {"RowLeave k3 0 0"}},
      {"rows moved after it left", [&] {
         list.ExpandGroup(G1);
         Press(VK_HOME);
       },
       {}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    RunUntilIdle();
    EXPECT_EQ(Events(), step.events);
  }
  EXPECT_EQ(State(list).hoveredRow, -1);
}

// Closing an open group at the bottom of a scrolled list scrolls the view
// back, which puts another group's header under the pointer before the
// second press: the double click opens or closes no other group.
TEST_F(Interaction, a_double_click_on_a_header_toggles_it_once_even_when_the_view_moves) {
  std::vector<GroupSpec> groups{{"G0", true, {"i1", "i2", "i3", "i4", "i5", "i6", "i7", "i8"}}};
  for (int i = 1; i <= 10; ++i) groups.push_back({"C" + std::to_string(i), false, {"c" + std::to_string(i)}});
  groups.push_back({"O", true, {"o1", "o2", "o3", "o4"}});
  BuildGroups(groups);
  // Rows: G0 0, i1-i8 1-8, C1-C10 9-18, O 19, o1-o4 20-23; at the bottom,
  // O's header is at 144-168.
  SendMessageA(list.listWindow(), LB_SETTOPINDEX, 23, 0);
  ASSERT_EQ(Top(), 13);
  Move(60, 156);
  Events();
  DoubleClick(60, 156);
  // O closes and the view moves back to row 7, C3 at 156-180; the second
  // half of the double click lands there, as any press would.
  EXPECT_EQ(Events(), (std::vector<std::string>{"GroupClick O 60 156", "RowLeave O 60 156", "RowEnter C3 60 156",
                                                "GroupDoubleClick C3 60 156", "GroupClick C3 60 156"}));
  EXPECT_EQ(Top(), 7);
  EXPECT_EQ(Expanded(Handle("O")), "0");
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(Expanded(Handle("C" + std::to_string(i))), "0") << i;
  EXPECT_EQ(Rows(list).size(), 20u);
}

TEST_F(Interaction, the_selected_row_of_the_focused_list_shows_a_dotted_frame) {
  Build();
  constexpr int kTop = 78, kHeight = 54, kWidth = 128;  // a2, row 2
  auto pixels = [this](int top) {
    std::vector<COLORREF> row;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) row.push_back(SurfacePixel(parent, x, top + y));
    return row;
  };
  // The click gives the list the focus, and Down moves the control's
  // selection away from the list box's own, which the list box repaints
  // on focus changes by itself.
  LeftClick(10, 34);
  Press(VK_DOWN);
  ASSERT_EQ(GetFocus(), list.listWindow());
  ASSERT_EQ(Selected(), "a2");
  const auto focused = pixels(kTop);
  const auto above = pixels(24);
  SetFocus(nullptr);
  RunUntilIdle();
  const auto unfocused = pixels(kTop);
  // Black dots one pixel inside the row's frame, corners left out, and
  // nothing else changes.
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool onFrame = ((y == 1 || y == kHeight - 2) && x >= 2 && x <= kWidth - 3) ||
                           ((x == 1 || x == kWidth - 2) && y >= 2 && y <= kHeight - 3);
      const bool dot = onFrame && (x + y) % 2 == 0;
      const std::size_t i = static_cast<std::size_t>(y) * kWidth + x;
      wrong += dot ? focused[i] != RGB(0, 0, 0) || unfocused[i] == RGB(0, 0, 0) : focused[i] != unfocused[i];
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(pixels(24), above);  // an unselected row has no frame
  SetFocus(list.listWindow());
  RunUntilIdle();
  EXPECT_EQ(pixels(kTop), focused);
  EXPECT_EQ(Events(), (std::vector<std::string>{"ItemClick a1 10 10"}));
}

}  // namespace
