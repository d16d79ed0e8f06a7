// The "ListBox" class driven by messages and by injected input, with an
// owner that paints each row in a colour made from its item data, so
// that the pixels show what a person would see.
#include "platform/controls/ListBox.h"
#include "tests/support/WinTest.h"

namespace {

constexpr COLORREF kBelowRows = RGB(192, 192, 192);  // LTGRAY_BRUSH
int measuredHeight = 20;                              // what the owner answers to WM_MEASUREITEM

COLORREF RowColour(ULONG_PTR data) {
  return RGB(static_cast<BYTE>(data * 3), static_cast<BYTE>(data * 7), static_cast<BYTE>(data * 13));
}

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      MessageLog::Get().Record(hwnd, message, mis->itemID, mis->itemHeight);
      if (measuredHeight) mis->itemHeight = measuredHeight;
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      MessageLog::Get().Record(hwnd, message, dis->itemID, dis->itemAction);
      HBRUSH brush = CreateSolidBrush(RowColour(dis->itemData));
      RECT everything{-1000, -1000, 1000, 1000};  // the DC keeps it to the row
      FillRect(dis->hDC, &everything, brush);
      DeleteObject(brush);
      return TRUE;
    }
    case WM_CTLCOLORLISTBOX:
      return reinterpret_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH));
    case WM_COMMAND:
      MessageLog::Get().Record(hwnd, message, wParam, 0);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

class ListBoxTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    static const bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = OwnerProc;
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
      wc.lpszClassName = "ListOwner";
      return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    measuredHeight = 20;
    owner = TopLevel("owner", 0, 0, 200, 200, "ListOwner");
  }

  // A list of `width` x `height` at (10, 10) in the owner, the control's
  // own style unless told otherwise.
  HWND MakeList(int width, int height, DWORD style = 0x50200021, DWORD exStyle = 0) {
    HWND list = CreateWindowExA(exStyle, "ListBox", "list", style, 10, 10, width, height, owner,
                                reinterpret_cast<HMENU>(7), GetModuleHandleA(nullptr), nullptr);
    RunUntilIdle();
    MessageLog::Get().Clear();
    return list;
  }

  void AddRows(HWND list, std::initializer_list<int> data) {
    for (int d : data) SendMessageA(list, LB_ADDSTRING, 0, d);
  }

  // Item data of the rows drawn since the log was cleared.
  std::vector<UINT> DrawnRows() {
    std::vector<UINT> rows;
    for (const Logged& l : MessageLog::Get().Entries())
      if (l.message == WM_DRAWITEM) rows.push_back(static_cast<UINT>(l.wParam));
    MessageLog::Get().Clear();
    return rows;
  }

  HWND owner = nullptr;
};

struct Call {
  const char* name;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT expected;
};

TEST_F(ListBoxTest, messages_answer_as_windows_does) {
  HWND list = MakeList(100, 100);
  const Call calls[] = {
      {"empty count", LB_GETCOUNT, 0, 0, 0},
      {"data of no row", LB_GETITEMDATA, 0, 0, LB_ERR},
      {"add", LB_ADDSTRING, 0, 100, 0},
      {"add", LB_ADDSTRING, static_cast<WPARAM>(-1), 300, 1},
      {"insert before the last", LB_INSERTSTRING, 1, 200, 1},
      {"insert with -1 appends", LB_INSERTSTRING, static_cast<WPARAM>(-1), 400, 3},
      {"insert past the end", LB_INSERTSTRING, 9, 500, LB_ERR},
      {"count", LB_GETCOUNT, 0, 0, 4},
      {"data kept without LBS_HASSTRINGS", LB_GETITEMDATA, 1, 0, 200},
      {"data past the end", LB_GETITEMDATA, 4, 0, LB_ERR},
      {"data at -1", LB_GETITEMDATA, static_cast<WPARAM>(-1), 0, LB_ERR},
      {"set data", LB_SETITEMDATA, 2, 333, TRUE},
      {"data after set", LB_GETITEMDATA, 2, 0, 333},
      {"set data past the end", LB_SETITEMDATA, 4, 1, LB_ERR},
      {"measured height", LB_GETITEMHEIGHT, 0, 0, 20},
      {"set height", LB_SETITEMHEIGHT, 0, 54, LB_OKAY},
      {"height after set", LB_GETITEMHEIGHT, 0, 0, 54},
      {"height 255", LB_SETITEMHEIGHT, 1, 255, LB_OKAY},
      {"height 256", LB_SETITEMHEIGHT, 1, 256, LB_ERR},
      {"height of no row", LB_SETITEMHEIGHT, 9, 20, LB_ERR},
      {"height of no row", LB_GETITEMHEIGHT, 9, 0, LB_ERR},
      {"no selection", LB_GETCURSEL, 0, 0, LB_ERR},
      {"select", LB_SETCURSEL, 2, 0, 2},
      {"selection", LB_GETCURSEL, 0, 0, 2},
      {"delete answers the rows left", LB_DELETESTRING, 0, 0, 3},
      {"the selection follows its row", LB_GETCURSEL, 0, 0, 1},
      {"delete past the end changes nothing", LB_DELETESTRING, 3, 0, LB_ERR},
      {"count after the failed delete", LB_GETCOUNT, 0, 0, 3},
      {"select past the end clears", LB_SETCURSEL, 5, 0, LB_ERR},
      {"no selection after", LB_GETCURSEL, 0, 0, LB_ERR},
      {"text length of an owner-drawn row without texts", LB_GETTEXTLEN, 0, 0, sizeof(LPARAM)},
      {"reset", LB_RESETCONTENT, 0, 0, LB_OKAY},
      {"empty again", LB_GETCOUNT, 0, 0, 0},
  };
  for (const Call& c : calls) EXPECT_EQ(SendMessageA(list, c.message, c.wParam, c.lParam), c.expected) << c.name;
}

TEST_F(ListBoxTest, item_rects_are_relative_to_the_top_row) {
  HWND list = MakeList(100, 60);
  AddRows(list, {1, 2, 3, 4, 5});
  SendMessageA(list, LB_SETITEMHEIGHT, 1, 30);
  RECT rc{};
  ASSERT_EQ(SendMessageA(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&rc)), 1);
  const int width = 100 - GetSystemMetrics(SM_CXVSCROLL);  // 110 pixels of rows: a scroll bar
  EXPECT_EQ(rc.left, 0);
  EXPECT_EQ(rc.top, 50);
  EXPECT_EQ(rc.right, width);
  EXPECT_EQ(rc.bottom, 70);
  SendMessageA(list, LB_SETTOPINDEX, 2, 0);
  SendMessageA(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rc));
  EXPECT_EQ(rc.top, -50);  // above the top row
  RECT untouched{1, 2, 3, 4};
  EXPECT_EQ(SendMessageA(list, LB_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&untouched)), LB_ERR);
  EXPECT_EQ(untouched.left, 1);
  EXPECT_EQ(untouched.bottom, 4);
}

TEST_F(ListBoxTest, item_from_point) {
  HWND list = MakeList(100, 100);
  EXPECT_EQ(SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 5)), MAKELPARAM(0, 1)) << "empty list";
  AddRows(list, {1, 2, 3});
  SendMessageA(list, LB_SETITEMHEIGHT, 1, 30);  // rows at 0-19, 20-49, 50-69
  struct Case {
    const char* name;
    int x, y;
    LRESULT expected;
  } cases[] = {
      {"inside the first row", 5, 5, MAKELPARAM(0, 0)},
      {"top pixel", 0, 0, MAKELPARAM(0, 0)},
      {"on the border: the lower row", 5, 20, MAKELPARAM(1, 0)},
      {"last pixel of the last row", 99, 69, MAKELPARAM(2, 0)},
      {"below the last row", 5, 70, MAKELPARAM(2, 1)},
      {"right of the client area", 100, 5, MAKELPARAM(0, 1)},
      {"left of the client area", -1, 25, MAKELPARAM(1, 1)},
      {"above, as while captured", 5, -7, MAKELPARAM(0, 1)},
      {"below the client area", 5, 150, MAKELPARAM(2, 1)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(c.x, c.y)), c.expected) << c.name;
}

TEST_F(ListBoxTest, texts_are_kept_only_with_has_strings) {
  HWND list = MakeList(100, 100, WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS);
  SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("first"));
  SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("\xD6\xD0"));
  EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 0, 0), 5);
  char text[16];
  EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text)), 2);
  EXPECT_STREQ(text, "\xD6\xD0");
  EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 0, 0), 0);  // texts are not data
  EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text)), LB_ERR);
}

TEST_F(ListBoxTest, measure_item_starts_from_the_font_height) {
  measuredHeight = 0;  // the owner leaves the height as it comes
  HWND list = MakeList(100, 100);
  SendMessageA(list, LB_ADDSTRING, 0, 1);
  ASSERT_EQ(MessageLog::Get().Entries().size(), 1u);
  EXPECT_EQ(MessageLog::Get().Entries()[0].message, WM_MEASUREITEM);
  EXPECT_EQ(MessageLog::Get().Entries()[0].lParam, 12);
  EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), 12);
}

TEST_F(ListBoxTest, rows_are_drawn_when_they_appear_or_change) {
  HWND list = MakeList(100, 60);  // three 20-pixel rows in view
  AddRows(list, {1, 2, 3, 4, 5});
  RunUntilIdle();
  EXPECT_EQ(DrawnRows(), (std::vector<UINT>{0, 1, 2}));
  SendMessageA(list, LB_INSERTSTRING, 1, 9);  // the rows below it move
  RunUntilIdle();
  EXPECT_EQ(DrawnRows(), (std::vector<UINT>{1, 2}));
  SendMessageA(list, LB_SETITEMHEIGHT, 1, 30);
  RunUntilIdle();
  EXPECT_EQ(DrawnRows(), (std::vector<UINT>{1, 2}));
  SendMessageA(list, LB_SETITEMDATA, 2, 7);  // new data alone redraws nothing
  RunUntilIdle();
  EXPECT_EQ(DrawnRows(), (std::vector<UINT>{}));
  SendMessageA(list, LB_SETTOPINDEX, 2, 0);
  RunUntilIdle();
  EXPECT_EQ(DrawnRows(), (std::vector<UINT>{2, 3, 4}));
  MoveWindow(list, 10, 10, 100, 200, TRUE);  // everything fits: back to the top
  RunUntilIdle();
  EXPECT_EQ(DrawnRows(), (std::vector<UINT>{0, 1, 2, 3, 4, 5}));
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  SetFocus(list);
  RunUntilIdle();
  EXPECT_EQ(DrawnRows(), (std::vector<UINT>{static_cast<UINT>(-1)}));  // the focus of an empty list
}

TEST_F(ListBoxTest, changes_made_with_redrawing_held_show_once_it_is_back) {
  HWND list = MakeList(100, 60);  // three 20-pixel rows in view
  AddRows(list, {1, 2, 3});
  RunUntilIdle();
  DrawnRows();
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  for (int i = 0; i < 5; ++i) SendMessageA(list, LB_INSERTSTRING, 1 + i, 10 + i);
  SendMessageA(list, LB_DELETESTRING, 0, 0);
  RunUntilIdle();
  EXPECT_EQ(DrawnRows(), (std::vector<UINT>{}));
  RECT client;
  GetClientRect(list, &client);
  EXPECT_EQ(client.right, 100);  // no scroll bar yet, though the rows overflow
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  GetClientRect(list, &client);
  EXPECT_EQ(client.right, 83);
  RunUntilIdle();
  EXPECT_EQ(DrawnRows(), (std::vector<UINT>{0, 1, 2}));
  std::vector<LRESULT> data;
  for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) data.push_back(SendMessageA(list, LB_GETITEMDATA, i, 0));
  EXPECT_EQ(data, (std::vector<LRESULT>{10, 11, 12, 13, 14, 2, 3}));
  // A change below the view, held, draws nothing when released.
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_DELETESTRING, 6, 0);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  RunUntilIdle();
  EXPECT_EQ(DrawnRows(), (std::vector<UINT>{}));
}

TEST_F(ListBoxTest, pixels_show_rows_and_the_owner_brush_below_them) {
  HWND list = MakeList(100, 80, 0x50200021, WS_EX_CLIENTEDGE);
  AddRows(list, {10, 20});
  RunUntilIdle();
  // The client area starts at (12, 12) in the owner: 10 plus the edge.
  EXPECT_EQ(SurfacePixel(owner, 12, 12), RowColour(10));
  EXPECT_EQ(SurfacePixel(owner, 12 + 95, 12 + 19), RowColour(10));
  EXPECT_EQ(SurfacePixel(owner, 12, 12 + 20), RowColour(20));
  EXPECT_EQ(SurfacePixel(owner, 12, 12 + 40), kBelowRows);
  EXPECT_EQ(SurfacePixel(owner, 11, 12), GetSysColor(COLOR_3DDKSHADOW));
  WriteSurfacePng(owner, ::testing::TempDir() + "listbox.png");
}

TEST_F(ListBoxTest, mouse_selects_drags_and_notifies) {
  HWND list = MakeList(100, 100);
  AddRows(list, {1, 2, 3, 4});
  RunUntilIdle();
  MessageLog::Get().Clear();
  InjectMouseButton(MouseButton::Left, true, 20, 35);  // row 1
  RunUntilIdle();
  EXPECT_EQ(GetCapture(), list);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
  InjectMouseMove(20, 75);  // dragged onto row 3
  RunUntilIdle();
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
  InjectMouseButton(MouseButton::Left, false, 20, 75);
  RunUntilIdle();
  EXPECT_EQ(GetCapture(), nullptr);
  // The last press was on row 1, far from here: it takes two more clicks
  // to make a double click.
  Click(MouseButton::Left, 20, 75);
  Click(MouseButton::Left, 20, 75);
  std::vector<WORD> notifications;
  for (const Logged& l : MessageLog::Get().Entries())
    if (l.message == WM_COMMAND) {
      EXPECT_EQ(LOWORD(l.wParam), 7);
      notifications.push_back(HIWORD(l.wParam));
    }
  EXPECT_EQ(notifications, (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK}));
}

TEST_F(ListBoxTest, keys_move_the_selection_and_keep_it_in_view) {
  HWND list = MakeList(100, 60);  // three rows in view
  for (int i = 0; i < 10; ++i) SendMessageA(list, LB_ADDSTRING, 0, i);
  SetFocus(list);
  struct Step {
    UINT key;
    int selection, top;
  } steps[] = {
      {VK_DOWN, 0, 0}, {VK_DOWN, 1, 0}, {VK_NEXT, 3, 1}, {VK_END, 9, 7},
      {VK_UP, 8, 7},   {VK_PRIOR, 6, 6}, {VK_HOME, 0, 0}, {VK_UP, 0, 0},
  };
  for (const Step& s : steps) {
    InjectKey(s.key, true);
    InjectKey(s.key, false);
    RunUntilIdle();
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), s.selection) << s.key;
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), s.top) << s.key;
  }
}

TEST_F(ListBoxTest, wheel_scrolls_three_rows_a_notch) {
  HWND list = MakeList(100, 60);
  for (int i = 0; i < 10; ++i) SendMessageA(list, LB_ADDSTRING, 0, i);
  SetFocus(list);
  InjectMouseWheel(-WHEEL_DELTA, 30, 30);
  RunUntilIdle();
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 3);
  InjectMouseWheel(-WHEEL_DELTA / 2, 30, 30);  // half a notch waits for the other half
  RunUntilIdle();
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 3);
  InjectMouseWheel(-WHEEL_DELTA / 2, 30, 30);
  InjectMouseWheel(-3 * WHEEL_DELTA, 30, 30);  // no further than the last page
  RunUntilIdle();
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 7);
  InjectMouseWheel(10 * WHEEL_DELTA, 30, 30);
  RunUntilIdle();
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
}

TEST_F(ListBoxTest, scroll_bar_appears_only_when_rows_overflow_and_follows_the_mouse) {
  HWND list = MakeList(100, 100);  // at (10, 10) in the owner, screen (10, 10) too
  AddRows(list, {0, 1, 2, 3, 4});
  RECT client;
  GetClientRect(list, &client);
  EXPECT_EQ(client.right, 100);  // 100 pixels of rows fit
  SendMessageA(list, LB_ADDSTRING, 0, 5);
  GetClientRect(list, &client);
  EXPECT_EQ(client.right, 83);
  for (int i = 6; i < 20; ++i) SendMessageA(list, LB_ADDSTRING, 0, i);
  RunUntilIdle();
  const int bar = 10 + 83 + 8;  // screen x of the bar's middle
  MessageLog::Get().Clear();
  Click(MouseButton::Left, bar, 10 + 100 - 5);  // the down arrow
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 1);
  Click(MouseButton::Left, bar, 10 + 5);  // the up arrow
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
  Click(MouseButton::Left, bar, 10 + 80);  // the track below the thumb: a page
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 4);
  // The list window itself saw none of these clicks as client clicks.
  for (const Logged& l : MessageLog::Get().Entries()) EXPECT_NE(l.message, WM_COMMAND);
  // Drag the thumb to the bottom, then back to the top.
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  GetScrollInfo(list, SB_VERT, &si);
  EXPECT_EQ(si.nMax, 19);
  EXPECT_EQ(si.nPage, 5u);
  InjectMouseButton(MouseButton::Left, true, bar, 10 + 17 + 20);  // on the thumb
  InjectMouseMove(bar, 300);
  RunUntilIdle();
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 15);
  InjectMouseMove(bar, -300);
  InjectMouseButton(MouseButton::Left, false, bar, -300);
  RunUntilIdle();
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
  EXPECT_EQ(GetCapture(), nullptr);
  // What shows is the top row.
  EXPECT_EQ(SurfacePixel(owner, 12, 12), RowColour(0));
}

// However many rows, the thumb stays long enough to take with a finger.
TEST_F(ListBoxTest, the_scroll_thumb_is_never_shorter_than_its_minimum) {
  HWND list = MakeList(100, 200);
  for (int i = 0; i < 200000; ++i) SendMessageA(list, LB_ADDSTRING, 0, i % 20);
  RunUntilIdle();
  const int bar = 10 + 83 + 8;
  int thumb = 0;
  for (int y = 10 + 17; y < 10 + 200 - 17; ++y) thumb += SurfacePixel(owner, bar, y) != RGB(233, 231, 227);
  EXPECT_GE(thumb, 24);
  EXPECT_LT(thumb, 40);
}

}  // namespace

namespace {

TEST_F(ListBoxTest, rows_are_replaced_in_one_step_without_measuring) {
  HWND list = MakeList(100, 60);
  AddRows(list, {1, 2, 3, 4, 5, 6});
  SendMessageA(list, LB_SETCURSEL, 4, 0);
  SendMessageA(list, LB_SETTOPINDEX, 3, 0);
  MessageLog::Get().Clear();
  // Rows 1 and 2 give way to three new ones; the selection below moves down.
  const ListBoxRow rows[] = {{10, 30}, {11, 400}, {12, 15}};
  ListBoxRowChange change{2, rows, 3};
  EXPECT_EQ(SendMessageA(list, LB_REPLACEROWS, 1, reinterpret_cast<LPARAM>(&change)), 7);
  std::vector<LRESULT> data, heights;
  for (int i = 0; i < 7; ++i) {
    data.push_back(SendMessageA(list, LB_GETITEMDATA, i, 0));
    heights.push_back(SendMessageA(list, LB_GETITEMHEIGHT, i, 0));
  }
  EXPECT_EQ(data, (std::vector<LRESULT>{1, 10, 11, 12, 4, 5, 6}));
  EXPECT_EQ(heights, (std::vector<LRESULT>{20, 30, kMaxListBoxItemHeight, 15, 20, 20, 20}));
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 5);
  for (const Logged& l : MessageLog::Get().Entries()) EXPECT_NE(l.message, static_cast<UINT>(WM_MEASUREITEM));
  // The selection among the replaced rows goes; the top stays within the rows.
  change = {6, nullptr, 0};
  EXPECT_EQ(SendMessageA(list, LB_REPLACEROWS, 1, reinterpret_cast<LPARAM>(&change)), 1);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
  // A range outside the list, or a list that keeps texts, changes nothing.
  change = {2, nullptr, 0};
  EXPECT_EQ(SendMessageA(list, LB_REPLACEROWS, 0, reinterpret_cast<LPARAM>(&change)), LB_ERR);
  HWND texts = MakeList(100, 60, 0x50200021 | LBS_HASSTRINGS);
  SendMessageA(texts, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a"));
  change = {1, rows, 1};
  EXPECT_EQ(SendMessageA(texts, LB_REPLACEROWS, 0, reinterpret_cast<LPARAM>(&change)), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 1);
}

}  // namespace
