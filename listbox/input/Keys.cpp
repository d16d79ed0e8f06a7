// The keyboard in a list. Keys act on the control's selected row:
//
//   Up, Down          the row above or below
//   Home, End         the first or the last row
//   PageUp, PageDown  a page up or down: the rows wholly in view, less one
//   Left              closes an open group; on an item, goes to its group
//   Right             opens a closed group
//   Enter             on an item, OnItemDoubleClick: the viewer plays its
//                     channels from that handler; on a group, opens or
//                     closes it
//   a character       the next row whose name starts with what was typed
//
// A key does what a click on the row does, less the click: the selection
// moves as SelectItem moves it, silently, and no OnItemClick or
// OnGroupClick is raised, since nothing was clicked; a group opens or
// closes as a click toggles it, without OnGroupClick. The newly selected
// row is scrolled into view. The hover belongs to the pointer, not to the
// selection: it moves only when the view scrolls under a pointer that is
// in the list, as after any scroll (ListWindowProc.cpp). Enter passes the
// centre of the item's row in client coordinates, where a double click on
// the row would most plainly land.
//
// With nothing selected, the arrow and page keys select the first row.
//
// Typed characters make up a search text, which starts again after a
// second without typing (GetTickCount: tests drive it with the manual
// clock). A first character looks from the row after the selection on, so
// typing it again goes on to the next match; a longer text looks from the
// selection itself, so the row found so far stays while it still matches.
// The search wraps after the last row. Names are in the list's encoding:
// ASCII letters match in either case, every other character exactly.
#include <algorithm>
#include <string>
#include <string_view>

#include "listbox/core/Item.h"
#include "listbox/core/Rows.h"
#include "listbox/input/Interaction.h"
#include "platform/controls/ListBox.h"
#include "platform/text/Gbk.h"
#include "platform/text/Utf8.h"

namespace {

constexpr DWORD kSearchPause = 1000;

// What has been typed, into which list and when; one keyboard for all
// lists.
struct Search {
  HWND listWindow = nullptr;
  std::string typed;  // in the list's encoding
  DWORD lastTyped = 0;
};

Search& TheSearch() {
  static Search search;
  return search;
}

std::int32_t TopRow(const ListState& state) {
  return static_cast<std::int32_t>(SendMessageA(state.listWindow, LB_GETTOPINDEX, 0, 0));
}

int RowHeight(const ListState& state, std::int32_t row) {
  return static_cast<int>(SendMessageA(state.listWindow, LB_GETITEMHEIGHT, row, 0));
}

int ClientHeight(const ListState& state) {
  RECT client{};
  GetClientRect(state.listWindow, &client);
  return client.bottom;
}

// The rows wholly in view, less one so that a page keeps a row of the
// last in sight; at least one.
std::int32_t PageRows(const ListState& state) {
  const std::int32_t count = RowCount(state), top = TopRow(state);
  const int height = ClientHeight(state);
  std::int32_t below = top;
  while (below < count && RowRect(state, below).bottom <= height) ++below;
  return std::max(1, below - top - 1);
}

void SelectRow(ListState& state, std::int32_t row) {
  if (row != state.selectedRow) MoveSelection(state, row);
  ScrollIntoView(state, row);
}

// Where a moving key takes the selection; -1 in an empty list.
std::int32_t RowForKey(const ListState& state, UINT key) {
  const std::int32_t last = RowCount(state) - 1;
  const std::int32_t from = state.selectedRow;
  if (last < 0) return -1;
  if (key == VK_HOME) return 0;
  if (key == VK_END) return last;
  if (from == -1) return 0;
  switch (key) {
    case VK_UP: return std::max(from - 1, 0);
    case VK_DOWN: return std::min(from + 1, last);
    case VK_PRIOR: return std::max(from - PageRows(state), 0);
    case VK_NEXT: return std::min(from + PageRows(state), last);
    default: return from;
  }
}

bool ReadSelected(const ListState& state, RowRecord& record) {
  return state.selectedRow != -1 && ReadRowRecord(state, RowHandle(state, state.selectedRow), record);
}

void PressLeft(ListState& state) {
  RowRecord record;
  if (!ReadSelected(state, record)) return;
  if (record.IsGroup()) {
    if (record.expanded) ToggleGroupRows(state, record.handle);
    return;
  }
  if (const std::int32_t groupRow = Item::Of(state, record.groupHandle).row(); groupRow >= 0) SelectRow(state, groupRow);
}

void PressRight(ListState& state) {
  RowRecord record;
  if (ReadSelected(state, record) && record.IsGroup() && !record.expanded) ToggleGroupRows(state, record.handle);
}

void PressEnter(ListState& state) {
  RowRecord record;
  if (!ReadSelected(state, record)) return;
  if (record.IsGroup()) {
    ToggleGroupRows(state, record.handle);
    return;
  }
  const RECT rect = RowRect(state, state.selectedRow);
  Raise(state.handlers.onItemDoubleClick, record.handle, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// A typed character in the list's encoding; empty for a control character
// or, in a GBK list, one that GBK cannot hold, which no name can start with.
std::string TypedCharacter(TextEncoding encoding, char32_t c) {
  if (c < 0x20 || c == 0x7F || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {};
  std::string utf8;
  AppendUtf8(utf8, c);
  if (encoding == TextEncoding::kUtf8) return utf8;
  std::string gbk = Utf8ToGbk(utf8);
  if (gbk == "?" && c != U'?') return {};
  return gbk;
}

std::size_t CharLength(TextEncoding encoding, std::string_view text, std::size_t pos) {
  return encoding == TextEncoding::kUtf8 ? Utf8CharLength(text, pos) : GbkCharLength(text, pos);
}

unsigned char FoldAscii(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
}

// Compared a character at a time, so that the second byte of a double-byte
// character, which may look like an ASCII letter, is never case-folded.
bool NameStartsWith(TextEncoding encoding, std::string_view name, std::string_view typed) {
  if (name.size() < typed.size()) return false;
  for (std::size_t i = 0; i < typed.size();) {
    const std::size_t length = CharLength(encoding, typed, i);
    if (length == 1 ? FoldAscii(name[i]) != FoldAscii(typed[i]) : name.substr(i, length) != typed.substr(i, length))
      return false;
    i += length;
  }
  return true;
}

std::string RowName(const ListState& state, std::int32_t row) {
  const Item item = Item::Of(state, RowHandle(state, row));
  return item.isGroup() ? item.groupName() : item.text(attr::kName);
}

// The first row from `from` on, wrapping after the last, whose name starts
// with `typed`; -1 for none.
std::int32_t FindRowByName(const ListState& state, std::int32_t from, std::string_view typed) {
  const std::int32_t count = RowCount(state);
  for (std::int32_t k = 0; k < count; ++k) {
    const std::int32_t row = (from + k) % count;
    if (NameStartsWith(state.itemDocument->textEncoding(), RowName(state, row), typed)) return row;
  }
  return -1;
}

// The search text with `character` added, begun anew in another list or
// after a pause.
const std::string& Typed(const ListState& state, const std::string& character) {
  Search& search = TheSearch();
  const DWORD now = GetTickCount();
  if (search.listWindow != state.listWindow || now - search.lastTyped >= kSearchPause) search.typed.clear();
  search.listWindow = state.listWindow;
  search.lastTyped = now;
  search.typed += character;
  return search.typed;
}

}  // namespace

// A row above the view becomes the top row; a row below it becomes the
// bottom row, with as many rows above it as fit whole.
void ScrollIntoView(const ListState& state, std::int32_t row) {
  const std::int32_t top = TopRow(state);
  if (row < top) {
    SendMessageA(state.listWindow, LB_SETTOPINDEX, row, 0);
    return;
  }
  const int height = ClientHeight(state);
  const RECT rect = RowRect(state, row);
  if (rect.bottom <= height) return;
  std::int32_t first = row;
  int used = rect.bottom - rect.top;
  while (first > top) {
    const int above = RowHeight(state, first - 1);
    if (used + above > height) break;
    used += above;
    --first;
  }
  SendMessageA(state.listWindow, LB_SETTOPINDEX, first, 0);
}

bool KeyDown(ListState& state, UINT key) {
  switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
      if (const std::int32_t row = RowForKey(state, key); row != -1) SelectRow(state, row);
      return true;
    case VK_LEFT:
      PressLeft(state);
      return true;
    case VK_RIGHT:
      PressRight(state);
      return true;
    case VK_RETURN:
      PressEnter(state);
      return true;
    default:
      return false;
  }
}

bool CharTyped(ListState& state, char32_t character) {
  if (!state.itemDocument) return false;
  const std::string typedCharacter = TypedCharacter(state.itemDocument->textEncoding(), character);
  if (typedCharacter.empty()) return false;
  const std::string& typed = Typed(state, typedCharacter);
  const bool first = typed.size() == typedCharacter.size();
  const std::int32_t from = first ? state.selectedRow + 1 : std::max(state.selectedRow, 0);
  if (const std::int32_t row = FindRowByName(state, from, typed); row != -1) SelectRow(state, row);
  return true;
}
