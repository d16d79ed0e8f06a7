// Removing items and groups, with their rows and avatar bitmaps.
#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/core/Rows.h"
#include "listbox/ops/Operations.h"
#include "listbox/render/RowRecord.h"

namespace {

void DeleteBitmap(std::int32_t handle) {
  if (handle) DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(handle)));
}

// Renumbering from row r rewrites row r and every row after it.
void RenumberFrom(ListState& state, std::int32_t row) { RenumberRowsAfter(state, row - 1); }

}  // namespace

bool QQListBox::RemoveItem(std::int32_t handle) {
  // 1-2
  ListState* state = FindListState(listWindow_);
  RowRecord record;
  if (!state || !ReadRowRecord(listWindow_, handle, record)) return false;
  // A group's handle is refused: removing its element here would leave
  // the rows of its items behind.
  if (record.IsGroup()) return false;
  // 3-4
  state->itemDocument->Remove(state->itemDocument->Element(handle));
  DeleteBitmap(record.avatarBitmap);
  DeleteBitmap(record.greyAvatarBitmap);
  // 5: the row goes, and the hovered and selected rows with it or after it.
  if (record.rowIndex >= 0) {
    DeleteRow(*state, record.rowIndex);
    RenumberFrom(*state, record.rowIndex);
  }
  return true;
}

bool ClearGroupItems(ListState& state, std::int32_t groupHandle, bool renumber) {
  // 1-2
  if (!state.itemDocument) return false;
  ItemDocument& document = *state.itemDocument;
  XmlElement group = document.Element(groupHandle);
  if (!group) return false;
  // 3: the last child first, so the rows still to go keep their numbers.
  for (XmlElement child = group.last_child(); child;) {
    XmlElement previous = child.previous_sibling();
    const std::int32_t row = NumberAttribute(child, attr::kRowIndex);
    if (row >= 0) DeleteRow(state, row);
    DeleteBitmap(NumberAttribute(child, attr::kAvatarBitmap));
    DeleteBitmap(NumberAttribute(child, attr::kGreyAvatarBitmap));
    document.Remove(child);
    child = previous;
  }
  // 4
  if (renumber) RenumberFrom(state, NumberAttribute(group, attr::kRowIndex) + 1);
  return true;
}

bool QQListBox::ClearGroupItems(ListState& state, std::int32_t groupHandle, bool renumber) {
  return ::ClearGroupItems(state, groupHandle, renumber);
}

bool QQListBox::ClearItems(std::optional<std::int32_t> groupHandle) {
  ListState* state = FindListState(listWindow_);
  if (!state) return false;
  if (groupHandle) {
    const bool result = ClearGroupItems(*state, *groupHandle, false);
    if (result) RenumberFrom(*state, NumberAttribute(state->itemDocument->Element(*groupHandle), attr::kRowIndex));
    return result;
  }
  if (!state->itemDocument) return true;
  const XmlElement root = state->itemDocument->Root();
  for (XmlElement group = root.last_child(); group; group = group.previous_sibling()) {
    ClearGroupItems(*state, NumberAttribute(group, attr::kHandle), false);
    RenumberFrom(*state, NumberAttribute(group, attr::kRowIndex));
  }
  return true;
}

bool QQListBox::DeleteGroup(std::optional<std::int32_t> groupHandle) {
  ListState* state = FindListState(listWindow_);
  if (!state) return false;
  if (groupHandle) {
    // An item's handle is refused: its row would go and its element stay.
    if (!IsGroupHandle(state->itemDocument.get(), *groupHandle)) return false;
    const bool result = ClearGroupItems(*state, *groupHandle, false);
    if (result) {
      ItemDocument& document = *state->itemDocument;
      const std::int32_t row = NumberAttribute(document.Element(*groupHandle), attr::kRowIndex);
      document.Remove(document.Element(*groupHandle));
      DeleteRow(*state, row);
      RenumberFrom(*state, row);
    }
    return result;
  }
  if (!state->itemDocument) return true;
  ItemDocument& document = *state->itemDocument;
  for (XmlElement group = document.Root().last_child(); group;) {
    XmlElement previous = group.previous_sibling();
    ClearGroupItems(*state, NumberAttribute(group, attr::kHandle), false);
    DeleteRow(*state, NumberAttribute(group, attr::kRowIndex));
    document.Remove(group);
    group = previous;
  }
  return true;
}
