// Online-first ordering of a group's items.
#include "listbox/QQListBox.h"
#include "listbox/core/Filter.h"
#include "listbox/core/Item.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/ops/Operations.h"
#include "listbox/render/PaintRow.h"
#include "platform/controls/ListBox.h"

void SortGroupItems(ListState& state, XmlElement group) {
  ItemDocument& document = *state.itemDocument;
  // Every child read, keeping the rows they had.
  std::vector<std::int32_t> rows;
  std::vector<RowRecord> online, offline;
  for (XmlElement child : group.children()) {
    RowRecord record;
    Item(child).ReadItemFields(record);
    rows.push_back(record.rowIndex);
    (record.online ? online : offline).push_back(record);
  }
  while (XmlElement last = group.last_child()) document.Remove(last);
  // Under a filter the rows are laid out again from the new order: the
  // items are new elements, tested anew.
  if (state.filter) {
    for (auto* kind : {&online, &offline})
      for (RowRecord& record : *kind) {
        record.rowIndex = -1;
        Item(document.AppendElement(group, record.handle)).WriteItem(record, Item::Writing::kRewrite);
      }
    LayOutGroupRows(state, Item(group), true);
    return;
  }
  // Rebuilt in the new order, each taking the next of the old rows.
  std::vector<std::int32_t> handles;
  std::size_t k = 0;
  for (auto* kind : {&online, &offline}) {
    for (RowRecord& record : *kind) {
      const Item item(document.AppendElement(group, record.handle));
      record.rowIndex = rows[k++];
      handles.push_back(record.handle);
      item.WriteItem(record, Item::Writing::kRewrite);
    }
  }
  // The rows stay; what they show changes.
  for (std::size_t m = 0; m < rows.size(); ++m) {
    if (rows[m] == -1) continue;
    SendMessageA(state.listWindow, LB_SETITEMDATA, rows[m], handles[m]);
    PaintRow(state, rows[m]);
  }
}

void QQListBox::SortAllGroups() {
  ListState* state = State();
  if (!state || !state->itemDocument) return;
  for (XmlElement group : state->itemDocument->Root().children()) SortGroupItems(*state, group);
}
