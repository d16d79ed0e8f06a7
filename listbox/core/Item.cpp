#include "listbox/core/Item.h"

#include <tuple>
#include <type_traits>
#include <utility>

#include "listbox/core/Filter.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/core/Values.h"

namespace {

// The document keeps a bitmap as its handle's number: bitmaps are made in
// this process, and the handle table never gives numbers beyond 32 bits.
HBITMAP BitmapOf(std::int32_t number) { return reinterpret_cast<HBITMAP>(static_cast<std::intptr_t>(number)); }
std::int32_t NumberOf(HBITMAP bitmap) { return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(bitmap)); }

// A field of RowRecord and the attribute that keeps it. The field's type
// says how: a number, a flag (1 or 0), a text, a bitmap, or the list
// of service icon numbers. The tables below are tuples of these, so every
// read and write is resolved at compile time, as if written out by hand.
template <auto Field>
struct Binding {
  AttributeName attribute;
  bool setOnNew = true;  // false: a new element gets it later
};

// The attributes of a group, in the order a new group sets them; its row
// is set when its row is made.
constexpr std::tuple kGroupFields{
    Binding<&RowRecord::kind>{attr::kKind},
    Binding<&RowRecord::name>{attr::kGroupName},
    Binding<&RowRecord::handle>{attr::kHandle},
    Binding<&RowRecord::nameColour>{attr::kNameColour},
    Binding<&RowRecord::expanded>{attr::kExpanded},
    Binding<&RowRecord::rowIndex>{attr::kRowIndex, false},
};

// The attributes of an item, in the order adding and rewriting set them.
// 业务图标数组 is written and read only when the count is above 0; the
// flash and the offset are absent until first written.
constexpr std::tuple kItemFields{
    Binding<&RowRecord::handle>{attr::kHandle},
    Binding<&RowRecord::kind>{attr::kKind},
    Binding<&RowRecord::groupHandle>{attr::kGroupHandle},
    Binding<&RowRecord::name>{attr::kName},
    Binding<&RowRecord::number>{attr::kNumber},
    Binding<&RowRecord::signature>{attr::kSignature},
    Binding<&RowRecord::nameColour>{attr::kNameColour},
    Binding<&RowRecord::serviceIconCount>{attr::kServiceIconCount},
    Binding<&RowRecord::serviceIcons>{attr::kServiceIcons},
    Binding<&RowRecord::remark>{attr::kRemark},
    Binding<&RowRecord::avatarBitmap>{attr::kAvatarBitmap},
    Binding<&RowRecord::greyAvatarBitmap>{attr::kGreyAvatarBitmap},
    Binding<&RowRecord::avatarWidth>{attr::kAvatarWidth},
    Binding<&RowRecord::avatarHeight>{attr::kAvatarHeight},
    Binding<&RowRecord::avatarOffset>{attr::kAvatarOffset, false},
    Binding<&RowRecord::online>{attr::kOnline},
    Binding<&RowRecord::rowIndex>{attr::kRowIndex},
    Binding<&RowRecord::flashing>{attr::kFlashing, false},
};

// The kind is the control's own word, not a caller's text: it is kept as
// it is whatever the list's encoding.
template <auto Field>
constexpr bool kOwnText = false;
template <>
constexpr bool kOwnText<&RowRecord::kind> = true;

// The two fields every reading takes first, to know what it reads.
template <auto Field>
constexpr bool kReadFirst = false;
template <>
constexpr bool kReadFirst<&RowRecord::handle> = true;
template <>
constexpr bool kReadFirst<&RowRecord::kind> = true;

template <auto Field>
using FieldType = std::remove_cvref_t<decltype(std::declval<RowRecord&>().*Field)>;

template <auto Field>
void ReadField(XmlElement element, const Binding<Field>& binding, RowRecord& record) {
  using T = FieldType<Field>;
  const AttributeName name = binding.attribute;
  if constexpr (std::is_same_v<T, std::int32_t>)
    record.*Field = NumberAttribute(element, name);
  else if constexpr (std::is_same_v<T, bool>)
    record.*Field = FlagAttribute(element, name);
  else if constexpr (kOwnText<Field>)
    record.*Field = GetRawAttribute(element, name);
  else if constexpr (std::is_same_v<T, std::string>)
    record.*Field = GetTextAttribute(element, name);
  else if constexpr (std::is_same_v<T, HBITMAP>)
    record.*Field = BitmapOf(NumberAttribute(element, name));
  else if (record.serviceIconCount > 0)
    record.*Field = ParseIconNumbers(GetRawAttribute(element, name));
}

template <auto Field>
void WriteField(XmlElement element, const Binding<Field>& binding, const RowRecord& record) {
  using T = FieldType<Field>;
  const AttributeName name = binding.attribute;
  if constexpr (std::is_same_v<T, std::int32_t>)
    SetAttribute(element, name, record.*Field);
  else if constexpr (std::is_same_v<T, bool>)
    SetAttribute(element, name, record.*Field ? 1 : 0);
  else if constexpr (kOwnText<Field>)
    SetRawTextAttribute(element, name, record.*Field);
  else if constexpr (std::is_same_v<T, std::string>)
    SetTextAttribute(element, name, record.*Field);
  else if constexpr (std::is_same_v<T, HBITMAP>)
    SetAttribute(element, name, NumberOf(record.*Field));
  else if (record.serviceIconCount > 0)
    SetRawTextAttribute(element, name, JoinNumbers(record.*Field));
}

template <class Table>
void Write(XmlElement element, const Table& table, const RowRecord& record, Item::Writing writing) {
  std::apply(
      [&](const auto&... binding) {
        ((binding.setOnNew || writing == Item::Writing::kRewrite ? WriteField(element, binding, record) : void()),
         ...);
      },
      table);
}

// Every field but the two read first.
template <class Table>
void ReadRest(XmlElement element, const Table& table, RowRecord& record) {
  std::apply(
      [&](const auto&... binding) {
        auto readOne = [&]<auto Field>(const Binding<Field>& b) {
          if constexpr (!kReadFirst<Field>) ReadField(element, b, record);
        };
        (readOne(binding), ...);
      },
      table);
}

}  // namespace

Item Item::Of(const ListState& state, std::int32_t handle) {
  return state.itemDocument ? Item(state.itemDocument->Element(handle)) : Item();
}

std::int32_t Item::handle() const { return NumberAttribute(element_, attr::kHandle); }
bool Item::isGroup() const { return element_ && GetRawAttribute(element_, attr::kKind) == std::string_view(kGroupKind); }

bool Item::expanded() const { return FlagAttribute(element_, attr::kExpanded); }
bool Item::collapsed() const { return ZeroAttribute(element_, attr::kExpanded); }
void Item::setExpanded(bool expanded) const { SetAttribute(element_, attr::kExpanded, expanded ? 1 : 0); }
bool Item::online() const { return FlagAttribute(element_, attr::kOnline); }
void Item::setOnline(bool online) const { SetAttribute(element_, attr::kOnline, online ? 1 : 0); }
bool Item::flashing() const { return FlagAttribute(element_, attr::kFlashing); }
bool Item::flashCleared() const { return ZeroAttribute(element_, attr::kFlashing); }
void Item::setFlashing(bool flashing) const { SetAttribute(element_, attr::kFlashing, flashing ? 1 : 0); }

std::int32_t Item::avatarOffset() const { return NumberAttribute(element_, attr::kAvatarOffset); }
void Item::setAvatarOffset(std::int32_t offset) const { SetAttribute(element_, attr::kAvatarOffset, offset); }
HBITMAP Item::avatar() const { return BitmapOf(NumberAttribute(element_, attr::kAvatarBitmap)); }
HBITMAP Item::greyAvatar() const { return BitmapOf(NumberAttribute(element_, attr::kGreyAvatarBitmap)); }
void Item::setGreyAvatar(HBITMAP bitmap) const { SetAttribute(element_, attr::kGreyAvatarBitmap, NumberOf(bitmap)); }

std::int32_t Item::serviceIconCount() const { return NumberAttribute(element_, attr::kServiceIconCount); }
std::vector<std::int32_t> Item::serviceIcons() const {
  return ParseIconNumbers(GetRawAttribute(element_, attr::kServiceIcons));
}
std::string Item::groupName() const { return GetTextAttribute(element_, attr::kGroupName); }
std::string Item::text(AttributeName name) const { return GetTextAttribute(element_, name); }

bool Item::Read(RowRecord& record) const {
  record.handle = handle();
  if (record.handle == 0) return false;
  record.kind = GetRawAttribute(element_, attr::kKind);
  if (record.IsGroup())
    ReadRest(element_, kGroupFields, record);
  else
    ReadRest(element_, kItemFields, record);
  return true;
}

bool Item::ReadItemFields(RowRecord& record) const {
  record.handle = handle();
  if (record.handle == 0) return false;
  record.kind = GetRawAttribute(element_, attr::kKind);
  ReadRest(element_, kItemFields, record);
  return true;
}

void Item::WriteGroup(const RowRecord& record, Writing writing) const {
  Write(element_, kGroupFields, record, writing);
}
void Item::WriteItem(const RowRecord& record, Writing writing) const { Write(element_, kItemFields, record, writing); }

bool ReadRowRecord(const ListState& state, std::int32_t handle, RowRecord& record, Item* item) {
  const Item found = Item::Of(state, handle);
  if (!found || !found.Read(record)) return false;
  if (record.IsGroup()) record.expanded = GroupShownOpen(state, found);
  if (item) *item = found;
  return true;
}

bool ReadRowRecord(HWND listWindow, std::int32_t handle, RowRecord& record, Item* item) {
  const ListState* state = FindListState(listWindow);
  return state && ReadRowRecord(*state, handle, record, item);
}

Item ItemOfHandle(const ListState* state, std::int32_t handle) {
  if (handle < 1 || !state) return {};
  const Item item = Item::Of(*state, handle);
  if (!item || item.handle() == 0 || item.isGroup()) return {};
  return item;
}

void TakeItemValues(RowRecord& record, const ItemInfo& info) {
  record.name = info.name;
  record.number = info.number;
  record.nameColour = static_cast<std::int32_t>(info.nameColour);
  record.online = info.online != 0;
  record.signature = info.signature;
  record.remark = info.remark;
}
