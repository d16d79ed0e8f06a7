// Removing items and groups, with their rows and avatar bitmaps.
#include "listbox/QQListBox.h"
#include "listbox/core/Filter.h"
#include "listbox/core/Item.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/core/Rows.h"
#include "listbox/ops/Operations.h"

namespace {

// An item's two bitmaps belong to its element and go with it.
void DeleteAvatars(HBITMAP avatar, HBITMAP grey) {
  if (avatar) DeleteObject(avatar);
  if (grey) DeleteObject(grey);
}

// Renumbering from row r rewrites row r and every row after it. A group
// hidden by a filter has no row, and nothing after it moved.
void RenumberFrom(ListState& state, std::int32_t row) {
  if (row >= 0) RenumberRowsAfter(state, row - 1);
}

// Takes a group's element and row out; its items are gone already.
void RemoveGroupElement(ListState& state, const Item& group) {
  const std::int32_t row = group.row();
  state.itemDocument->Remove(group.element());
  DeleteRow(state, row);
}

}  // namespace

bool ClearGroupItems(ListState& state, std::int32_t groupHandle, bool renumber) {
  const Item group = Item::Of(state, groupHandle);
  if (!group) return false;
  // The last child first, so the rows still to go keep their numbers.
  for (XmlElement child = group.element().last_child(); child;) {
    const XmlElement previous = child.previous_sibling();
    const Item item(child);
    const std::int32_t row = item.row();
    if (row >= 0) DeleteRow(state, row);
    DeleteAvatars(item.avatar(), item.greyAvatar());
    state.itemDocument->Remove(child);
    child = previous;
  }
  if (renumber) RenumberFrom(state, group.row() + 1);
  return true;
}

bool QQListBox::RemoveItem(std::int32_t handle) {
  ListState* state = State();
  RowRecord record;
  Item item;
  if (!state || !ReadRowRecord(*state, handle, record, &item)) return false;
  // A group's handle is refused: removing its element here would leave
  // the rows of its items behind.
  if (record.IsGroup()) return false;
  state->itemDocument->Remove(item.element());
  DeleteAvatars(record.avatarBitmap, record.greyAvatarBitmap);
  // Under a filter the group's header goes with its last match.
  if (state->filter) {
    LayOutGroupRows(*state, Item::Of(*state, record.groupHandle), false);
    return true;
  }
  // The row goes, and the hovered and selected rows with it or after it.
  if (record.rowIndex >= 0) {
    DeleteRow(*state, record.rowIndex);
    RenumberFrom(*state, record.rowIndex);
  }
  return true;
}

bool QQListBox::ClearItems(std::optional<std::int32_t> groupHandle) {
  ListState* state = State();
  if (!state) return false;
  if (groupHandle) {
    const bool result = ClearGroupItems(*state, *groupHandle, false);
    if (!result) return false;
    const Item group = Item::Of(*state, *groupHandle);
    RenumberFrom(*state, group.row());
    // Under a filter an empty group matches nothing: its header goes.
    if (state->filter) LayOutGroupRows(*state, group, false);
    return true;
  }
  if (!state->itemDocument) return true;
  const XmlElement root = state->itemDocument->Root();
  for (XmlElement element = root.last_child(); element; element = element.previous_sibling()) {
    const Item group(element);
    ClearGroupItems(*state, group.handle(), false);
    if (!state->filter) RenumberFrom(*state, group.row());
  }
  if (state->filter) LayOutAllRows(*state);
  return true;
}

bool QQListBox::DeleteGroup(std::optional<std::int32_t> groupHandle) {
  ListState* state = State();
  if (!state) return false;
  if (groupHandle) {
    // An item's handle is refused: its row would go and its element stay.
    if (!IsGroupHandle(*state, *groupHandle)) return false;
    const bool result = ClearGroupItems(*state, *groupHandle, false);
    if (result) {
      const Item group = Item::Of(*state, *groupHandle);
      const std::int32_t row = group.row();
      RemoveGroupElement(*state, group);
      RenumberFrom(*state, row);
    }
    return result;
  }
  if (!state->itemDocument) return true;
  for (XmlElement element = state->itemDocument->Root().last_child(); element;) {
    const XmlElement previous = element.previous_sibling();
    const Item group(element);
    ClearGroupItems(*state, group.handle(), false);
    RemoveGroupElement(*state, group);
    element = previous;
  }
  return true;
}
