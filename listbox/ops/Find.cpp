// Finding items and groups by their texts, and a group's name.
#include "listbox/QQListBox.h"
#include "listbox/core/Item.h"
#include "listbox/core/ListRegistry.h"
#include "platform/text/Utf8.h"

std::int32_t QQListBox::FindItemByAttribute(const std::string& attributeName, const std::string& value) {
  const ListState* state = State();
  if (!state || !state->itemDocument) return 0;
  // Names are in the list's encoding here and UTF-8 in the document. In a
  // UTF-8 list, broken UTF-8 finds the text that was kept for it.
  const ItemDocument& document = *state->itemDocument;
  const std::string name = document.Stored(attributeName);
  const std::string wanted = document.textEncoding() == TextEncoding::kUtf8 ? RepairUtf8(value) : value;
  for (XmlElement group : state->itemDocument->Root().children())
    for (XmlElement element : group.children())
      if (const Item item(element); item.text(name.c_str()) == wanted) return item.handle();
  return 0;
}

namespace {

std::string AttributeNameIn(const ListState* state, AttributeName name) {
  return state && state->itemDocument ? state->itemDocument->Given(name.text) : std::string();
}

}  // namespace

std::int32_t QQListBox::FindItemByNumber(const std::string& number) {
  return FindItemByAttribute(AttributeNameIn(State(), attr::kNumber), number);
}
std::int32_t QQListBox::FindItemByName(const std::string& name) {
  return FindItemByAttribute(AttributeNameIn(State(), attr::kName), name);
}
std::int32_t QQListBox::FindItemByRemark(const std::string& remark) {
  return FindItemByAttribute(AttributeNameIn(State(), attr::kRemark), remark);
}

std::int32_t QQListBox::FindGroupByName(const std::string& name) {
  const ListState* state = State();
  if (!state || !state->itemDocument) return 0;
  for (XmlElement element : state->itemDocument->Root().children())
    if (const Item group(element); group.groupName() == name) return group.handle();
  return 0;
}

std::string QQListBox::GetGroupName(std::int32_t handle) {
  const ListState* state = State();
  if (!state) return {};
  return Item::Of(*state, handle).groupName();
}
