// Reading an item back, rewriting its values, and the handle of a row.
#include "listbox/QQListBox.h"
#include "listbox/core/Filter.h"
#include "listbox/core/Item.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/core/Rows.h"
#include "listbox/render/PaintRow.h"
#include "platform/controls/ListBox.h"
#include "platform/win/Accessible.h"

bool QQListBox::GetItemInfo(std::int32_t handle, ItemInfo& info, std::vector<std::int32_t>* serviceIcons) {
  if (handle < 1) return false;
  const ListState* state = State();
  RowRecord record;
  if (!state || !ReadRowRecord(*state, handle, record)) return false;
  // The avatar picture stays as the caller had it.
  info.itemHandle = record.handle;
  info.groupHandle = record.groupHandle;
  info.name = record.name;
  info.number = record.number;
  info.nameColour = static_cast<COLORREF>(record.nameColour);
  info.online = record.online ? 1 : 0;
  info.remark = record.remark;
  info.signature = record.signature;
  if (serviceIcons) *serviceIcons = record.serviceIconCount == 0 ? std::vector<std::int32_t>{} : record.serviceIcons;
  return true;
}

void QQListBox::SetItemInfo(const ItemInfo& info) {
  ListState* state = State();
  if (!state) return;
  RowRecord record;
  Item item;
  if (!ReadRowRecord(*state, info.itemHandle, record, &item)) return;
  // A group's handle does nothing: item attributes do not belong on it.
  if (record.IsGroup()) return;
  TakeItemValues(record, info);
  item.WriteItem(record, Item::Writing::kRewrite);
  // Its name and description may have changed.
  NotifyAccessibleEvent(state->listWindow, AccessibleEventKind::kStates);
  // Under a filter an item that comes to match, or no longer does, comes
  // or goes with its row (and its group's header, with the first or last).
  if (state->filter && Matched(*state, item.element()) != TestItem(*state, item.element())) {
    LayOutGroupRows(*state, Item::Of(*state, record.groupHandle), false);
    return;
  }
  if (record.rowIndex != -1) PaintRow(*state, record.rowIndex);
}

bool QQListBox::GetSelectedItemInfo(ItemInfo& info, std::vector<std::int32_t>* serviceIcons) {
  const ListState* state = State();
  if (!state) return false;
  const std::int32_t handle = RowHandle(*state, state->selectedRow);
  if (handle < 1) return false;
  return GetItemInfo(handle, info, serviceIcons);
}

std::int32_t QQListBox::GetRowHandle(std::int32_t row) {
  return static_cast<std::int32_t>(SendMessageA(listWindow_, LB_GETITEMDATA, row, 0));
}
