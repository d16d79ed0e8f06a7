// Updating an item's values, and writing an item's attributes.
#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/core/Rows.h"
#include "listbox/input/WindowProcs.h"
#include "listbox/ops/Operations.h"

void WriteItemAttributes(XmlElement element, const RowRecord& record) {
  WriteItemValues(element, record);
  SetAttribute(element, attr::kAvatarOffset, record.avatarOffset);
  SetAttribute(element, attr::kOnline, record.online ? 1 : 0);
  SetAttribute(element, attr::kRowIndex, record.rowIndex);
  SetAttribute(element, attr::kFlashing, record.flashing ? 1 : 0);
}

void QQListBox::SetItemInfo(const ItemInfo& info) {
  // 1-2
  if (!FindListState(listWindow_)) return;
  RowRecord record;
  XmlElement element;
  if (!ReadRowRecord(listWindow_, info.itemHandle, record, &element)) return;
  // A group's handle does nothing: item attributes do not belong on it.
  if (record.IsGroup()) return;
  // 3-4
  TakeItemValues(record, info);
  WriteItemAttributes(element, record);
  // 5
  if (record.rowIndex != -1) SendMessageA(listWindow_, WM_REPAINT_ROW, record.rowIndex, 0);
}
