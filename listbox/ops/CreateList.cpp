// Creating a list: the list box, its font and procedures, its record and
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

// Owner-drawn with variable heights, so each row can take its own height and is drawn by the
// parent on WM_DRAWITEM; LBS_NOTIFY makes the list box report clicks to the parent.
constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWVARIABLE | LBS_NOTIFY;

// Any view value other than medium or small, unknown ones included, gets the large height;
// ChooseView maps them the same way to kLargeView.
std::int32_t RowHeightOfView(std::int32_t view) {
  return view == kMediumView ? kMediumRowHeight : view == kSmallView ? kSmallRowHeight : kLargeRowHeight;
}

// The list box, as large as the parent's outer size, border included.
HWND CreateListWindow(HWND parent, std::int32_t borderType) {
  RECT outer{};
  GetWindowRect(parent, &outer);
  // borderType 2 gives a plain border, 1 a sunken client edge, and any other value no border.
  const DWORD style = borderType == 2 ? kListStyle | WS_BORDER : kListStyle;
  const DWORD exStyle = borderType == 1 ? WS_EX_CLIENTEDGE : 0;
  return CreateWindowExA(exStyle, "ListBox", "QQ列表框"_gbk.c_str(), style, 0, 0, outer.right - outer.left,
                         outer.bottom - outer.top, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// The list's font serves it for life; all lists share one.
void GiveListFont(HWND list) {
  // Made on the first list's creation and reused by every later list; nothing here deletes it.
  if (!ListFont()) ListFont() = MakeFont(12, 0, 0, 0, false, false, false, false, "宋体"_gbk);
  SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(ListFont()), 0);
}

// Both windows go through the control's procedures from now on.
void SubclassWindows(ListState& state, HWND list, HWND parent) {
  state.listWindow = list;
  // The saved procedures are where PassToListProc and PassToParentProc forward messages. A second
  // list on the same parent saves ParentWindowProc itself, and its messages then fall back to
  // DefWindowProcA.
  state.savedListProc =
      reinterpret_cast<WNDPROC>(SetWindowLongA(list, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(ListWindowProc)));
  state.parentWindow = parent;
  state.savedParentProc =
      reinterpret_cast<WNDPROC>(SetWindowLongA(parent, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(ParentWindowProc)));
}

// The counter starts once, somewhere from 10000 to 99999.
void StartHandleCounter() {
  std::minstd_rand random(GetTickCount());
  // Only a zero counter is seeded, so later lists keep counting from where earlier ones reached.
  if (HandleCounter() == 0) HandleCounter() = std::uniform_int_distribution<std::int32_t>(10000, 99999)(random);
}

void ChooseView(ListState& state, std::int32_t view, std::int32_t enlargeSelected, COLORREF background) {
  state.itemRowHeight = RowHeightOfView(view);
  state.viewMode = view == kMediumView || view == kSmallView ? view : kLargeView;
  state.enlargeSelected = enlargeSelected;
  state.backgroundColour = background;
}

}  // namespace

// The record is looked up by window on every call rather than kept, so it is null until CreateList
// has registered it.
ListState* QQListBox::State() const { return FindListState(listWindow_); }

bool QQListBox::CreateList(HWND parent, std::optional<std::int32_t> borderType, std::optional<std::int32_t> viewMode,
                           std::optional<std::int32_t> enlargeSelected, std::optional<COLORREF> backgroundColour,
                           TextEncoding texts) {
  // One object holds at most one live list; a second call while its window exists answers false.
  if (IsWindow(listWindow_)) return false;
  if (!IsWindow(parent)) return false;
  parentWindow_ = parent;
  listWindow_ = CreateListWindow(parent, borderType.value_or(0));
  if (!listWindow_) return false;
  ShowWindow(listWindow_, SW_SHOW);
  GiveListFont(listWindow_);
  InvalidateRect(listWindow_, nullptr, TRUE);

  auto state = std::make_unique<ListState>();
  SubclassWindows(*state, listWindow_, parent);
  state->hoveredRow = -1;
  state->selectedRow = -1;
  StartHandleCounter();
  state->itemDocument = std::make_shared<ItemDocument>(texts);
  // The root element keeps the list and parent window handles as integers.
  state->itemDocument->CreateRoot(reinterpret_cast<std::intptr_t>(listWindow_), reinterpret_cast<std::intptr_t>(parent));
  ChooseView(*state, viewMode.value_or(0), enlargeSelected.value_or(0), backgroundColour.value_or(RGB(255, 255, 255)));
  TheListRegistry().Add(std::move(state));

  // The arrow picture is loaded once for the whole program.
  if (!ArrowStrip()) ArrowStrip() = LoadPictureFromBytes(resources::ArrowStrip());
  SetItemStyle();
  SetGroupStyle();
  SetIconHoverStyle();
  return true;
}

std::int32_t QQListBox::NewHandle() { return ::NewHandle(); }

TextEncoding QQListBox::GetTextEncoding() const {
  const ListState* state = State();
  // Without a record or document, GBK is answered.
  return state && state->itemDocument ? state->itemDocument->textEncoding() : TextEncoding::kGbk;
}
