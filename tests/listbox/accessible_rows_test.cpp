// The list's answers to the accessibility messages, headless: its rows as
// a tree with names, descriptions, levels, states and actions; acting on
// rows; ids that follow rows as groups open and close; and what the list
// announces to a host as it changes.
#include <utility>

#include "listbox/core/Rows.h"
#include "platform/win/Accessible.h"
#include "tests/support/ListTest.h"

namespace {

// Fixture with one list in the small view and two GBK-named groups. A is opened and holds CCTV-1,
// which has a signature, and CCTV-2. B stays closed and holds one item. Double clicks are recorded
// so tests can see what activation raises.
class AccessibleRows : public ListTest {
 protected:
  // Rows: A (open) 0, a1 1, a2 2, B (closed, b1) 3; GBK texts.
  void SetUp() override {
    ListTest::SetUp();
    list = MakeList(kSmallView);
    A = list.AddGroup(Utf8ToGbk("央视频道"), 1);
    ItemInfo info = Channel(A, "CCTV-1");
    info.signature = Utf8ToGbk("新闻联播");
    list.AddItem(info);
    a1 = info.itemHandle;
    info = Channel(A, "CCTV-2");
    list.AddItem(info);
    a2 = info.itemHandle;
    B = list.AddGroup(Utf8ToGbk("卫视频道"));
    info = Channel(B, "湖南卫视");
    list.AddItem(info);
    b1 = info.itemHandle;
    // Each double click is kept with its handle and point, so activation can be checked against
    // the row's centre.
    list.SetEventHandlers({.onItemDoubleClick = [this](std::int32_t h, std::int32_t x, std::int32_t y) {
      doubleClicks.push_back({h, x, y});
    }});
    RunUntilIdle();
  }
  void TearDown() override {
    // Host callbacks are cleared before the list goes. One test's callback captures that test's
    // locals by reference, and destroying the window would otherwise announce to it after those
    // locals are gone.
    SetHostCallbacks({});
    ListTest::TearDown();
  }

  // Asks the window to fill in the whole-list description. A failed send is recorded as a test
  // failure, and the answer is whatever the window wrote.
  AccessibleList Describe() {
    AccessibleList answer;
    EXPECT_TRUE(SendMessageA(list.listWindow(), WM_ACC_DESCRIBE, 0, reinterpret_cast<LPARAM>(&answer)));
    return answer;
  }
  // The row index travels in wParam. A failed send is recorded with the row, so an out-of-range
  // row shows up in the output.
  AccessibleRow Row(int row) {
    AccessibleRow answer;
    EXPECT_TRUE(SendMessageA(list.listWindow(), WM_ACC_DESCRIBEROW, row, reinterpret_cast<LPARAM>(&answer))) << row;
    return answer;
  }
  // A key press is a down then an up, then idle so the list's response has landed before the test
  // looks.
  void Press(UINT key) {
    InjectKey(key, true);
    InjectKey(key, false);
    RunUntilIdle();
  }
  // Maps an accessible id back to its current row index. The tests below show -1 when no row
  // carries it.
  int Find(LPARAM id) { return static_cast<int>(SendMessageA(list.listWindow(), WM_ACC_FINDROW, 0, id)); }
  // A nonzero reply means the list accepted the action on that row.
  bool Act(int row, AccessibleAction action) {
    return SendMessageA(list.listWindow(), WM_ACC_DOACTION, row, static_cast<LPARAM>(action)) != 0;
  }

  // One recorded double click: the item's handle and the point given with it.
  struct Event {
    std::int32_t handle, x, y;
    bool operator==(const Event&) const = default;
  };

  QQListBox list;
  std::int32_t A = 0, a1 = 0, a2 = 0, B = 0, b1 = 0;
  std::vector<Event> doubleClicks;
};

// Select and deselect, which every row offers, as the expectations below show.
constexpr AccessibleActions kSelecting =
    AccessibleActionBit(AccessibleAction::kSelect) | AccessibleActionBit(AccessibleAction::kDeselect);

TEST_F(AccessibleRows, describe_the_rows_as_a_tree_in_utf8) {
  const AccessibleList described = Describe();
  EXPECT_EQ(described.name, "QQ列表框");
  EXPECT_EQ(described.role, AccessibleRole::kTree);
  // Four rows: B is closed, so b1 has no row.
  EXPECT_EQ(described.rowCount, 4);
  EXPECT_EQ(described.selectedRow, -1);
  struct Expected {
    std::int32_t id;
    std::string name, description;
    int level, parentRow;
    AccessibleStates states;
    AccessibleActions actions;
  };
  // The states every row here starts with. Groups add expandable, and expanded only while open.
  constexpr AccessibleStates kRow = kAccSelectable | kAccFocusable | kAccShowing;
  // Items sit at level 2 with row 0 as their parent, and groups at level 1 with parent -1. Names
  // stored as GBK come back as UTF-8.
  const Expected expected[] = {
      {A, "央视频道", "", 1, -1, kRow | kAccExpandable | kAccExpanded,
       kSelecting | AccessibleActionBit(AccessibleAction::kCollapse)},
      {a1, "CCTV-1", "新闻联播", 2, 0, kRow, kSelecting | AccessibleActionBit(AccessibleAction::kActivate)},
      {a2, "CCTV-2", "", 2, 0, kRow, kSelecting | AccessibleActionBit(AccessibleAction::kActivate)},
      {B, "卫视频道", "", 1, -1, kRow | kAccExpandable, kSelecting | AccessibleActionBit(AccessibleAction::kExpand)},
  };
  for (int row = 0; row < 4; ++row) {
    const AccessibleRow r = Row(row);
    const Expected& e = expected[row];
    EXPECT_EQ(r.id, e.id) << row;
    EXPECT_EQ(r.name, e.name) << row;
    EXPECT_EQ(r.description, e.description) << row;
    EXPECT_EQ(r.role, AccessibleRole::kTreeItem) << row;
    EXPECT_EQ(r.level, e.level) << row;
    EXPECT_EQ(r.parentRow, e.parentRow) << row;
    EXPECT_EQ(r.states, e.states) << row;
    EXPECT_EQ(r.actions, e.actions) << row;
    // Bounds match the list's own row rectangle. Groups are the group row height, items the small
    // view's.
    EXPECT_EQ(r.bounds.top, RowRect(State(list), row).top) << row;
    EXPECT_EQ(r.bounds.bottom - r.bounds.top, row == 0 || row == 3 ? kGroupRowHeight : kSmallRowHeight) << row;
  }
  AccessibleRow none;
  // Row 4 is one past the last and is refused.
  EXPECT_FALSE(SendMessageA(list.listWindow(), WM_ACC_DESCRIBEROW, 4, reinterpret_cast<LPARAM>(&none)));
}

TEST_F(AccessibleRows, a_list_of_utf8_texts_describes_them_as_they_are) {
  // A list made with UTF-8 encoding gives its texts back unchanged.
  QQListBox utf8 = MakeList({}, {}, TextEncoding::kUtf8);
  const std::int32_t group = utf8.AddGroup("Новости");
  AccessibleRow r;
  ASSERT_TRUE(SendMessageA(utf8.listWindow(), WM_ACC_DESCRIBEROW, 0, reinterpret_cast<LPARAM>(&r)));
  EXPECT_EQ(r.id, group);
  EXPECT_EQ(r.name, "Новости");
}

// Rows below the view are not showing; selecting one scrolls it in.
TEST_F(AccessibleRows, selecting_moves_the_selection_and_scrolls_the_row_into_view) {
  // B must be open so its twenty new items become rows that run below the view.
  ASSERT_TRUE(Act(3, AccessibleAction::kExpand));
  for (int i = 0; i < 20; ++i) {
    ItemInfo info = Channel(B, "b" + std::to_string(i));
    list.AddItem(info);
  }
  RunUntilIdle();
  // Rows A, a1, a2, B and b1 plus twenty more make 25, so last is 24.
  const int last = Describe().rowCount - 1;
  EXPECT_FALSE(Row(last).states & kAccShowing);
  ASSERT_TRUE(Act(last, AccessibleAction::kSelect));
  EXPECT_EQ(State(list).selectedRow, last);
  EXPECT_EQ(Describe().selectedRow, last);
  EXPECT_EQ(Describe().focusedRow, -1) << "the list does not have the keyboard";
  EXPECT_EQ(Row(last).states & (kAccSelected | kAccShowing | kAccFocused), kAccSelected | kAccShowing);
  // Scrolling the last row in pushes A's row out of view.
  EXPECT_FALSE(Row(0).states & kAccShowing);
  // The selected row only counts as focused once the window has the keyboard.
  SetFocus(list.listWindow());
  EXPECT_EQ(Describe().focusedRow, last);
  EXPECT_TRUE(Row(last).states & kAccFocused);
  // Only the selected row can be deselected.
  EXPECT_FALSE(Act(0, AccessibleAction::kDeselect));
  ASSERT_TRUE(Act(last, AccessibleAction::kDeselect));
  EXPECT_EQ(Describe().selectedRow, -1);
  // Neither selecting nor deselecting raises a double click.
  EXPECT_TRUE(doubleClicks.empty());
}

TEST_F(AccessibleRows, activating_an_item_selects_it_and_raises_its_double_click) {
  // Row 2 is a2.
  ASSERT_TRUE(Act(2, AccessibleAction::kActivate));
  EXPECT_EQ(State(list).selectedRow, 2);
  const RECT rect = RowRect(State(list), 2);
  // The point is the centre of a2's row rectangle, halved with integer division.
  EXPECT_EQ(doubleClicks, (std::vector<Event>{{a2, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}}));
  // A group has nothing to activate; an item nothing to open.
  EXPECT_FALSE(Act(0, AccessibleAction::kActivate));
  EXPECT_FALSE(Act(1, AccessibleAction::kExpand));
  // Row 9 is past the four rows.
  EXPECT_FALSE(Act(9, AccessibleAction::kSelect));
  // Only the one accepted activation raised a click.
  EXPECT_EQ(doubleClicks.size(), 1u);
}

// Ids stay with their rows as groups open and close above them, and
// find nothing once their rows are gone.
TEST_F(AccessibleRows, groups_open_and_close_and_ids_follow_their_rows) {
  // Opening B gives b1 row 4.
  ASSERT_TRUE(Act(3, AccessibleAction::kExpand));
  EXPECT_EQ(Handles(list), (std::vector<std::int32_t>{A, a1, a2, B, b1}));
  EXPECT_EQ(Find(b1), 4);
  // Closing A drops a1 and a2. B moves from row 3 to 1, b1 from 4 to 2, and a1's id finds nothing.
  ASSERT_TRUE(Act(0, AccessibleAction::kCollapse));
  EXPECT_EQ(Handles(list), (std::vector<std::int32_t>{A, B, b1}));
  EXPECT_EQ(Find(b1), 2);
  EXPECT_EQ(Find(B), 1);
  EXPECT_EQ(Find(a1), -1);
  EXPECT_EQ(Row(0).states & (kAccExpandable | kAccExpanded), kAccExpandable);
  // Asking for the state a group is in already leaves it so.
  ASSERT_TRUE(Act(0, AccessibleAction::kCollapse));
  EXPECT_EQ(Describe().rowCount, 3);
  // Once b1 is removed its id finds no row. Id 0 never matches a row.
  list.RemoveItem(b1);
  EXPECT_EQ(Find(b1), -1);
  EXPECT_EQ(Find(0), -1);
}

// What a host hears: selection and focus moves, rows coming and going
// (each change once, with its place), the window going; and that states
// changed, a hint that may come more than once.
TEST_F(AccessibleRows, changes_are_announced_to_the_host) {
  // Every event but the state hint is kept as a line; state hints are only counted.
  std::vector<std::string> heard;
  int statesChanged = 0;
  HostCallbacks callbacks;
  callbacks.accessibleEvent = [&](HWND hwnd, const AccessibleEvent& e) {
    if (hwnd != list.listWindow()) return;
    // The names are indexed by the kind's value, so they must follow the enum's order.
    const char* kinds[] = {"focus", "selection", "rows", "states", "destroyed"};
    std::string line = kinds[static_cast<int>(e.kind)];
    if (e.kind == AccessibleEventKind::kStates)
      ++statesChanged;
    else if (e.kind == AccessibleEventKind::kRowsChanged)
      heard.push_back(line + " " + std::to_string(e.row) + " -" + std::to_string(e.removed) + " +" +
                      std::to_string(e.added));
    else
      heard.push_back(line);
  };
  SetHostCallbacks(callbacks);
  // Returns what was heard since the last call and starts both records afresh.
  const auto take = [&] {
    statesChanged = 0;
    return std::exchange(heard, {});
  };
  SetFocus(list.listWindow());
  EXPECT_EQ(take(), std::vector<std::string>{"focus"});
  // Down moves the selection onto a row, and only the selection is heard.
  Press(VK_DOWN);
  EXPECT_EQ(take(), std::vector<std::string>{"selection"});
  ASSERT_TRUE(Act(3, AccessibleAction::kExpand));
  EXPECT_GT(statesChanged, 0) << "the group's opening";
  // b1 appears at row 4: nothing removed, one added.
  EXPECT_EQ(take(), std::vector<std::string>{"rows 4 -0 +1"});
  ASSERT_TRUE(Act(0, AccessibleAction::kCollapse));
  EXPECT_GT(statesChanged, 0) << "the group's closing";
  // Closing A is heard as two one-row removals, row 2 first and then row 1, so each reported index
  // was still valid when its row left.
  EXPECT_EQ(take(), (std::vector<std::string>{"rows 2 -1 +0", "rows 1 -1 +0"}));
  // An item's new texts.
  ItemInfo info;
  ASSERT_TRUE(list.GetItemInfo(b1, info));
  info.signature = "x";
  // Changing b1's signature only raises the state hint; the next take hears nothing but the focus
  // change.
  list.SetItemInfo(info);
  EXPECT_GT(statesChanged, 0);
  SetFocus(nullptr);
  EXPECT_EQ(take(), std::vector<std::string>{"focus"});
  DestroyWindow(list.listWindow());
  // Destroying the window is heard once, as the last event.
  EXPECT_EQ(take(), std::vector<std::string>{"destroyed"});
}

}  // namespace
