// Opening and closing a group's rows: the items' rows go in right below
// the header, or come out, and the rows after them are renumbered.
#include "listbox/core/Filter.h"
#include "listbox/core/Item.h"
#include "listbox/core/Rows.h"
#include "listbox/input/Interaction.h"
#include "listbox/render/PaintRow.h"
#include "platform/controls/ListBox.h"

std::int32_t OpenGroupRows(ListState& state, std::int32_t groupHandle) {
  const Item group = Item::Of(state, groupHandle);
  std::int32_t row = group.row();
  group.setExpanded(true);
  NotifyAccessibleEvent(state.listWindow, AccessibleEventKind::kStates);
  // Each item right below the one before; the selected row keeps its
  // enlarged height when it comes back.
  for (XmlElement child : group.element().children()) {
    row = InsertRow(state, row + 1, Item(child).handle(), state.itemRowHeight);
    if (row == state.selectedRow && EnlargeRuleInForce(state))
      SendMessageA(state.listWindow, LB_SETITEMHEIGHT, row, kLargeRowHeight);
  }
  return row;
}

std::int32_t CloseGroupRows(ListState& state, std::int32_t groupHandle) {
  const Item group = Item::Of(state, groupHandle);
  const std::int32_t groupRow = group.row();
  group.setExpanded(false);
  NotifyAccessibleEvent(state.listWindow, AccessibleEventKind::kStates);
  // Last to first, so the rows still to go stay where they are numbered.
  for (XmlElement child = group.element().last_child(); child; child = child.previous_sibling()) {
    const Item item(child);
    const std::int32_t row = item.row();
    item.setRow(-1);
    DeleteRow(state, row);
  }
  return groupRow;
}

void ExpandGroupRows(ListState& state, std::int32_t groupHandle) {
  if (!state.itemDocument) return;
  const RedrawHeld held(state.listWindow);
  RenumberRowsAfter(state, OpenGroupRows(state, groupHandle));
}

void CollapseGroupRows(ListState& state, std::int32_t groupHandle) {
  if (!state.itemDocument) return;
  const RedrawHeld held(state.listWindow);
  RenumberRowsAfter(state, CloseGroupRows(state, groupHandle));
}

void ShowGroupOpenInView(ListState& state, const Item& group, bool open) {
  if (GroupShownOpen(state, group) == open) return;
  if (open)
    state.filter->closedGroups.erase(group.handle());
  else
    state.filter->closedGroups.insert(group.handle());
  NotifyAccessibleEvent(state.listWindow, AccessibleEventKind::kStates);
  if (group.row() < 0) return;
  LayOutGroupRows(state, group, false);
  PaintRow(state, group.row());
}

void ToggleGroupRows(ListState& state, std::int32_t groupHandle) {
  const Item group = Item::Of(state, groupHandle);
  if (!group) return;
  if (state.filter) {
    ShowGroupOpenInView(state, group, !GroupShownOpen(state, group));
    return;
  }
  // A group's own row does not move when it opens or closes.
  const std::int32_t row = group.row();
  if (group.expanded())
    CollapseGroupRows(state, groupHandle);
  else
    ExpandGroupRows(state, groupHandle);
  PaintRow(state, row);
}
