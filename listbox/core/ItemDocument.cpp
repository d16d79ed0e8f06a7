#include "listbox/core/ItemDocument.h"

#include <charconv>

#include "platform/text/Gbk.h"

XmlElement ItemDocument::CreateRoot(std::intptr_t listWindow, std::intptr_t parentWindow) {
  XmlElement root = xml_.append_child(kRootTag);
  SetAttribute(root, attr::kWindow, static_cast<std::int32_t>(listWindow));
  SetAttribute(root, attr::kParent, static_cast<std::int32_t>(parentWindow));
  return root;
}

XmlElement ItemDocument::Root() const {
  XmlElement root = xml_.document_element();
  return std::string_view(root.name()) == kRootTag ? root : XmlElement();
}

XmlElement ItemDocument::AppendElement(XmlElement parent, std::int32_t handle) {
  if (!parent) return {};
  XmlElement element = parent.append_child(ItemTag(handle).c_str());
  // The first element of a tag answers for it, as a search by tag would.
  byHandle_.emplace(handle, element);
  return element;
}

XmlElement ItemDocument::Element(std::int32_t handle) const {
  auto it = byHandle_.find(handle);
  return it == byHandle_.end() ? XmlElement() : it->second;
}

void ItemDocument::Forget(XmlElement element) {
  for (XmlElement child = element.first_child(); child; child = child.next_sibling()) Forget(child);
  std::string_view tag = element.name();
  std::int32_t handle = 0;
  if (tag.size() > 4 && tag.substr(0, 4) == "Item") {
    auto [end, error] = std::from_chars(tag.data() + 4, tag.data() + tag.size(), handle);
    auto it = byHandle_.find(handle);
    if (error == std::errc() && end == tag.data() + tag.size() && it != byHandle_.end() && it->second == element)
      byHandle_.erase(it);
  }
}

void ItemDocument::Remove(XmlElement element) {
  if (!element || !element.parent()) return;
  Forget(element);
  element.parent().remove_child(element);
}

void ItemDocument::MoveToEnd(XmlElement parent, XmlElement element) {
  if (parent && element) parent.append_move(element);
}

std::string ItemTag(std::int32_t handle) { return "Item" + std::to_string(handle); }

namespace {

pugi::xml_attribute Attribute(XmlElement element, const char* name) {
  pugi::xml_attribute a = element.attribute(name);
  return a ? a : element.append_attribute(name);
}

}  // namespace

void SetAttribute(XmlElement element, const char* name, std::int32_t value) {
  if (!element) return;
  char text[16];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  *end = '\0';
  Attribute(element, name).set_value(text);
}

void SetTextAttribute(XmlElement element, const char* name, std::string_view gbk) {
  if (!element) return;
  Attribute(element, name).set_value(GbkToUtf8(gbk).c_str());
}

std::string GetTextAttribute(XmlElement element, const char* name) {
  return Utf8ToGbk(GetRawAttribute(element, name));
}

std::string_view GetRawAttribute(XmlElement element, const char* name) {
  if (!element) return {};
  return element.attribute(name).value();
}
