// The three view modes, and giving item rows their height.
#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/core/Rows.h"
#include "listbox/ops/Operations.h"
#include "platform/controls/ListBox.h"

namespace {

// The views share their steps: the height, the mode, the rows.
void ApplyView(ListState& state, std::int32_t height, std::int32_t mode, std::optional<std::int32_t> enlargeSelected) {
  state.itemRowHeight = height;
  state.viewMode = mode;
  if (enlargeSelected) state.enlargeSelected = *enlargeSelected;
  const std::int32_t except = mode != kLargeView && state.enlargeSelected ? state.selectedRow : -1;
  ApplyRowHeight(state, height, except);
}

}  // namespace

void ApplyRowHeight(ListState& state, std::int32_t height, std::int32_t exceptRow) {
  // Group rows keep their 24.
  const std::int32_t count = RowCount(state);
  for (std::int32_t i = 0; i < count; ++i) {
    if (i == exceptRow) continue;
    if (!IsGroupHandle(state, RowHandle(state, i))) SendMessageA(state.listWindow, LB_SETITEMHEIGHT, i, height);
  }
  InvalidateRect(state.listWindow, nullptr, TRUE);
}

void QQListBox::SetLargeView() {
  // The enlarge-selected flag stays as it is; the large view ignores it.
  if (ListState* state = State()) ApplyView(*state, kLargeRowHeight, kLargeView, std::nullopt);
}

void QQListBox::SetMediumView(std::optional<std::int32_t> enlargeSelected) {
  if (ListState* state = State()) ApplyView(*state, kMediumRowHeight, kMediumView, enlargeSelected.value_or(0));
}

void QQListBox::SetSmallView(std::optional<std::int32_t> enlargeSelected) {
  if (ListState* state = State()) ApplyView(*state, kSmallRowHeight, kSmallView, enlargeSelected.value_or(0));
}
