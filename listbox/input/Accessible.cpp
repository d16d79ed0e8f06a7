// The list to assistive technology: a tree whose rows are the group
// headers (level 1, opening and closing) and, under each open one, its
// items (level 2), named as they are painted, with an item's signature
// as its description. Everything is read from the rows and the document
// when asked, one row at a time.
//
// Acting on a row does what the keyboard does: selecting moves the
// selection silently and scrolls the row into view; activating an item
// selects it and raises OnItemDoubleClick at its row's centre, as Enter
// does; a group opens or closes as Left and Right open and close it.
#include "listbox/core/Item.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/core/Rows.h"
#include "listbox/input/Interaction.h"
#include "platform/text/Gbk.h"

namespace {

std::string ForReader(const ListState& state, const std::string& text) {
  return state.itemDocument->textEncoding() == TextEncoding::kUtf8 ? text : GbkToUtf8(text);
}

// The window's text names the list; window texts are GBK.
std::string ListName(HWND hwnd) {
  char name[256] = {};
  GetWindowTextA(hwnd, name, sizeof name);
  return GbkToUtf8(name);
}

LRESULT DescribeList(const ListState& state, AccessibleList& list) {
  list.name = ListName(state.listWindow);
  list.role = AccessibleRole::kTree;
  list.rowCount = RowCount(state);
  list.selectedRow = state.selectedRow;
  list.focusedRow = GetFocus() == state.listWindow ? state.selectedRow : -1;
  return TRUE;
}

AccessibleStates RowStates(const ListState& state, std::int32_t row, const RowRecord& record, const RECT& bounds) {
  AccessibleStates states = kAccSelectable | kAccFocusable;
  if (row == state.selectedRow) {
    states |= kAccSelected;
    if (GetFocus() == state.listWindow) states |= kAccFocused;
  }
  if (record.IsGroup()) {
    states |= kAccExpandable;
    if (record.expanded) states |= kAccExpanded;
  }
  RECT client{}, seen{};
  GetClientRect(state.listWindow, &client);
  if (IntersectRect(&seen, &client, &bounds)) states |= kAccShowing;
  return states;
}

AccessibleActions RowActions(const RowRecord& record) {
  AccessibleActions actions = AccessibleActionBit(AccessibleAction::kSelect) |
                              AccessibleActionBit(AccessibleAction::kDeselect);
  if (!record.IsGroup()) return actions | AccessibleActionBit(AccessibleAction::kActivate);
  return actions | AccessibleActionBit(record.expanded ? AccessibleAction::kCollapse : AccessibleAction::kExpand);
}

LRESULT DescribeRow(const ListState& state, std::int32_t row, AccessibleRow& out) {
  RowRecord record;
  if (row < 0 || row >= RowCount(state) || !ReadRowRecord(state, RowHandle(state, row), record)) return FALSE;
  out.id = record.handle;
  out.name = ForReader(state, record.name);
  out.description = record.IsGroup() ? std::string() : ForReader(state, record.signature);
  out.role = AccessibleRole::kTreeItem;
  out.bounds = RowRect(state, row);
  out.states = RowStates(state, row, record, out.bounds);
  out.actions = RowActions(record);
  out.level = record.IsGroup() ? 1 : 2;
  out.parentRow = record.IsGroup() ? -1 : Item::Of(state, record.groupHandle).row();
  return TRUE;
}

LRESULT FindRow(const ListState& state, LPARAM id) {
  // Handles are 32 bits; a larger id is none of this list's.
  if (id != static_cast<std::int32_t>(id)) return -1;
  const Item item = Item::Of(state, static_cast<std::int32_t>(id));
  return item ? item.row() : -1;
}

void SelectAndShow(ListState& state, std::int32_t row) {
  if (row != state.selectedRow) MoveSelection(state, row);
  ScrollIntoView(state, row);
}

LRESULT DoAction(ListState& state, std::int32_t row, AccessibleAction action) {
  RowRecord record;
  if (row < 0 || row >= RowCount(state) || !ReadRowRecord(state, RowHandle(state, row), record)) return FALSE;
  switch (action) {
    case AccessibleAction::kSelect:
      SelectAndShow(state, row);
      return TRUE;
    case AccessibleAction::kDeselect:
      if (row != state.selectedRow) return FALSE;
      ClearSelection(state);
      return TRUE;
    case AccessibleAction::kActivate: {
      if (record.IsGroup()) return FALSE;
      SelectAndShow(state, row);
      const RECT rect = RowRect(state, row);
      Raise(state.handlers.onItemDoubleClick, record.handle, (rect.left + rect.right) / 2,
            (rect.top + rect.bottom) / 2);
      return TRUE;
    }
    case AccessibleAction::kExpand:
    case AccessibleAction::kCollapse:
      if (!record.IsGroup()) return FALSE;
      if (record.expanded != (action == AccessibleAction::kExpand)) ToggleGroupRows(state, record.handle);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

LRESULT AnswerAccessibility(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ListState* state = FindListState(hwnd);
  if (!state || !state->itemDocument) return message == WM_ACC_FINDROW ? -1 : FALSE;
  const auto row = static_cast<std::int32_t>(wParam);
  switch (message) {
    case WM_ACC_DESCRIBE:
      return DescribeList(*state, *reinterpret_cast<AccessibleList*>(lParam));
    case WM_ACC_DESCRIBEROW:
      return DescribeRow(*state, row, *reinterpret_cast<AccessibleRow*>(lParam));
    case WM_ACC_FINDROW:
      return FindRow(*state, lParam);
    case WM_ACC_DOACTION:
      return DoAction(*state, row, static_cast<AccessibleAction>(lParam));
    default:
      return FALSE;
  }
}
