// Opening and closing groups by call.
#include <optional>

#include "listbox/QQListBox.h"
#include "listbox/core/Filter.h"
#include "listbox/core/Item.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/core/Rows.h"
#include "listbox/input/Interaction.h"
#include "listbox/render/PaintRow.h"

namespace {

// A group's header at `row` and its shown items in the rows below it;
// answers the row after them.
std::int32_t NumberGroup(const Item& group, std::int32_t row) {
  group.setRow(row);
  for (XmlElement element : group.element().children())
    if (const Item item(element); item.row() != -1) item.setRow(++row);
  return row + 1;
}

bool ChangeGroup(ListState* state, std::int32_t handle, bool expand) {
  if (!state || !IsGroupHandle(*state, handle)) return false;
  const Item group = Item::Of(*state, handle);
  if (state->filter) {
    ShowGroupOpenInView(*state, group, expand);
    return true;
  }
  // A group that is already so is left alone, and still answers true.
  if (expand ? group.expanded() : group.collapsed()) return true;
  if (expand)
    ExpandGroupRows(*state, handle);
  else
    CollapseGroupRows(*state, handle);
  PaintRow(*state, Item::Of(*state, handle).row());
  return true;
}

// Under a filter, every group opens or closes in the filtered view.
void ChangeAllGroupsInView(ListState& state, bool expand) {
  ListFilter& filter = *state.filter;
  filter.closedGroups.clear();
  if (!expand)
    for (XmlElement group : state.itemDocument->Root().children()) filter.closedGroups.insert(Item(group).handle());
  LayOutAllRows(state);
}

void ChangeAllGroups(ListState* state, bool expand) {
  if (!state || !state->itemDocument) return;
  if (state->filter) {
    ChangeAllGroupsInView(*state, expand);
    return;
  }
  const XmlElement root = state->itemDocument->Root();
  // First pass: the rows; second: every header, at its row as it now is.
  // Renumbering after each group, as a single change does, would rewrite
  // every later row once per group. Instead each group is numbered as it
  // is reached, before its own change reads its rows: the same numbers.
  std::int32_t row = 0;
  std::optional<RedrawHeld> held(state->listWindow);
  for (XmlElement element : root.children()) {
    const Item group(element);
    const std::int32_t next = NumberGroup(group, row);
    // Opening answers the last row it made, closing the group's own row.
    if (expand && group.collapsed())
      row = OpenGroupRows(*state, group.handle()) + 1;
    else if (!expand && group.expanded())
      row = CloseGroupRows(*state, group.handle()) + 1;
    else
      row = next;
  }
  held.reset();
  for (XmlElement element : root.children()) PaintRow(*state, Item(element).row());
}

}  // namespace

bool QQListBox::ExpandGroup(std::int32_t handle) { return ChangeGroup(State(), handle, true); }
bool QQListBox::CollapseGroup(std::int32_t handle) { return ChangeGroup(State(), handle, false); }
void QQListBox::ExpandAllGroups() { ChangeAllGroups(State(), true); }
void QQListBox::CollapseAllGroups() { ChangeAllGroups(State(), false); }
