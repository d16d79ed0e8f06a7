// Creating a list: the list box, its font and procedures, its state and
// document, the program-wide handle counter and arrows, the default look.
#include <random>

#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/input/WindowProcs.h"
#include "listbox/render/Pictures.h"
#include "platform/controls/ListBox.h"
#include "platform/text/Gbk.h"
#include "resources/Resources.h"

namespace {

// Rows are owner-drawn with variable heights, and LBS_NOTIFY makes the list box send its
// notifications to the parent.
constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWVARIABLE | LBS_NOTIFY;

std::int32_t RowHeightOfView(std::int32_t view) {
  return view == kMediumView ? kMediumRowHeight : view == kSmallView ? kSmallRowHeight : kLargeRowHeight;
}

}  // namespace

bool QQListBox::CreateList(HWND parent, std::optional<std::int32_t> borderType, std::optional<std::int32_t> viewMode,
                           std::optional<std::int32_t> enlargeSelected, std::optional<COLORREF> backgroundColour) {
  // 1-3
  if (IsWindow(listWindow_)) return false;
  if (!IsWindow(parent)) return false;
  parentWindow_ = parent;
  // 4: the parent's outer size, border included.
  RECT outer{};
  // GetWindowRect returns the parent's outer rectangle in screen coordinates. The list is sized to
  // that rectangle and placed at 0,0 in the parent.
  GetWindowRect(parent, &outer);
  // 5
  const std::int32_t border = borderType.value_or(0);
  // Border type 2 adds WS_BORDER, type 1 adds a client edge, and any other value gives no border.
  const DWORD style = border == 2 ? kListStyle | WS_BORDER : kListStyle;
  const DWORD exStyle = border == 1 ? WS_EX_CLIENTEDGE : 0;
  // 6-7
  listWindow_ = CreateWindowExA(exStyle, "ListBox", "QQ列表框"_gbk.c_str(), style, 0, 0, outer.right - outer.left,
                                outer.bottom - outer.top, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!listWindow_) return false;
  ShowWindow(listWindow_, SW_SHOW);
  // 8: the list's font serves it for life; all lists share one.
  if (!ListFont()) ListFont() = MakeFont(12, 0, 0, 0, false, false, false, false, "宋体"_gbk);
  SendMessageA(listWindow_, WM_SETFONT, reinterpret_cast<WPARAM>(ListFont()), 0);
  // 9
  InvalidateRect(listWindow_, nullptr, TRUE);
  // 10-11: the record, and both procedures replaced.
  auto state = std::make_unique<ListState>();
  state->listWindow = listWindow_;
  // SetWindowLongA returns the procedure it replaces. Both previous procedures, the list's and the
  // parent's, are kept in the state.
  state->savedListProc = reinterpret_cast<WNDPROC>(
      SetWindowLongA(listWindow_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(ListWindowProc)));
  state->parentWindow = parent;
  state->savedParentProc =
      reinterpret_cast<WNDPROC>(SetWindowLongA(parent, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(ParentWindowProc)));
  // 12
  state->hoveredRow = -1;
  state->selectedRow = -1;
  // 13: the counter starts once, somewhere from 10000 to 99999.
  std::minstd_rand random(GetTickCount());
  // The counter is seeded only while it is still 0, so lists created later continue the same
  // sequence instead of restarting it.
  if (HandleCounter() == 0) HandleCounter() = std::uniform_int_distribution<std::int32_t>(10000, 99999)(random);
  // 14-15
  state->itemDocument = std::make_shared<ItemDocument>();
  // The document's root records the list window and the parent window as numbers.
  state->itemDocument->CreateRoot(reinterpret_cast<std::intptr_t>(listWindow_), reinterpret_cast<std::intptr_t>(parent));
  // 16-18
  const std::int32_t view = viewMode.value_or(0);
  state->itemRowHeight = RowHeightOfView(view);
  state->viewMode = view == kMediumView || view == kSmallView ? view : kLargeView;
  state->enlargeSelected = enlargeSelected.value_or(0);
  state->backgroundColour = backgroundColour.value_or(RGB(255, 255, 255));
  // 19
  TheListRegistry().push_back(std::move(state));
  // 20
  if (!ArrowStrip()) ArrowStrip() = LoadPictureFromBytes(resources::ArrowStrip());
  // 21
  SetItemStyle();
  SetGroupStyle();
  SetIconHoverStyle();
  // 22
  return true;
}

// The member forwards to the same program-wide counter that AddGroup and AddItem draw from.
std::int32_t QQListBox::NewHandle() { return ::NewHandle(); }
