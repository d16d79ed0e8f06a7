// The control's own selection, and the enlarged selected row.
#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/core/Rows.h"
#include "listbox/input/Interaction.h"
#include "listbox/render/PaintRow.h"
#include "listbox/render/RowRecord.h"
#include "platform/controls/ListBox.h"

namespace {

// A row that loses the enlarged height takes its view's height.
std::int32_t ViewRowHeight(const ListState& state) {
  return state.viewMode == kMediumView ? kMediumRowHeight : kSmallRowHeight;
}

bool IsItemRow(const ListState& state, std::int32_t row) {
  return row != -1 && !IsGroupHandle(state.itemDocument.get(), RowHandle(state, row));
}

}  // namespace

bool EnlargeRuleInForce(const ListState& state) { return state.enlargeSelected != 0 && state.viewMode != kLargeView; }

void MoveSelection(ListState& state, std::int32_t row) {
  // 1
  const std::int32_t old = state.selectedRow;
  state.selectedRow = row;
  // 2
  if (EnlargeRuleInForce(state)) {
    if (IsItemRow(state, old)) SendMessageA(state.listWindow, LB_SETITEMHEIGHT, old, ViewRowHeight(state));
    if (IsItemRow(state, row)) SendMessageA(state.listWindow, LB_SETITEMHEIGHT, row, kLargeRowHeight);
    InvalidateRect(state.listWindow, nullptr, FALSE);
    return;
  }
  // 3
  const HWND list = state.listWindow;
  PaintRow(list, old);
  PaintRow(list, row);
}

void ClearSelection(ListState& state) {
  // 1
  const std::int32_t old = state.selectedRow;
  state.selectedRow = -1;
  // 2
  if (EnlargeRuleInForce(state)) {
    if (IsItemRow(state, old)) SendMessageA(state.listWindow, LB_SETITEMHEIGHT, old, ViewRowHeight(state));
    InvalidateRect(state.listWindow, nullptr, TRUE);
    return;
  }
  // 3
  PaintRow(state.listWindow, old);
}

void QQListBox::SelectItem(std::int32_t handle) {
  // 1-2
  if (handle < 1) return;
  ListState* state = FindListState(listWindow_);
  RowRecord record;
  if (!state || !ReadRowRecord(listWindow_, handle, record)) return;
  // 3-4
  if (record.rowIndex == -1 || record.rowIndex == state->selectedRow) return;
  MoveSelection(*state, record.rowIndex);
}
