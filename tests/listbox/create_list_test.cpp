// Creating a list: its window, state, document and program-wide values.
#include "tests/support/ListTest.h"

namespace {

class CreateList : public ListTest {};

TEST_F(CreateList, makes_a_subclassed_list_box_as_large_as_the_parent) {
  // Zeroing the program-wide handle counter first lets the end of the test show that creating a
  // list seeds it somewhere from 10000 to 99999.
  HandleCounter() = 0;
  QQListBox list;
  ASSERT_TRUE(list.CreateList(parent));
  // The list box fills its parent: the rectangle checked below is 128 by 384 from the origin, the
  // size of the fixture's parent.
  HWND hwnd = list.listWindow();
  char text[32];
  GetClassNameA(hwnd, text, sizeof text);
  EXPECT_STREQ(text, "ListBox");
  GetWindowTextA(hwnd, text, sizeof text);
  EXPECT_EQ(std::string(text), "QQ列表框"_gbk);
  // The vertical scroll bar bit is masked out on both sides because the list box adds or drops it
  // as rows come and go.
  EXPECT_EQ(GetWindowLongPtrA(hwnd, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_VSCROLL),
            static_cast<LONG_PTR>(0x50200021 & ~WS_VSCROLL));  // the scroll bar shows only when needed
  RECT rc;
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.left, 0);
  EXPECT_EQ(rc.top, 0);
  EXPECT_EQ(rc.right, 128);
  EXPECT_EQ(rc.bottom, 384);
  // Both windows are subclassed, so the messages of the list box and of its parent pass through
  // the list's own procedures.
  EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(ListWindowProc));
  EXPECT_EQ(GetWindowLongPtrA(parent, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(ParentWindowProc));
  EXPECT_EQ(list.parentWindow(), parent);

  // The values that follow are what CreateList sets when no options are passed.
  ListState& state = State(list);
  EXPECT_EQ(state.hoveredRow, -1);
  EXPECT_EQ(state.selectedRow, -1);
  // 54 is the large row height, which goes with view mode 0, as the options table below also
  // shows.
  EXPECT_EQ(state.itemRowHeight, 54);
  EXPECT_EQ(state.viewMode, 0);
  EXPECT_EQ(state.backgroundColour, RGB(255, 255, 255));
  EXPECT_EQ(state.serviceIconKeyColours, std::vector<COLORREF>{0});
  // The default look.
  EXPECT_EQ(state.groupColours.frameStyle, 0);
  EXPECT_EQ(state.groupColours.normalBorder, RGB(255, 255, 255));
  EXPECT_EQ(state.groupColours.hoveredBorder, RGB(166, 222, 255));
  EXPECT_EQ(state.itemColours.hoveredFill, RGB(220, 240, 255));
  EXPECT_EQ(state.itemColours.selectedBorder, RGB(253, 200, 38));
  EXPECT_EQ(state.itemColours.selectedFill, RGB(255, 231, 169));
  EXPECT_EQ(state.avatarFrameColour, RGB(215, 227, 233));
  EXPECT_EQ(state.iconHoverFillColour, RGB(252, 232, 190));
  EXPECT_EQ(state.iconHoverFrameColour, RGB(206, 138, 67));
  // The document's root names both windows.
  EXPECT_EQ(Xml(list), "<QQ列表 hwnd=\"" + std::to_string(reinterpret_cast<std::intptr_t>(hwnd)) + "\" hParent=\"" +
                           std::to_string(reinterpret_cast<std::intptr_t>(parent)) + "\"/>");
  // The counter started somewhere from 10000 to 99999, and the arrows exist.
  EXPECT_GE(HandleCounter(), 10000);
  EXPECT_LE(HandleCounter(), 99999);
  EXPECT_NE(ArrowStrip(), nullptr);
}

TEST_F(CreateList, a_second_list_leaves_the_counter_and_the_arrows) {
  QQListBox first = MakeList();
  const HBITMAP arrows = ArrowStrip();
  QQListBox second;
  HWND otherParent = TopLevel("other", 0, 0, 50, 50);
  ASSERT_TRUE(second.CreateList(otherParent));
  // The second creation leaves the counter and the arrow bitmap as the first list set them,
  // because both are shared by all lists.
  EXPECT_EQ(HandleCounter(), 10000);
  EXPECT_EQ(ArrowStrip(), arrows);
  // The object with a live list refuses another.
  EXPECT_FALSE(first.CreateList(otherParent));
  EXPECT_FALSE(QQListBox().CreateList(nullptr));
  EXPECT_EQ(TheListRegistry().size(), 2u);
}

// Each case holds CreateList's three optional inputs (empty means the default), followed by the
// style, extended style, row height, view mode and background it should produce.
struct Options {
  const char* name;
  std::optional<std::int32_t> border, view;
  std::optional<COLORREF> background;
  DWORD style, exStyle;
  std::int32_t rowHeight, viewMode;
  COLORREF backgroundColour;
};

TEST_F(CreateList, options_give_borders_views_and_colours) {
  const Options cases[] = {
      {"defaults", {}, {}, {}, 0x50200021, 0, 54, 0, RGB(255, 255, 255)},
      {"client edge, small", 1, 2, {}, 0x50200021, WS_EX_CLIENTEDGE, 20, 2, RGB(255, 255, 255)},
      {"border, medium", 2, 1, {}, 0x50A00021, 0, 30, 1, RGB(255, 255, 255)},
      {"other values", 7, 5, {}, 0x50200021, 0, 54, 0, RGB(255, 255, 255)},
      {"black background", {}, {}, RGB(0, 0, 0), 0x50200021, 0, 54, 0, RGB(0, 0, 0)},
  };
  // Each case gets a fresh holder window and list, so nothing one case sets can carry into the
  // next.
  for (const Options& c : cases) {
    SCOPED_TRACE(c.name);
    HWND holder = Child("holder", parent, 0, 0, 100, 100);
    QQListBox list;
    ASSERT_TRUE(list.CreateList(holder, c.border, c.view, {}, c.background));
    // OR-ing in the scroll bar bit makes the check hold whether or not the scroll bar is showing.
    // In the table, border 1 gives a client edge and border 2 a style bit, while 7 and 5 fall back
    // to the defaults.
    EXPECT_EQ(GetWindowLongPtrA(list.listWindow(), GWL_STYLE) | WS_VSCROLL, static_cast<LONG_PTR>(c.style));
    EXPECT_EQ(GetWindowLongPtrA(list.listWindow(), GWL_EXSTYLE), static_cast<LONG_PTR>(c.exStyle));
    EXPECT_EQ(State(list).itemRowHeight, c.rowHeight);
    EXPECT_EQ(State(list).viewMode, c.viewMode);
    EXPECT_EQ(State(list).backgroundColour, c.backgroundColour);
    EXPECT_EQ(State(list).itemColours.normalFill, c.backgroundColour);  // the defaults copy the background
  }
}

TEST_F(CreateList, copies_and_destruction_leave_the_list_alone) {
  QQListBox list = MakeList();
  {
    // The copy works on the same window, and its group takes 10001 from the shared counter.
    QQListBox copy = list;
    EXPECT_EQ(copy.AddGroup("A"), 10001);
  }
  // Destroying the copy leaves the window alive, and the original's next group takes 10002.
  EXPECT_TRUE(IsWindow(list.listWindow()));
  EXPECT_EQ(list.AddGroup("B"), 10002);
  EXPECT_EQ(Rows(list).size(), 2u);
  // Two objects, one counter.
  EXPECT_EQ(list.NewHandle(), 10003);
  EXPECT_EQ(QQListBox().NewHandle(), 10004);
}

TEST_F(CreateList, operations_on_a_list_never_created_do_nothing) {
  // An object whose CreateList was never called returns 0 or false from each call, and its view
  // and style setters do nothing.
  QQListBox none;
  ItemInfo info = Channel(10001, "x");
  EXPECT_EQ(none.AddGroup("A"), 0);
  EXPECT_FALSE(none.AddItem(info));
  EXPECT_FALSE(none.GetItemInfo(10001, info));
  none.SetSmallView();
  none.SetGroupStyle();
  EXPECT_EQ(TheListRegistry().size(), 0u);
}

}  // namespace
