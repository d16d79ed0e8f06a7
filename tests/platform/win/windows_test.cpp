// Creation, destruction, subclassing and geometry of windows.
#include "tests/support/WinTest.h"

namespace {

class Windows : public WinTest {};

TEST_F(Windows, creation_and_destruction_come_in_windows_order) {
  // Creating a top-level window is expected to deliver four messages in order: WM_NCCREATE,
  // WM_CREATE, WM_SIZE with the 200 by 100 client size, and WM_MOVE with the 0,0 origin.
  HWND parent = TopLevel("parent", 0, 0, 200, 100);
  EXPECT_TRUE(ExpectSequence({
      {"parent", WM_NCCREATE},
      {"parent", WM_CREATE},
      {"parent", WM_SIZE, kWParam | kLParam, SIZE_RESTORED, MAKELPARAM(200, 100)},
      {"parent", WM_MOVE, kLParam, 0, MAKELPARAM(0, 0)},
  }));
  HWND child = Child("child", parent, 10, 20, 50, 40);
  HWND grandchild = Child("grandchild", child, 1, 1, 5, 5);
  // Clearing the log here leaves only the destruction messages for the next check; otherwise the
  // creation messages of the child and grandchild would come before them.
  MessageLog::Get().Clear();
  ASSERT_TRUE(DestroyWindow(parent));
  // Destroying the parent alone takes its whole subtree with it. WM_DESTROY goes down from parent
  // to grandchild, then WM_NCDESTROY comes back up from the deepest window, so each window gets
  // its last message only after all its descendants.
  EXPECT_TRUE(ExpectSequence({
      {"parent", WM_DESTROY},
      {"child", WM_DESTROY},
      {"grandchild", WM_DESTROY},
      {"grandchild", WM_NCDESTROY},
      {"child", WM_NCDESTROY},
      {"parent", WM_NCDESTROY},
  }));
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(grandchild));
}

LRESULT CALLBACK RefusingCreate(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MessageLog::Get().Record(hwnd, message, wParam, lParam);
  // Returning -1 from WM_CREATE makes CreateWindowExA fail. Every message, the refused WM_CREATE
  // included, is logged first so the test can see that it was delivered.
  if (message == WM_CREATE) return -1;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Every descendant, each before its children, the topmost sibling first;
// the walk stops when the procedure says so.
TEST_F(Windows, enum_child_windows_walks_the_tree_until_told_to_stop) {
  HWND parent = TopLevel("parent", 0, 0, 200, 100);
  HWND first = Child("first", parent, 0, 0, 50, 50);
  HWND inner = Child("inner", first, 0, 0, 5, 5);
  HWND second = Child("second", parent, 50, 0, 50, 50);
  struct Walk {
    std::vector<HWND> seen;
    std::size_t stopAfter;
  };
  const auto visit = [](HWND hwnd, LPARAM data) -> BOOL {
    auto* walk = reinterpret_cast<Walk*>(data);
    walk->seen.push_back(hwnd);
    // Returning FALSE ends the walk. With stopAfter 2, the procedure answers TRUE after the first
    // window and FALSE after the second, so exactly two windows are seen.
    return walk->seen.size() < walk->stopAfter;
  };
  // 10 is more than the three descendants, so this walk runs to the end and EnumChildWindows is
  // expected to report TRUE.
  Walk all{{}, 10};
  ASSERT_TRUE(EnumChildWindows(parent, visit, reinterpret_cast<LPARAM>(&all)));
  // second was created last and so sits on top of its siblings; first's child inner comes right
  // after first, before any later sibling.
  EXPECT_EQ(all.seen, (std::vector<HWND>{second, first, inner}));
  Walk two{{}, 2};
  EnumChildWindows(parent, visit, reinterpret_cast<LPARAM>(&two));
  EXPECT_EQ(two.seen, (std::vector<HWND>{second, first}));
  // A null parent is expected to yield FALSE.
  EXPECT_FALSE(EnumChildWindows(nullptr, visit, 0));
}

TEST_F(Windows, a_failing_create_destroys_the_window) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = RefusingCreate;
  wc.lpszClassName = "Refusing";
  // Because the atom is static, the class is registered only once per process, even if the test
  // body runs again under repetition.
  static const ATOM atom = RegisterClassA(&wc);
  EXPECT_NE(atom, 0);
  // The class was registered as Refusing but is looked up as refusing, so lookup is expected to
  // ignore case. The window is visible, yet creation still returns null.
  EXPECT_EQ(CreateWindowExA(0, "refusing", "r", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  // A refused creation still sends WM_DESTROY and WM_NCDESTROY, so the half-made window is torn
  // down through the normal path.
  EXPECT_TRUE(ExpectSequence({{"r", WM_NCCREATE}, {"r", WM_CREATE}, {"r", WM_DESTROY}, {"r", WM_NCDESTROY}}));
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateWindowExA(0, kRecorderClass, "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);  // a child needs a parent
}

// Two levels of subclassing, each calling through to the procedure it
// replaced, as the list control does with its list box and parent.
WNDPROC originalProc = nullptr;
WNDPROC firstSubclassProc = nullptr;

// The innermost replacement: it marks WM_USER + 7 in the log as WM_USER + 100, then hands every
// message unchanged to the procedure saved in originalProc.
LRESULT CALLBACK FirstSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 7) MessageLog::Get().Record(hwnd, WM_USER + 100, wParam, lParam);
  return CallWindowProcA(originalProc, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK SecondSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 7) {
    MessageLog::Get().Record(hwnd, WM_USER + 200, wParam, lParam);
    // Before FirstSubclass is reached, wParam goes up by one, and 1000 is added to whatever comes
    // back, so each layer's effect shows both in the log and in the result.
    return CallWindowProcA(firstSubclassProc, hwnd, message, wParam + 1, lParam) + 1000;
  }
  return CallWindowProcA(firstSubclassProc, hwnd, message, wParam, lParam);
}

TEST_F(Windows, subclassing_chains_call_through_in_order) {
  HWND w = TopLevel("w", 0, 0, 10, 10);
  // The call returns the procedure it replaces, here the recorder class's own. It is kept in
  // originalProc so that FirstSubclass can call through to it.
  originalProc = reinterpret_cast<WNDPROC>(SetWindowLongA(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(FirstSubclass)));
  EXPECT_EQ(originalProc, RecordingProc);
  // Replacing again returns FirstSubclass, so SecondSubclass calls through to it and the chain
  // runs Second, then First, then the recorder.
  firstSubclassProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SecondSubclass)));
  EXPECT_EQ(firstSubclassProc, FirstSubclass);
  EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(SecondSubclass));
  MessageLog::Get().Clear();
  // Trace: SecondSubclass logs wParam 1 and passes 2 on; FirstSubclass logs 2; the recorder logs 2
  // and 2. The test expects the recorder to answer 0, which SecondSubclass turns into 1000.
  EXPECT_EQ(SendMessageA(w, WM_USER + 7, 1, 2), 1000);
  EXPECT_TRUE(ExpectSequence({
      {"w", WM_USER + 200, kWParam, 1},
      {"w", WM_USER + 100, kWParam, 2},
      {"w", WM_USER + 7, kWParam | kLParam, 2, 2},
  }));
}

TEST_F(Windows, geometry_counts_border_client_edge_and_scroll_bar) {
  // The children are placed at 7,9 in this window's client area. The expected screen positions,
  // 107 and 59, assume that this client area starts at the window's own corner, 100,50.
  HWND top = TopLevel("top", 100, 50, 300, 200);
  struct Case {
    const char* name;
    DWORD style, exStyle;
    // The client rectangle in window coordinates. WS_BORDER takes one pixel on each side,
    // WS_EX_CLIENTEDGE takes two and both together take three; the scroll bar case takes a further
    // 17 columns off the right, inside the edge.
    RECT client;  // client rectangle within the window
  } cases[] = {
      {"plain", 0, 0, {0, 0, 128, 384}},
      {"border", WS_BORDER, 0, {1, 1, 127, 383}},
      {"client edge", 0, WS_EX_CLIENTEDGE, {2, 2, 126, 382}},
      {"both", WS_BORDER, WS_EX_CLIENTEDGE, {3, 3, 125, 381}},
      {"edge and scroll bar", WS_VSCROLL, WS_EX_CLIENTEDGE, {2, 2, 126 - 17, 382}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case makes a fresh 128 by 384 child and destroys it at the end of the loop body, so the
    // cases do not pile up as siblings.
    HWND child = Child("child", top, 7, 9, 128, 384, kRecorderClass, WS_CHILD | WS_VISIBLE | c.style, c.exStyle);
    RECT window, client;
    ASSERT_TRUE(GetWindowRect(child, &window));
    EXPECT_EQ(window.left, 107);
    EXPECT_EQ(window.top, 59);
    // Styles never change the outer size: the window rectangle is 128 by 384 in every case.
    EXPECT_EQ(window.right - window.left, 128);
    EXPECT_EQ(window.bottom - window.top, 384);
    ASSERT_TRUE(GetClientRect(child, &client));
    // GetClientRect starts at 0,0, so only its size is compared; for "both" that is 125 - 3 = 122
    // by 381 - 3 = 378.
    EXPECT_EQ(client.right, c.client.right - c.client.left);
    EXPECT_EQ(client.bottom, c.client.bottom - c.client.top);
    POINT origin{0, 0};
    ClientToScreen(child, &origin);
    // The client origin on screen is the window's corner plus the non-client offset, for example
    // 107 + 3 = 110 for "both".
    EXPECT_EQ(origin.x, 107 + c.client.left);
    EXPECT_EQ(origin.y, 59 + c.client.top);
    // Converting back must undo the offset exactly.
    ScreenToClient(child, &origin);
    EXPECT_EQ(origin.x, 0);
    DestroyWindow(child);
  }
}

TEST_F(Windows, move_window_reports_what_changed) {
  HWND top = TopLevel("top", 0, 0, 300, 200);
  HWND child = Child("child", top, 0, 0, 50, 50, kRecorderClass, WS_CHILD | WS_VISIBLE | WS_BORDER);
  MessageLog::Get().Clear();
  // Only the position changes, so only WM_MOVE arrives. Its 6,7 is the client origin, one border
  // pixel inside the window at 5,6.
  MoveWindow(child, 5, 6, 50, 50, TRUE);
  EXPECT_TRUE(ExpectSequence({{"child", WM_MOVE, kLParam, 0, MAKELPARAM(6, 7)}}));
  // Only the size changes. WM_SIZE gives the client size, the 60 by 70 window less one border
  // pixel on each side: 58 by 68.
  MoveWindow(child, 5, 6, 60, 70, TRUE);
  EXPECT_TRUE(ExpectSequence({{"child", WM_SIZE, kLParam, 0, MAKELPARAM(58, 68)}}));
  // Moving to the same place at the same size sends nothing.
  MoveWindow(child, 5, 6, 60, 70, TRUE);
  EXPECT_TRUE(ExpectSequence({}));
}

TEST_F(Windows, window_longs_text_and_class) {
  HWND w = TopLevel("w", 0, 0, 10, 10);
  // The previous value comes back, and a new window's user data is 0.
  EXPECT_EQ(SetWindowLongPtrA(w, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), 1234);
  // The test expects TopLevel to create windows whose style is WS_VISIBLE alone.
  EXPECT_EQ(GetWindowLongPtrA(w, GWL_STYLE), static_cast<LONG_PTR>(WS_VISIBLE));
  char text[16];
  // Counts exclude the terminator, so the one-letter title gives 1.
  EXPECT_EQ(GetWindowTextA(w, text, sizeof text), 1);
  EXPECT_STREQ(text, "w");
  SetWindowTextA(w, "renamed");
  // A buffer of 4 holds three characters and the terminator, so the text is cut to ren and 3 is
  // returned.
  EXPECT_EQ(GetWindowTextA(w, text, 4), 3);
  EXPECT_STREQ(text, "ren");
  EXPECT_EQ(GetClassNameA(w, text, sizeof text), 8);
  EXPECT_STREQ(text, kRecorderClass);
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
  // Reading a long from a null window gives 0.
  EXPECT_EQ(GetWindowLongPtrA(nullptr, GWLP_USERDATA), 0);
}

}  // namespace
