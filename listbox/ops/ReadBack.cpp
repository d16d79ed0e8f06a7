// Walking the list: rows, groups, items and avatars read back.
#include "listbox/QQListBox.h"
#include "listbox/core/Filter.h"
#include "listbox/core/Item.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/core/Rows.h"

namespace {

// An empty Item unless there is a state and the handle belongs to a group.
Item GroupOf(const ListState* state, std::int32_t handle) {
  return state && IsGroupHandle(*state, handle) ? Item::Of(*state, handle) : Item();
}

// The handles of the direct children, in document order.
std::vector<std::int32_t> HandlesUnder(XmlElement parent) {
  std::vector<std::int32_t> handles;
  for (XmlElement element : parent.children()) handles.push_back(Item(element).handle());
  return handles;
}

}  // namespace

std::int32_t QQListBox::GetRowCount() const {
  const ListState* state = State();
  return state ? RowCount(*state) : 0;
}

// The handle is tested as a group first; kNone covers an unknown handle and a missing state.
HandleKind QQListBox::GetHandleKind(std::int32_t handle) const {
  const ListState* state = State();
  if (GroupOf(state, handle)) return HandleKind::kGroup;
  return ItemOfHandle(state, handle) ? HandleKind::kItem : HandleKind::kNone;
}

std::vector<std::int32_t> QQListBox::GetGroups() const {
  const ListState* state = State();
  if (!state || !state->itemDocument) return {};
  return HandlesUnder(state->itemDocument->Root());
}

// Item handles and unknown handles both give an empty vector.
std::vector<std::int32_t> QQListBox::GetGroupItems(std::int32_t groupHandle) const {
  const Item group = GroupOf(State(), groupHandle);
  return group ? HandlesUnder(group.element()) : std::vector<std::int32_t>{};
}

std::int32_t QQListBox::GetItemGroup(std::int32_t itemHandle) const {
  const Item item = ItemOfHandle(State(), itemHandle);
  // The item's group is its parent element, so this returns the handle of that parent.
  return item ? Item(item.element().parent()).handle() : 0;
}

bool QQListBox::IsGroupExpanded(std::int32_t groupHandle) const {
  const ListState* state = State();
  const Item group = GroupOf(state, groupHandle);
  // False for anything that is not a group; otherwise GroupShownOpen decides.
  return group && GroupShownOpen(*state, group);
}

bool QQListBox::GetItemAvatar(std::int32_t itemHandle, AvatarPixels& avatar) const {
  const Item item = ItemOfHandle(State(), itemHandle);
  if (!item) return false;
  BITMAP size{};
  const HBITMAP picture = item.avatar();
  if (!picture || !GetObjectA(picture, sizeof size, &size)) return false;
  // One 32-bit value per pixel; for example, a 40×40 avatar gives 1600 entries.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.bmWidth) * size.bmHeight);
  if (!GetBitmapPixels(picture, pixels.data(), pixels.size())) return false;
  // `avatar` is filled only once every step has succeeded; on failure it is left as the caller had
  // it.
  avatar = {size.bmWidth, size.bmHeight, std::move(pixels)};
  return true;
}
