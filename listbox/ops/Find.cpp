// Finding items and groups by their texts, and a group's name.
#include "listbox/QQListBox.h"
#include "listbox/core/Item.h"
#include "listbox/core/ListRegistry.h"
#include "platform/text/Gbk.h"

std::int32_t QQListBox::FindItemByAttribute(const std::string& attributeName, const std::string& value) {
  const ListState* state = State();
  if (!state || !state->itemDocument) return 0;
  // Names and values are GBK here and UTF-8 in the document.
  const std::string name = GbkToUtf8(attributeName);
  for (XmlElement group : state->itemDocument->Root().children())
    for (XmlElement element : group.children())
      if (const Item item(element); item.text(name.c_str()) == value) return item.handle();
  return 0;
}

std::int32_t QQListBox::FindItemByNumber(const std::string& number) {
  return FindItemByAttribute(Utf8ToGbk(attr::kNumber.text), number);
}
std::int32_t QQListBox::FindItemByName(const std::string& name) {
  return FindItemByAttribute(Utf8ToGbk(attr::kName.text), name);
}
std::int32_t QQListBox::FindItemByRemark(const std::string& remark) {
  return FindItemByAttribute(Utf8ToGbk(attr::kRemark.text), remark);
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
