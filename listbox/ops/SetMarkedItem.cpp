// Marking the item that is playing.
#include "listbox/QQListBox.h"
#include "listbox/core/Item.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/render/PaintRow.h"

namespace {

// Groups are headers, not channels: only an item can be marked.
bool IsItem(const ListState& state, std::int32_t handle) {
  if (handle < 1) return false;
  const Item item = Item::Of(state, handle);
  return item && !item.isGroup();
}

// An item in a closed group has no row; it shows the mark once its group
// opens and its row is painted.
void RepaintItemRow(ListState& state, std::int32_t handle) {
  if (!IsItem(state, handle)) return;
  const std::int32_t row = Item::Of(state, handle).row();
  if (row != -1) PaintRow(state, row);
}

}  // namespace

void QQListBox::SetMarkedItem(std::int32_t handle) {
  ListState* state = State();
  if (!state) return;
  const std::int32_t previous = state->markedItem;
  state->markedItem = IsItem(*state, handle) ? handle : 0;
  RepaintItemRow(*state, previous);
  if (state->markedItem != previous) RepaintItemRow(*state, state->markedItem);
}
