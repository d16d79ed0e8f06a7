/*
 * Keeps a list's groups and items as a tree of fixed link records, with attribute values in
 * shared-shape runs, two per-position columns and a pool of held texts, and writes it out through
 * pugixml. An element is made by AppendElement, which links it under its parent and indexes it by
 * handle. Each set grows its shape, and so moves its run when the room it needs steps past a
 * multiple of eight. Remove frees the element and everything under it, giving back its texts, run
 * and position for reuse. Texts are converted between the caller's encoding and the stored UTF-8
 * only at the attribute functions.
 */
#include "listbox/core/ItemDocument.h"

#include <absl/hash/hash.h>
#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <ostream>

#include "platform/text/Gbk.h"
#include "platform/text/Utf8.h"

namespace {

// Room for `count` values, in steps of eight: a group needs eight, an
// item sixteen.
std::size_t RoomFor(std::size_t count) { return count == 0 ? 0 : (count + 7) / 8 * 8; }

}  // namespace

// ---- the tree ----

ItemDocument::ItemDocument(TextEncoding texts) : textEncoding_(texts), shapes_(1) {
  // Registers the program's names in number order, so names_[n] spells name n; shapes_ starts with
  // shape 0, the empty shape that every new element has.
  for (const AttributeName& name : attr::kAll) {
    nameNumbers_.emplace(name.text, name.number);
    names_.emplace_back(name.text);
  }
}

ItemDocument::~ItemDocument() = default;

XmlElement ItemDocument::CreateRoot(std::intptr_t listWindow, std::intptr_t parentWindow) {
  // A second call keeps the existing root and only rewrites its two window attributes.
  if (root_ == kNone) root_ = NewNode(0);
  XmlElement root = At(root_);
  SetAttribute(root, attr::kWindow, static_cast<std::int32_t>(listWindow));
  SetAttribute(root, attr::kParent, static_cast<std::int32_t>(parentWindow));
  return root;
}

XmlElement ItemDocument::Root() { return At(root_); }

XmlElement ItemDocument::AppendElement(XmlElement parent, std::int32_t handle) {
  // An empty parent fails this test too, since its document is null.
  if (parent.document_ != this) return {};
  const std::uint32_t node = NewNode(handle);
  Link(parent.node_, node);
  // The first element of a tag answers for it, as a search by tag would.
  byHandle_.emplace(handle, node);
  return At(node);
}

XmlElement ItemDocument::Element(std::int32_t handle) {
  auto it = byHandle_.find(handle);
  return it == byHandle_.end() ? XmlElement() : At(it->second);
}

void ItemDocument::Remove(XmlElement element) {
  // The root is never removed; Free expects an unlinked node, so Unlink comes first.
  if (element.document_ != this || element.node_ == root_) return;
  Unlink(element.node_);
  Free(element.node_);
}

void ItemDocument::MoveToEnd(XmlElement parent, XmlElement element) {
  if (parent.document_ != this || element.document_ != this || element.node_ == root_) return;
  // Walks up from the new parent: if the element is the parent or one of its ancestors, the move
  // would link it under itself, so nothing moves.
  for (XmlElement above = parent; above; above = above.parent())
    if (above == element) return;  // under itself
  Unlink(element.node_);
  Link(parent.node_, element.node_);
}

std::uint32_t ItemDocument::NewNode(std::int32_t handle) {
  std::uint32_t node;
  if (!freeNodes_.empty()) {
    node = freeNodes_.back();
    freeNodes_.pop_back();
    // A reused position's column entries were set back to kMissing by Free, so it starts with no
    // values.
    nodes_[node] = Node();
  } else {
    node = static_cast<std::uint32_t>(nodes_.Extend(1));
    // Every column keeps one entry per position, kMissing until a value is set.
    for (auto& column : columns_) column.resize(nodes_.size(), kMissing);
  }
  nodes_[node].handle = handle;
  return node;
}

void ItemDocument::Link(std::uint32_t parent, std::uint32_t node) {
  Node& p = nodes_[parent];
  Node& n = nodes_[node];
  n.parent = parent;
  n.previous = p.lastChild;
  n.next = kNone;
  if (p.lastChild != kNone) nodes_[p.lastChild].next = node;
  else p.firstChild = node;
  p.lastChild = node;
}

void ItemDocument::Unlink(std::uint32_t node) {
  Node& n = nodes_[node];
  Node& p = nodes_[n.parent];
  if (n.previous != kNone) nodes_[n.previous].next = n.next;
  else p.firstChild = n.next;
  if (n.next != kNone) nodes_[n.next].previous = n.previous;
  else p.lastChild = n.previous;
  n.parent = n.previous = n.next = kNone;
}

// Frees an unlinked element and everything under it.
void ItemDocument::Free(std::uint32_t node) {
  // The next sibling is read before Free resets the child's record.
  for (std::uint32_t child = nodes_[node].firstChild; child != kNone;) {
    const std::uint32_t next = nodes_[child].next;
    Free(child);
    child = next;
  }
  Node& n = nodes_[node];
  auto it = byHandle_.find(n.handle);
  // Only the element the index points at owns the entry; a later duplicate of the handle leaves it
  // alone.
  if (it != byHandle_.end() && it->second == node) byHandle_.erase(it);
  const Shape& shape = shapes_[n.shape];
  // Column names are in the shape too, so this also sets the element's column entries back to
  // kMissing.
  for (std::uint16_t name : shape.names) {
    Value& value = ValueAt(node, shape.slotOf[name]);
    Release(value);
    value = kMissing;
  }
  // An empty shape has room 0, which FreeValues ignores, so values = kNone is never given back.
  FreeValues(n.values, RoomFor(shape.runLength));
  n = Node();
  freeNodes_.push_back(node);
}

// ---- attributes ----

std::uint16_t ItemDocument::NumberOfText(const char* name) const {
  auto it = nameNumbers_.find(std::string_view(name));
  return it == nameNumbers_.end() ? kAbsent : static_cast<std::uint16_t>(it->second);
}

std::uint16_t ItemDocument::AddName(AttributeName name) {
  std::uint16_t number = NameNumber(name);
  if (number != kAbsent) return number;
  // Names the program doesn't number get the next numbers, from 22 on.
  number = static_cast<std::uint16_t>(names_.size());
  names_.emplace_back(name.text);
  nameNumbers_.emplace(std::string(name.text), number);
  return number;
}

std::uint32_t ItemDocument::NewValues(std::size_t room) {
  const std::size_t size = room / 8;
  // Free runs are listed by room / 8: a run of 16 values is reused from freeValues_[2].
  if (size < freeValues_.size() && !freeValues_[size].empty()) {
    const std::uint32_t at = freeValues_[size].back();
    freeValues_[size].pop_back();
    return at;
  }
  return static_cast<std::uint32_t>(values_.Extend(room));
}

void ItemDocument::FreeValues(std::uint32_t at, std::size_t room) {
  if (room == 0) return;
  const std::size_t size = room / 8;
  if (freeValues_.size() <= size) freeValues_.resize(size + 1);
  freeValues_[size].push_back(at);
}

// The shape of an element of `shape` that gets the attribute `name` too.
std::uint32_t ItemDocument::Grow(std::uint32_t shape, std::uint16_t name) {
  // Each shape remembers what it became with each added name, so elements whose attributes are
  // first set in the same order share shapes.
  for (const auto& [added, result] : shapes_[shape].grown)
    if (added == name) return result;
  Shape grown;
  grown.names = shapes_[shape].names;
  grown.names.push_back(name);
  for (std::uint16_t number : grown.names) {
    if (grown.slotOf.size() <= number) grown.slotOf.resize(number + 1, kAbsent);
    const int column = ColumnOf(number);
    // E.g. the empty shape plus 项目类别 (2) gives slotOf[2] = 0 and runLength 1; adding 项目索引 (4) then
    // gives slotOf[4] = kInColumn | 0 and leaves runLength at 1.
    grown.slotOf[number] = column >= 0 ? static_cast<std::uint16_t>(kInColumn | column) : grown.runLength++;
  }
  const auto result = static_cast<std::uint32_t>(shapes_.size());
  shapes_.push_back(std::move(grown));
  shapes_[shape].grown.emplace_back(name, result);
  return result;
}

// Sets an attribute the element may not have yet, growing its shape.
void ItemDocument::SetNew(std::uint32_t node, AttributeName name, Value value) {
  const std::uint16_t number = AddName(name);
  const Shape& shape = shapes_[nodes_[node].shape];
  // An attribute the element already has is replaced in place, giving back a text it held.
  if (number < shape.slotOf.size() && shape.slotOf[number] != kAbsent) {
    Value& slot = ValueAt(node, shape.slotOf[number]);
    Release(slot);
    slot = value;
    return;
  }
  const std::size_t had = shape.runLength;  // read before Grow, which may move the shapes
  const std::uint32_t grown = Grow(nodes_[node].shape, number);
  const std::size_t has = shapes_[grown].runLength;
  // The run moves only when its room changes: from 8 values to 9 the room goes from 8 to 16, so 8
  // values are copied to a new run and the old 8 are given back; from 0 to 1, FreeValues gets room
  // 0 and does nothing.
  if (RoomFor(has) != RoomFor(had)) {
    const std::uint32_t at = NewValues(RoomFor(has));
    Node& n = nodes_[node];
    if (had > 0) std::copy_n(&values_[n.values], had, &values_[at]);
    FreeValues(n.values, RoomFor(had));
    n.values = at;
  }
  nodes_[node].shape = grown;
  // For a column name this writes the element's column entry, which was kMissing.
  ValueAt(node, shapes_[grown].slotOf[number]) = value;
}

ItemDocument::Value ItemDocument::LargeInteger(std::int32_t number) {
  char text[16];
  // Integers outside [-2^30, 2^30) are kept as their decimal text, so they spell the same but
  // StoredInteger gives nothing for them.
  const auto end = std::to_chars(text, text + sizeof text, number).ptr;
  return Intern(std::string_view(text, end - text));
}

ItemDocument::Value ItemDocument::Intern(std::string_view text) { return texts_.Hold(text) | kTextBit; }

std::string ItemDocument::Stored(std::string_view given) const {
  return textEncoding_ == TextEncoding::kGbk ? GbkToUtf8(given) : RepairUtf8(given);
}

std::string ItemDocument::Given(std::string_view stored) const {
  return textEncoding_ == TextEncoding::kGbk ? Utf8ToGbk(stored) : std::string(stored);
}

ItemDocument::Value ItemDocument::InternText(std::string_view given) {
  // Most UTF-8 texts are stored as they are given, with no copy made.
  const auto intern = [this](std::string_view given) {
    return textEncoding_ == TextEncoding::kUtf8 && IsValidUtf8(given) ? Intern(given) : Intern(Stored(given));
  };
  // Texts that repeat are short; remembering long ones would copy every
  // address and name once more.
  if (given.size() > kRecentTextLength) return intern(given);
  // Sixteen slots chosen by hash; a hit takes one more hold on the text for the new attribute and
  // skips both conversion and interning.
  RecentText& recent = recentTexts_[absl::Hash<std::string_view>()(given) % recentTexts_.size()];
  if (recent.held && recent.given == given) {
    texts_.HoldAgain(recent.value & ~kTextBit);
    return recent.value;
  }
  const Value value = intern(given);
  // Each slot keeps its own hold on its text, so a repeated text stays pooled while no attribute
  // holds it; the hold is given back when the slot takes another text.
  if (recent.held) Release(recent.value);
  texts_.HoldAgain(value & ~kTextBit);
  recent = {std::string(given), value, true};
  return value;
}

std::string ItemDocument::Spell(Value value) const {
  if (value & kTextBit) return std::string(texts_.View(value & ~kTextBit));
  char text[16];
  const auto end = std::to_chars(text, text + sizeof text, SmallInteger(value)).ptr;
  return std::string(text, end);
}

void SetTextAttribute(XmlElement element, AttributeName name, std::string_view text) {
  if (!element) return;
  ItemDocument& document = *ItemDocument::DocumentOf(element);
  document.Set(ItemDocument::NodeOf(element), name, document.InternText(text));
}

void SetRawTextAttribute(XmlElement element, AttributeName name, std::string_view utf8) {
  if (!element) return;
  ItemDocument& document = *ItemDocument::DocumentOf(element);
  // No encoding conversion and no recent-text slot: the UTF-8 is only repaired.
  document.Set(ItemDocument::NodeOf(element), name, document.Intern(RepairUtf8(utf8)));
}

std::string GetRawAttribute(XmlElement element, AttributeName name) {
  if (!element) return {};
  const ItemDocument& document = *ItemDocument::DocumentOf(element);
  const ItemDocument::Value* value = document.Find(ItemDocument::NodeOf(element), name);
  // An absent attribute reads as the empty text.
  return value ? document.Spell(*value) : std::string();
}

std::string_view ItemDocument::StoredText(XmlElement element, AttributeName name,
                                          std::array<char, 12>& digits) const {
  if (!element) return {};
  const Value* value = Find(NodeOf(element), name);
  if (!value) return {};
  if (*value & kTextBit) return texts_.View(*value & ~kTextBit);
  // Twelve bytes fit the longest small integer, "-1073741824", eleven characters.
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), SmallInteger(*value)).ptr;
  return {digits.data(), static_cast<std::size_t>(end - digits.data())};
}

std::string GetTextAttribute(XmlElement element, AttributeName name) {
  if (!element) return {};
  // Converts the stored UTF-8 back into the caller's encoding.
  return ItemDocument::DocumentOf(element)->Given(GetRawAttribute(element, name));
}

// ---- saving ----

void ItemDocument::Save(std::ostream& out, bool indented) const {
  pugi::xml_document xml;
  auto copy = [&](auto& self, std::uint32_t node, pugi::xml_node into) -> void {
    const Node& n = nodes_[node];
    // The tag is spelled only here, e.g. handle 42 becomes "Item42".
    pugi::xml_node element = into.append_child(node == root_ ? kRootTag : ItemTag(n.handle).c_str());
    const Shape& shape = shapes_[n.shape];
    for (std::uint16_t name : shape.names)
      element.append_attribute(names_[name].c_str()).set_value(Spell(ValueAt(node, shape.slotOf[name])).c_str());
    for (std::uint32_t child = n.firstChild; child != kNone; child = nodes_[child].next) self(self, child, element);
  };
  // With no root the XML document stays empty.
  if (root_ != kNone) copy(copy, root_, xml);
  const unsigned format = (indented ? pugi::format_default : pugi::format_raw) | pugi::format_no_declaration;
  xml.save(out, "\t", format, pugi::encoding_utf8);
}

// Must agree with the tags Save writes and the index that Element answers from.
std::string ItemTag(std::int32_t handle) { return "Item" + std::to_string(handle); }
