// The Item view: an element of the item document seen as the group or
// item it holds. It is the only code that reads or writes an element's
// attributes; everything else asks it for typed values.
//
// Which attribute holds which field is written once, in the two tables of
// Item.cpp (one for groups, one for items). Their order is the order in
// which an element's attributes are first set, and so the order in which a
// saved document lists them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "listbox/core/ItemDocument.h"
#include "listbox/core/ItemInfo.h"
#include "listbox/core/Values.h"
#include "platform/win/WinDef.h"

struct ListState;

// A group or item as values: what painting, reading back and the other
// operations need of an element. A group fills handle, kind, row, name
// (its group name), name colour and expanded; an item every field but
// expanded.
struct RowRecord {
  std::int32_t handle = 0;
  std::string kind;  // as the document keeps it: 分组 for a group, anything else an item
  std::int32_t rowIndex = 0;
  std::string name;
  std::int32_t nameColour = 0;
  bool expanded = false;

  std::int32_t groupHandle = 0;
  std::string number;
  std::string signature;
  std::string remark;
  bool online = false;
  std::int32_t serviceIconCount = 0;
  std::vector<std::int32_t> serviceIcons{0};  // read only when the count is above 0

  HBITMAP avatarBitmap = nullptr;
  HBITMAP greyAvatarBitmap = nullptr;  // null until the item is first offline
  std::int32_t avatarWidth = 0;
  std::int32_t avatarHeight = 0;
  bool flashing = false;
  std::int32_t avatarOffset = 0;

  // The kind read back: the same bytes as Item::isGroup tests.
  bool IsGroup() const { return kind == kGroupKind; }
};

class Item {
 public:
  Item() = default;
  explicit Item(XmlElement element) : element_(element) {}
  // The element of `handle` in the list's document; empty when none.
  static Item Of(const ListState& state, std::int32_t handle);

  explicit operator bool() const { return static_cast<bool>(element_); }
  XmlElement element() const { return element_; }

  std::int32_t handle() const;
  // 项目类别 is 分组, byte for byte.
  bool isGroup() const;
  // -1 while it has none. Inline: laying out rows reads and writes one
  // an item.
  std::int32_t row() const { return NumberAttribute(element_, attr::kRowIndex); }
  void setRow(std::int32_t row) const { SetAttribute(element_, attr::kRowIndex, row); }

  // Flags are written as 1 and 0 and as nothing else, so the two readings
  // below agree on every document the program makes. A flag is *set* when
  // it is within 1e-7 of 1 and *clear* when within 1e-7 of 0. Opening and
  // closing groups by call look for the state they leave alone (an open
  // group is set, a closed one clear), and the flash timer keeps an avatar
  // moving until its flag is clear; everything else asks whether a flag is
  // set.
  bool expanded() const;
  bool collapsed() const;
  void setExpanded(bool expanded) const;
  bool online() const;
  void setOnline(bool online) const;
  bool flashing() const;
  bool flashCleared() const;
  void setFlashing(bool flashing) const;

  std::int32_t avatarOffset() const;
  void setAvatarOffset(std::int32_t offset) const;
  HBITMAP avatar() const;
  HBITMAP greyAvatar() const;
  void setGreyAvatar(HBITMAP bitmap) const;

  std::int32_t serviceIconCount() const;
  std::vector<std::int32_t> serviceIcons() const;
  // Texts in the list's encoding; the attribute's name is UTF-8, as the
  // document keeps it.
  std::string groupName() const;
  std::string text(AttributeName name) const;

  // The whole record from the element; false when 项目句柄 reads 0.
  bool Read(RowRecord& record) const;
  // The item fields alone; false when 项目句柄 reads 0.
  bool ReadItemFields(RowRecord& record) const;
  // Writes the record's fields in the table's order. A new group or item
  // leaves out what it gets later (a group's row) or only once it changes
  // (the avatar's flash and offset).
  enum class Writing { kNew, kRewrite };
  void WriteGroup(const RowRecord& record, Writing writing) const;
  void WriteItem(const RowRecord& record, Writing writing) const;

 private:
  XmlElement element_;
};

// Reads the element of `handle` into `record` (a group's fields or an
// item's); a group reads as expanded when it shows its items, which
// under a filter is in the filtered view. When `item` is given it
// receives the element; it stays valid only until the document changes.
bool ReadRowRecord(const ListState& state, std::int32_t handle, RowRecord& record, Item* item = nullptr);
// The same, for the list of `listWindow`: false for a window with no list.
bool ReadRowRecord(HWND listWindow, std::int32_t handle, RowRecord& record, Item* item = nullptr);

// The item of a handle; empty for a group, a missing element or a list
// that has no document.
Item ItemOfHandle(const ListState* state, std::int32_t handle);

// The values a caller gives for an item that both adding and rewriting it
// take as they are: name, number, name colour, online, signature, remark.
void TakeItemValues(RowRecord& record, const ItemInfo& info);
