// Online-first ordering of a group's items.
#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/ops/Operations.h"
#include "listbox/render/PaintRow.h"
#include "platform/controls/ListBox.h"

void QQListBox::SortGroupItems(ItemDocument& document, XmlElement group) {
  // 1-2: read every child, keeping the rows they had.
  std::vector<std::int32_t> rows;
  std::vector<RowRecord> online, offline;
  for (XmlElement child : group.children()) {
    RowRecord record;
    ReadItemAttributes(child, record);
    rows.push_back(record.rowIndex);
    (record.online ? online : offline).push_back(record);
  }
  // 3
  while (XmlElement last = group.last_child()) document.Remove(last);
  // 4: rebuilt in the new order, each taking the next of the old rows.
  std::vector<std::int32_t> handles;
  std::size_t k = 0;
  for (auto* kind : {&online, &offline}) {
    for (RowRecord& record : *kind) {
      XmlElement element = document.AppendElement(group, record.handle);
      record.rowIndex = rows[k++];
      handles.push_back(record.handle);
      WriteItemAttributes(element, record);
    }
  }
  // 5: the rows stay; what they show changes.
  for (std::size_t m = 0; m < rows.size(); ++m) {
    if (rows[m] == -1) continue;
    SendMessageA(listWindow_, LB_SETITEMDATA, rows[m], handles[m]);
    PaintRow(listWindow_, rows[m]);
  }
}

void QQListBox::SortAllGroups() {
  ListState* state = FindListState(listWindow_);
  if (!state || !state->itemDocument) return;
  for (XmlElement group : state->itemDocument->Root().children()) SortGroupItems(*state->itemDocument, group);
}
