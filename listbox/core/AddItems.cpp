// Adding groups and items, and reading an item back.
#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/core/Rows.h"
#include "listbox/render/Pictures.h"
#include "listbox/render/RowRecord.h"
#include "platform/controls/ListBox.h"

std::int32_t QQListBox::AddGroup(const std::string& name, std::optional<std::int32_t> expanded,
                                 std::optional<COLORREF> nameColour) {
  // 1-2
  ListState* state = FindListState(listWindow_);
  if (!state) return 0;
  const std::int32_t handle = ::NewHandle();
  // 3-5
  ItemDocument* document = state->itemDocument.get();
  XmlElement group = document ? document->AppendElement(document->Root(), handle) : XmlElement();
  SetTextAttribute(group, attr::kKind, kGroupKindGbk);
  SetTextAttribute(group, attr::kGroupName, name);
  SetAttribute(group, attr::kHandle, handle);
  SetAttribute(group, attr::kNameColour, static_cast<std::int32_t>(nameColour.value_or(0)));
  SetAttribute(group, attr::kExpanded, expanded.value_or(0) != 0 ? 1 : 0);
  // 6
  ++state->entriesAdded;
  // 7-9: a group's row always goes at the end.
  AppendRow(*state, handle, kGroupRowHeight);
  // 10
  return handle;
}

bool QQListBox::AddItem(ItemInfo& info, const std::optional<std::vector<std::int32_t>>& serviceIcons) {
  // 1-4: every refusal comes before a handle is taken.
  if (info.groupHandle == -1 || info.groupHandle == 0) return false;
  ListState* state = FindListState(listWindow_);
  if (!state || !state->itemDocument) return false;
  ItemDocument& document = *state->itemDocument;
  // The handle has to name an element in this list's document, and that element has to be a group,
  // not an item.
  if (!document.Element(info.groupHandle) || !IsGroupHandle(&document, info.groupHandle)) return false;
  if (info.avatarPicture.empty()) return false;
  // 5
  RowRecord record;
  record.groupHandle = info.groupHandle;
  TakeItemValues(record, info);
  record.avatarPicture = info.avatarPicture;
  // The icon count comes from the vector's size and is 0 when no vector is given.
  record.serviceIconCount = serviceIcons ? static_cast<std::int32_t>(serviceIcons->size()) : 0;
  if (serviceIcons) record.serviceIcons = *serviceIcons;
  record.kind = kItemKindGbk;
  // 6
  int width = 0, height = 0;
  HBITMAP avatar = LoadPictureFromBytes(record.avatarPicture, &width, &height);
  // Avatar bytes that fail to decode refuse the item here, still before a handle is taken.
  if (!avatar) return false;
  record.avatarWidth = width;
  record.avatarHeight = height;
  // The bitmap handle is kept in the document as a 32-bit number.
  record.avatarBitmap = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(avatar));
  // 7: only an offline item needs its grey avatar now.
  if (!record.online)
    record.greyAvatarBitmap = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(MakeGreyBitmap(avatar)));
  // 8
  record.handle = ::NewHandle();
  // The caller's ItemInfo gets the new handle back, so this call also changes its argument.
  info.itemHandle = record.handle;
  // 9-10
  XmlElement group = document.Element(info.groupHandle);
  XmlElement item = document.AppendElement(group, record.handle);
  WriteItemValues(item, record);
  SetAttribute(item, attr::kOnline, record.online ? 1 : 0);
  SetAttribute(item, attr::kRowIndex, -1);
  // 11
  ++state->entriesAdded;
  // 12: an item of a collapsed group has no row.
  if (!FlagAttribute(group, attr::kExpanded)) return true;
  // 13: right below the rows of the group's other items.
  const std::int32_t groupRow = NumberAttribute(group, attr::kRowIndex);
  const auto rowCount = static_cast<std::int32_t>(SendMessageA(listWindow_, LB_GETCOUNT, 0, 0));
  const auto children = static_cast<std::int32_t>(std::distance(group.children().begin(), group.children().end()));
  const std::int32_t place = groupRow + children;
  // 14-15
  if (groupRow == rowCount - 1 || place >= rowCount) {
    AppendRow(*state, record.handle, state->itemRowHeight);
  } else {
    const std::int32_t row = InsertRow(*state, place, record.handle, state->itemRowHeight);
    // The inserted row pushes the later rows down, so the rows after row - 1 are renumbered.
    RenumberRowsAfter(*state, row - 1);
  }
  // 16
  return true;
}

bool QQListBox::GetItemInfo(std::int32_t handle, ItemInfo& info, std::vector<std::int32_t>* serviceIcons) {
  // 1-2
  if (handle < 1) return false;
  RowRecord record;
  if (!ReadRowRecord(listWindow_, handle, record)) return false;
  // 3: the avatar picture stays as the caller had it.
  info.itemHandle = record.handle;
  info.groupHandle = record.groupHandle;
  info.name = record.name;
  info.number = record.number;
  // The record keeps the colour as a 32-bit integer, and it is cast back to COLORREF here.
  info.nameColour = static_cast<COLORREF>(record.nameColour);
  // Any true online flag is reported as exactly 1.
  info.online = record.online ? 1 : 0;
  info.remark = record.remark;
  info.signature = record.signature;
  // 4
  if (serviceIcons) *serviceIcons = record.serviceIconCount == 0 ? std::vector<std::int32_t>{} : record.serviceIcons;
  // 5
  return true;
}
