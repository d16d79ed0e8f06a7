/*
 * Reads and changes the list box's rows through its messages, and keeps hoveredRow, selectedRow
 * and each element's row in step with them. Describe writes a new row's height and handle and the
 * element's row together. AppendRow and InsertRow call it only after the list box answers a valid
 * index. InsertRow and DeleteRow shift the hovered and selected rows but leave renumbering the
 * rows below to the caller. ReplaceRows swaps a run of rows in one message and renumbers the rest
 * itself.
 */
#include "listbox/core/Rows.h"

#include "listbox/core/Item.h"
#include "platform/controls/ListBox.h"

bool IsGroupHandle(const ListState& state, std::int32_t handle) { return Item::Of(state, handle).isGroup(); }

std::int32_t RowHandle(const ListState& state, std::int32_t row) {
  return static_cast<std::int32_t>(SendMessageA(state.listWindow, LB_GETITEMDATA, row, 0));
}

std::int32_t RowCount(const ListState& state) {
  return static_cast<std::int32_t>(SendMessageA(state.listWindow, LB_GETCOUNT, 0, 0));
}

RECT RowRect(const ListState& state, std::int32_t row) {
  RECT rect{};
  SendMessageA(state.listWindow, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
  return rect;
}

void RenumberRowsAfter(ListState& state, std::int32_t row) {
  if (!state.itemDocument) return;
  const std::int32_t count = RowCount(state);
  // Starts after `row`, which is taken as already right: after an insert at 3 in a list now of 11
  // rows, rows 4 to 10 are rewritten.
  for (std::int32_t i = row + 1; i < count; ++i) Item::Of(state, RowHandle(state, i)).setRow(i);
}

namespace {

void Describe(ListState& state, std::int32_t row, std::int32_t handle, std::int32_t height) {
  SendMessageA(state.listWindow, LB_SETITEMHEIGHT, row, height);
  SendMessageA(state.listWindow, LB_SETITEMDATA, row, handle);
  Item::Of(state, handle).setRow(row);
}

}  // namespace

std::int32_t AppendRow(ListState& state, std::int32_t handle, std::int32_t height) {
  const auto row = static_cast<std::int32_t>(SendMessageA(state.listWindow, LB_ADDSTRING, static_cast<WPARAM>(-1), 0));
  // A negative answer from the list box is passed back as it is, and no element gets a row.
  if (row < 0) return row;
  Describe(state, row, handle, height);
  return row;
}

std::int32_t InsertRow(ListState& state, std::int32_t index, std::int32_t handle, std::int32_t height) {
  const auto row = static_cast<std::int32_t>(SendMessageA(state.listWindow, LB_INSERTSTRING, index, 0));
  if (row < 0) return row;
  // The comparison is >= because the row that stood at the inserted index moves down too: selected
  // 5, insert at 5, selected becomes 6.
  if (state.hoveredRow >= row) ++state.hoveredRow;
  if (state.selectedRow >= row) ++state.selectedRow;
  Describe(state, row, handle, height);
  return row;
}

void DeleteRow(ListState& state, std::int32_t index) {
  // On failure nothing moved, so the hovered and selected rows are left as they were.
  if (SendMessageA(state.listWindow, LB_DELETESTRING, index, 0) == LB_ERR) return;
  if (state.hoveredRow == index) {
    state.hoveredRow = -1;
    state.hoveredServiceIcon = 0;
  } else if (state.hoveredRow > index) {
    --state.hoveredRow;
  }
  if (state.selectedRow == index)
    state.selectedRow = -1;
  else if (state.selectedRow > index)
    --state.selectedRow;
}

void ReplaceRows(ListState& state, std::int32_t at, std::int32_t count, std::span<const ListBoxRow> rows) {
  const auto inRange = [&](std::int32_t row) { return row >= at && row < at + count; };
  // The selected handle is read before the message because its row may change; a selected row
  // outside the range only shifts.
  const std::int32_t selected = inRange(state.selectedRow) ? RowHandle(state, state.selectedRow) : 0;
  const ListBoxRowChange change{count, rows.data(), static_cast<int>(rows.size())};
  SendMessageA(state.listWindow, LB_REPLACEROWS, at, reinterpret_cast<LPARAM>(&change));
  // Replacing 2 rows with 5 gives moved = 3, so a hovered row below the range moves down 3.
  const auto moved = static_cast<std::int32_t>(rows.size()) - count;
  if (inRange(state.hoveredRow)) {
    state.hoveredRow = -1;
    state.hoveredServiceIcon = 0;
  } else if (state.hoveredRow >= at + count) {
    state.hoveredRow += moved;
  }
  if (selected != 0) {
    const Item item = Item::Of(state, selected);
    // The caller wrote -1 for an element that lost its row, so a selection on it ends at -1.
    state.selectedRow = item ? item.row() : -1;
  } else if (state.selectedRow >= at + count) {
    state.selectedRow += moved;
  }
  // Renumbering starts just after the last new row: with at = 4 and 5 new rows, from row 9 on.
  if (moved != 0) RenumberRowsAfter(state, at + static_cast<std::int32_t>(rows.size()) - 1);
}

bool EnlargeRuleInForce(const ListState& state) { return state.enlargeSelected != 0 && state.viewMode != kLargeView; }
