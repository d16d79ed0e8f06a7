// Adding groups and items.
#include "listbox/QQListBox.h"
#include "listbox/core/Filter.h"
#include "listbox/core/Item.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/core/Rows.h"
#include "listbox/render/Pictures.h"
#include "platform/controls/ListBox.h"

namespace {

// Every refusal comes before a handle is taken.
bool CanAddTo(const ListState* state, std::int32_t groupHandle, const ItemInfo& info) {
  if (groupHandle == -1 || groupHandle == 0) return false;
  if (!state || !state->itemDocument) return false;
  if (!IsGroupHandle(*state, groupHandle)) return false;
  return !info.avatarPicture.empty();
}

// The avatar, and its grey variant when the item starts offline (an
// online one gets it when it first goes offline).
bool DecodeAvatar(RowRecord& record, std::span<const std::uint8_t> picture) {
  int width = 0, height = 0;
  record.avatarBitmap = LoadPictureFromBytes(picture, &width, &height);
  if (!record.avatarBitmap) return false;
  record.avatarWidth = width;
  record.avatarHeight = height;
  if (!record.online) record.greyAvatarBitmap = MakeGreyBitmap(record.avatarBitmap);
  return true;
}

// An item of an open group gets its row right below the rows of the
// group's other items.
void ShowNewItem(ListState& state, const Item& group, std::int32_t handle) {
  const std::int32_t groupRow = group.row();
  const std::int32_t rowCount = RowCount(state);
  const XmlElement::Children children = group.element().children();
  const auto items = static_cast<std::int32_t>(std::distance(children.begin(), children.end()));
  const std::int32_t place = groupRow + items;
  if (groupRow == rowCount - 1 || place >= rowCount) {
    AppendRow(state, handle, state.itemRowHeight);
  } else {
    const std::int32_t row = InsertRow(state, place, handle, state.itemRowHeight);
    RenumberRowsAfter(state, row - 1);
  }
}

}  // namespace

std::int32_t QQListBox::AddGroup(const std::string& name, std::optional<std::int32_t> expanded,
                                 std::optional<COLORREF> nameColour) {
  ListState* state = State();
  if (!state) return 0;
  RowRecord record;
  record.handle = ::NewHandle();
  record.kind = kGroupKind;
  record.name = name;
  record.nameColour = static_cast<std::int32_t>(nameColour.value_or(0));
  record.expanded = expanded.value_or(0) != 0;
  ItemDocument* document = state->itemDocument.get();
  const Item group(document ? document->AppendElement(document->Root(), record.handle) : XmlElement());
  group.WriteGroup(record, Item::Writing::kNew);
  ++state->entriesAdded;
  // A group's row always goes at the end; under a filter a group without
  // items matches nothing and has none.
  if (state->filter)
    group.setRow(-1);
  else
    AppendRow(*state, record.handle, kGroupRowHeight);
  return record.handle;
}

bool QQListBox::AddItem(ItemInfo& info, const std::optional<std::vector<std::int32_t>>& serviceIcons) {
  ListState* state = State();
  if (!CanAddTo(state, info.groupHandle, info)) return false;
  RowRecord record;
  record.kind = kItemKind;
  record.groupHandle = info.groupHandle;
  TakeItemValues(record, info);
  record.serviceIconCount = serviceIcons ? static_cast<std::int32_t>(serviceIcons->size()) : 0;
  if (serviceIcons) record.serviceIcons = *serviceIcons;
  if (!DecodeAvatar(record, info.avatarPicture)) return false;
  record.handle = ::NewHandle();
  info.itemHandle = record.handle;
  record.rowIndex = -1;

  ItemDocument& document = *state->itemDocument;
  const Item group(document.Element(info.groupHandle));
  const XmlElement element = document.AppendElement(group.element(), record.handle);
  Item(element).WriteItem(record, Item::Writing::kNew);
  ++state->entriesAdded;
  // An item of a closed group has no row.
  if (state->filter)
    ShowItemIfMatched(*state, group, element);
  else if (group.expanded())
    ShowNewItem(*state, group, record.handle);
  return true;
}
