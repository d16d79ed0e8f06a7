/*
 * Selecting or clearing changes selectedRow first, then raises the accessibility selection event,
 * then redraws. When the enlarge rule is in force, the old item row shrinks back to its view's
 * height and the new one grows to kLargeRowHeight, and the whole list is invalidated. Otherwise
 * only the old and new rows are repainted. Group rows and -1 never have their height set.
 */
#include "listbox/core/Rows.h"
#include "listbox/input/Interaction.h"
#include "listbox/render/PaintRow.h"
#include "platform/controls/ListBox.h"

namespace {

// A row that loses the enlarged height takes its view's height.
std::int32_t ViewRowHeight(const ListState& state) {
  return state.viewMode == kMediumView ? kMediumRowHeight : kSmallRowHeight;
}

// -1 means no row, so an empty selection is never resized.
bool IsItemRow(const ListState& state, std::int32_t row) {
  return row != -1 && !IsGroupHandle(state, RowHandle(state, row));
}

void SetRowHeight(const ListState& state, std::int32_t row, std::int32_t height) {
  SendMessageA(state.listWindow, LB_SETITEMHEIGHT, row, height);
}

}  // namespace

void MoveSelection(ListState& state, std::int32_t row) {
  const std::int32_t old = state.selectedRow;
  state.selectedRow = row;
  NotifyAccessibleEvent(state.listWindow, AccessibleEventKind::kSelection);
  // Heights change, so every row below moves: the whole list is redrawn.
  if (EnlargeRuleInForce(state)) {
    if (IsItemRow(state, old)) SetRowHeight(state, old, ViewRowHeight(state));
    if (IsItemRow(state, row)) SetRowHeight(state, row, kLargeRowHeight);
    InvalidateRect(state.listWindow, nullptr, FALSE);
    return;
  }
  PaintRow(state, old);
  PaintRow(state, row);
}

void ClearSelection(ListState& state) {
  const std::int32_t old = state.selectedRow;
  state.selectedRow = -1;
  NotifyAccessibleEvent(state.listWindow, AccessibleEventKind::kSelection);
  if (EnlargeRuleInForce(state)) {
    if (IsItemRow(state, old)) SetRowHeight(state, old, ViewRowHeight(state));
    // Unlike MoveSelection, the background is erased too, since the shrinking row can leave space
    // below the last row uncovered.
    InvalidateRect(state.listWindow, nullptr, TRUE);
    return;
  }
  PaintRow(state, old);
}
