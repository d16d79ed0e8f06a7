// The item document: a list's groups and items as a tree of elements,
// every value in an attribute, written out as XML through pugixml.
//
// A list of 100,000 channels holds 100,000 elements of some sixteen
// attributes each, and a general XML tree spends a kilobyte on each of
// them: a node, an attribute record per value and a copy of every name
// and text. This tree keeps what the list needs and nothing more:
//  - an element is a fixed record of links; its tag is "Item" + its
//    handle (the root's is "QQ列表") and is only spelled out when saved;
//  - an element's attribute names, in the order they were first set,
//    are a shape that every element built the same way shares;
//  - a value is four bytes: an integer stored as one (its decimal text
//    is given back, exactly as an XML attribute would), or a text kept
//    once per document however many elements hold it.
//
// Names are written here in UTF-8, as the document keeps them; the
// list's texts are GBK (or UTF-8) and are converted at this boundary. Elements
// are found by handle through an index that answers what a search by tag
// name for "Item" + handle would: the one element of that name.
// XmlElement is a reference by position: an element's place is reused
// once it leaves the document, so callers keep handles (integers) and
// look elements up again, never elements across an operation that can
// remove them.
#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/container/node_hash_map.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listbox/core/Chunked.h"
#include "listbox/core/ListTypes.h"
#include "listbox/core/TextPool.h"

// An attribute's name. The program's own names, below, carry the number
// that every document gives them, so using one costs no lookup; any other
// name is found by its text.
struct AttributeName {
  static constexpr std::uint16_t kUnnumbered = 0xFFFF;
  // Not explicit: any other name is written as its text.
  constexpr AttributeName(const char* name) : text(name) {}
  constexpr AttributeName(const char* name, std::uint16_t n) : text(name), number(n) {}
  const char* text;
  std::uint16_t number = kUnnumbered;
};

namespace attr {
inline constexpr AttributeName kWindow{"hwnd", 0};
inline constexpr AttributeName kParent{"hParent", 1};
inline constexpr AttributeName kKind{"项目类别", 2};
inline constexpr AttributeName kHandle{"项目句柄", 3};
inline constexpr AttributeName kRowIndex{"项目索引", 4};
inline constexpr AttributeName kGroupName{"分组名称", 5};
inline constexpr AttributeName kExpanded{"已扩展", 6};
inline constexpr AttributeName kNameColour{"名称颜色", 7};
inline constexpr AttributeName kGroupHandle{"分组句柄", 8};
inline constexpr AttributeName kName{"QQ名称", 9};
inline constexpr AttributeName kNumber{"QQ号码", 10};
inline constexpr AttributeName kSignature{"个性签名", 11};
inline constexpr AttributeName kRemark{"备注信息", 12};
inline constexpr AttributeName kServiceIconCount{"业务图标数量", 13};
inline constexpr AttributeName kServiceIcons{"业务图标数组", 14};
inline constexpr AttributeName kAvatarBitmap{"头像图标句柄", 15};
inline constexpr AttributeName kGreyAvatarBitmap{"灰度头像句柄", 16};
inline constexpr AttributeName kAvatarWidth{"头像宽度", 17};
inline constexpr AttributeName kAvatarHeight{"头像高度", 18};
inline constexpr AttributeName kOnline{"是否在线", 19};
inline constexpr AttributeName kFlashing{"头像闪烁", 20};
inline constexpr AttributeName kAvatarOffset{"头像偏移", 21};
// Every name above, in the order of their numbers.
inline constexpr AttributeName kAll[] = {
    kWindow,       kParent,         kKind,          kHandle,      kRowIndex,         kGroupName,
    kExpanded,     kNameColour,     kGroupHandle,   kName,        kNumber,           kSignature,
    kRemark,       kServiceIconCount, kServiceIcons, kAvatarBitmap, kGreyAvatarBitmap, kAvatarWidth,
    kAvatarHeight, kOnline,         kFlashing,      kAvatarOffset};
static_assert([] {
  for (std::size_t n = 0; n < std::size(kAll); ++n)
    if (kAll[n].number != n) return false;
  return true;
}(), "the program's attribute names are numbered in order");
}  // namespace attr

inline constexpr char kRootTag[] = "QQ列表";
// The kinds of a group and an item, as the document keeps them.
inline constexpr char kGroupKind[] = "分组";
inline constexpr char kItemKind[] = "项目";

class ItemDocument;

// An element of a document, or the empty element (false), which every
// step from it and every read of it answers with another empty element,
// 0 or the empty text. Stepping is named as in the XML DOM.
class XmlElement {
 public:
  XmlElement() = default;
  explicit operator bool() const { return document_ != nullptr; }
  friend bool operator==(XmlElement, XmlElement) = default;

  XmlElement parent() const;
  XmlElement first_child() const;
  XmlElement last_child() const;
  XmlElement next_sibling() const;
  XmlElement previous_sibling() const;

  struct Children;
  // The children in document order.
  Children children() const;

 private:
  friend class ItemDocument;
  XmlElement(ItemDocument* document, std::uint32_t node) : document_(document), node_(node) {}
  ItemDocument* document_ = nullptr;
  std::uint32_t node_ = 0;
};

// Steps through an element's children.
class XmlElementIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = XmlElement;
  using difference_type = std::ptrdiff_t;
  using pointer = const XmlElement*;
  using reference = XmlElement;
  XmlElementIterator() = default;
  explicit XmlElementIterator(XmlElement at) : at_(at) {}
  XmlElement operator*() const { return at_; }
  XmlElementIterator& operator++() {
    at_ = at_.next_sibling();
    return *this;
  }
  XmlElementIterator operator++(int) {
    XmlElementIterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(XmlElementIterator, XmlElementIterator) = default;

 private:
  XmlElement at_;
};

struct XmlElement::Children {
  XmlElementIterator first;
  XmlElementIterator begin() const { return first; }
  XmlElementIterator end() const { return {}; }
};

inline XmlElement::Children XmlElement::children() const { return {XmlElementIterator(first_child())}; }

class ItemDocument {
 public:
  // The document keeps UTF-8; `texts` is what its text attributes are set
  // with and read back as.
  explicit ItemDocument(TextEncoding texts = TextEncoding::kGbk);
  ~ItemDocument();

  TextEncoding textEncoding() const { return textEncoding_; }
  // A text as given (in the document's encoding) as the document keeps
  // it, and back.
  std::string Stored(std::string_view given) const;
  std::string Given(std::string_view stored) const;
  ItemDocument(const ItemDocument&) = delete;
  ItemDocument& operator=(const ItemDocument&) = delete;

  // The document element "QQ列表" with the list's two windows.
  XmlElement CreateRoot(std::intptr_t listWindow, std::intptr_t parentWindow);
  // The "QQ列表" element, or an empty element.
  XmlElement Root();

  // A new element "Item" + handle, appended as the last child of `parent`.
  XmlElement AppendElement(XmlElement parent, std::int32_t handle);
  // The element "Item" + handle, or an empty element.
  XmlElement Element(std::int32_t handle);
  // Takes the element and everything under it out of the document.
  void Remove(XmlElement element);
  // Moves an element (with what is under it) to the end of `parent`.
  void MoveToEnd(XmlElement parent, XmlElement element);

  // Where an element is kept: a number below PositionCount() that is the
  // element's while it is in the document (and another's after), for
  // tables kept beside the document, one entry per element. Walking the
  // positions in order reads the document as it lies in memory, which a
  // walk in document order (a group's items lie far apart) does not.
  std::uint32_t Position(XmlElement element) const { return element.node_; }
  std::uint32_t PositionCount() const { return static_cast<std::uint32_t>(nodes_.size()); }
  // The item (an element two levels under the root) kept at a position, or
  // an empty element.
  XmlElement ItemAt(std::uint32_t position) {
    const std::uint32_t parent = nodes_[position].parent;
    return parent == kNone || parent == root_ ? XmlElement() : XmlElement(this, position);
  }
  // The handle an element was made with, read from its record rather than
  // its attributes.
  std::int32_t HandleOf(XmlElement element) const { return nodes_[element.node_].handle; }
  // An attribute's text as kept (UTF-8), without a copy: valid until the
  // document next changes. An integer is spelled into `digits`.
  std::string_view StoredText(XmlElement element, AttributeName name, std::array<char, 12>& digits) const;

  // The whole document as XML text, UTF-8, without a declaration: one
  // element per line indented by tabs, or all on one line.
  void Save(std::ostream& out, bool indented) const;

 private:
  friend class XmlElement;
  friend void SetAttribute(XmlElement, AttributeName, std::int32_t);
  friend void SetTextAttribute(XmlElement, AttributeName, std::string_view);
  friend void SetRawTextAttribute(XmlElement, AttributeName, std::string_view);
  friend std::string GetRawAttribute(XmlElement, AttributeName);
  friend std::string GetTextAttribute(XmlElement, AttributeName);
  friend std::optional<std::int32_t> StoredInteger(XmlElement, AttributeName);

  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  static constexpr std::uint16_t kAbsent = 0xFFFF;
  // An integer in [-2^30, 2^30) with the top bit clear, or with the top
  // bit set the number of a text.
  using Value = std::uint32_t;
  static constexpr Value kTextBit = 0x80000000u;
  static constexpr std::int32_t kSmallest = -(1 << 30);
  static constexpr std::int32_t kLargest = (1 << 30) - 1;
  // A value without its text bit is an integer whose sign is bit 30.
  static std::int32_t SmallInteger(Value value) { return static_cast<std::int32_t>(value << 1) >> 1; }

  // An element: its links, and where its values are kept (their number
  // is its shape's, their room follows from that).
  struct Node {
    std::int32_t handle = 0;
    std::uint32_t parent = kNone;
    std::uint32_t firstChild = kNone;
    std::uint32_t lastChild = kNone;
    std::uint32_t previous = kNone;
    std::uint32_t next = kNone;
    std::uint32_t shape = 0;
    std::uint32_t values = kNone;  // the first in values_
  };
  // The values that a pass over every item reads or writes (a filter the
  // names, a layout the row numbers) are kept in columns by position, not
  // in the elements' runs: such a pass then reads four bytes an item, one
  // after another, where it would read the element's record, its shape
  // and a 64-byte run. A column also tells which elements have the value,
  // so reading one needs nothing else.
  static constexpr std::uint16_t kColumnNames[] = {attr::kRowIndex.number, attr::kName.number};
  static constexpr int ColumnOf(std::uint16_t number) {
    for (std::size_t column = 0; column < std::size(kColumnNames); ++column)
      if (kColumnNames[column] == number) return static_cast<int>(column);
    return -1;
  }
  // In a column, where the element has no such value: no value set is
  // this (it would be the text numbered 2^31 - 1).
  static constexpr Value kMissing = 0xFFFFFFFF;
  // A slot that is not in the element's run but in the column of this
  // number (the low bits).
  static constexpr std::uint16_t kInColumn = 0x8000;
  struct Shape {
    std::vector<std::uint16_t> names;  // in the order they were first set
    std::vector<std::uint16_t> slotOf;  // by name number: in the run or kInColumn | column; kAbsent when not set
    std::uint16_t runLength = 0;  // the values in the run
    std::vector<std::pair<std::uint16_t, std::uint32_t>> grown;  // + a name -> that shape
  };
  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  using StringMap = absl::node_hash_map<std::string, std::uint32_t, StringHash, std::equal_to<>>;

  XmlElement At(std::uint32_t node) { return node == kNone ? XmlElement() : XmlElement(this, node); }
  static ItemDocument* DocumentOf(XmlElement element) { return element.document_; }
  static std::uint32_t NodeOf(XmlElement element) { return element.node_; }
  std::uint32_t NewNode(std::int32_t handle);
  void Link(std::uint32_t parent, std::uint32_t node);
  void Unlink(std::uint32_t node);
  void Free(std::uint32_t node);

  std::uint16_t NameNumber(AttributeName name) const {
    return name.number != AttributeName::kUnnumbered ? name.number : NumberOfText(name.text);
  }
  std::uint16_t NumberOfText(const char* name) const;
  std::uint16_t AddName(AttributeName name);
  std::uint32_t Grow(std::uint32_t shape, std::uint16_t name);
  std::uint32_t NewValues(std::size_t room);
  void FreeValues(std::uint32_t at, std::size_t room);
  const Value* Find(std::uint32_t node, AttributeName name) const;
  const Value& ValueAt(std::uint32_t node, std::uint16_t slot) const {
    return slot & kInColumn ? columns_[slot & ~kInColumn][node] : values_[nodes_[node].values + slot];
  }
  Value& ValueAt(std::uint32_t node, std::uint16_t slot) {
    return const_cast<Value&>(std::as_const(*this).ValueAt(node, slot));
  }
  void Set(std::uint32_t node, AttributeName name, Value value);
  void SetNew(std::uint32_t node, AttributeName name, Value value);
  std::string Spell(Value value) const;

  Value Integer(std::int32_t number) {
    return number < kSmallest || number > kLargest ? LargeInteger(number) : static_cast<Value>(number) & ~kTextBit;
  }
  Value LargeInteger(std::int32_t number);
  Value Intern(std::string_view text);
  Value InternText(std::string_view text);
  void Release(Value value) {
    if (value & kTextBit) texts_.Release(value & ~kTextBit);
  }

  TextEncoding textEncoding_;
  Chunked<Node, 10> nodes_;
  std::vector<std::uint32_t> freeNodes_;
  std::uint32_t root_ = kNone;
  absl::flat_hash_map<std::int32_t, std::uint32_t> byHandle_;

  // The values of all elements, each element's in one unbroken run; room
  // given back is kept for the next element that needs as much, by room / 8.
  Chunked<Value, 12> values_;
  std::vector<std::vector<std::uint32_t>> freeValues_;
  // By position, as nodes_.
  std::array<std::vector<Value>, std::size(kColumnNames)> columns_;

  std::vector<std::string> names_;
  StringMap nameNumbers_;
  std::vector<Shape> shapes_;

  TextPool texts_;
  // The last short texts set, as they were given, each held while it is
  // here: a list's items repeat a few texts (the kind, empty fields), which
  // then need neither a conversion nor a lookup.
  static constexpr std::size_t kRecentTextLength = 15;
  struct RecentText {
    std::string given;
    Value value = 0;
    bool held = false;
  };
  std::array<RecentText, 16> recentTexts_;
};

// Inline, as stepping below: filtering and laying out 200,000 rows takes a
// few of each a row.
inline const ItemDocument::Value* ItemDocument::Find(std::uint32_t node, AttributeName name) const {
  const std::uint16_t number = NameNumber(name);
  if (const int column = ColumnOf(number); column >= 0) {
    const Value& value = columns_[column][node];
    return value == kMissing ? nullptr : &value;
  }
  const Shape& shape = shapes_[nodes_[node].shape];
  if (number >= shape.slotOf.size() || shape.slotOf[number] == kAbsent) return nullptr;
  return &ValueAt(node, shape.slotOf[number]);
}

inline void ItemDocument::Set(std::uint32_t node, AttributeName name, Value value) {
  const std::uint16_t number = NameNumber(name);
  if (const int column = ColumnOf(number); column >= 0 && columns_[column][node] != kMissing) {
    Release(columns_[column][node]);
    columns_[column][node] = value;
    return;
  }
  SetNew(node, name, value);
}

inline XmlElement XmlElement::parent() const {
  return document_ ? document_->At(document_->nodes_[node_].parent) : XmlElement();
}
inline XmlElement XmlElement::first_child() const {
  return document_ ? document_->At(document_->nodes_[node_].firstChild) : XmlElement();
}
inline XmlElement XmlElement::last_child() const {
  return document_ ? document_->At(document_->nodes_[node_].lastChild) : XmlElement();
}
inline XmlElement XmlElement::next_sibling() const {
  return document_ ? document_->At(document_->nodes_[node_].next) : XmlElement();
}
inline XmlElement XmlElement::previous_sibling() const {
  return document_ ? document_->At(document_->nodes_[node_].previous) : XmlElement();
}

// Attributes: set creates or replaces in place; integers are stored as
// their decimal text. Reading an absent attribute gives the empty text.
inline void SetAttribute(XmlElement element, AttributeName name, std::int32_t value) {
  if (!element) return;
  ItemDocument& document = *ItemDocument::DocumentOf(element);
  document.Set(ItemDocument::NodeOf(element), name, document.Integer(value));
}
// Texts in the document's encoding, GBK or UTF-8.
void SetTextAttribute(XmlElement element, AttributeName name, std::string_view text);
std::string GetTextAttribute(XmlElement element, AttributeName name);
// Exactly this UTF-8, whatever the document's encoding.
void SetRawTextAttribute(XmlElement element, AttributeName name, std::string_view utf8);
// The attribute's text exactly as stored (UTF-8), for number reading.
std::string GetRawAttribute(XmlElement element, AttributeName name);
// The value when it was set as an integer: what reading its text as a
// number would give, without the text.
inline std::optional<std::int32_t> StoredInteger(XmlElement element, AttributeName name) {
  if (!element) return {};
  const ItemDocument::Value* value = ItemDocument::DocumentOf(element)->Find(ItemDocument::NodeOf(element), name);
  if (!value || (*value & ItemDocument::kTextBit)) return {};
  return ItemDocument::SmallInteger(*value);
}

// The tag of a group or item: "Item" + the handle in decimal.
std::string ItemTag(std::int32_t handle);
