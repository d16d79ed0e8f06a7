#include "listbox/core/Item.h"

#include <variant>

#include "listbox/core/ListRegistry.h"
#include "listbox/core/Values.h"

namespace {

// The document keeps a bitmap as its handle's number: bitmaps are made in
// this process, and the handle table never gives numbers beyond 32 bits.
HBITMAP BitmapOf(std::int32_t number) { return reinterpret_cast<HBITMAP>(static_cast<std::intptr_t>(number)); }
std::int32_t NumberOf(HBITMAP bitmap) { return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(bitmap)); }

// A field of RowRecord, by its type: a number, a flag (1 or 0), a GBK
// text, a bitmap, or the list of service icon numbers.
using Field = std::variant<std::int32_t RowRecord::*, bool RowRecord::*, std::string RowRecord::*,
                           HBITMAP RowRecord::*, std::vector<std::int32_t> RowRecord::*>;

struct Binding {
  AttributeName attribute;
  Field field;
  bool setOnNew = true;  // false: a new element gets it later
};

// The attributes of a group, in the order a new group sets them; its row
// is set when its row is made.
const Binding kGroupFields[] = {
    {attr::kKind, &RowRecord::kind},
    {attr::kGroupName, &RowRecord::name},
    {attr::kHandle, &RowRecord::handle},
    {attr::kNameColour, &RowRecord::nameColour},
    {attr::kExpanded, &RowRecord::expanded},
    {attr::kRowIndex, &RowRecord::rowIndex, false},
};

// The attributes of an item, in the order adding and rewriting set them.
// 业务图标数组 is written and read only when the count is above 0; the
// flash and the offset are absent until first written.
const Binding kItemFields[] = {
    {attr::kHandle, &RowRecord::handle},
    {attr::kKind, &RowRecord::kind},
    {attr::kGroupHandle, &RowRecord::groupHandle},
    {attr::kName, &RowRecord::name},
    {attr::kNumber, &RowRecord::number},
    {attr::kSignature, &RowRecord::signature},
    {attr::kNameColour, &RowRecord::nameColour},
    {attr::kServiceIconCount, &RowRecord::serviceIconCount},
    {attr::kServiceIcons, &RowRecord::serviceIcons},
    {attr::kRemark, &RowRecord::remark},
    {attr::kAvatarBitmap, &RowRecord::avatarBitmap},
    {attr::kGreyAvatarBitmap, &RowRecord::greyAvatarBitmap},
    {attr::kAvatarWidth, &RowRecord::avatarWidth},
    {attr::kAvatarHeight, &RowRecord::avatarHeight},
    {attr::kAvatarOffset, &RowRecord::avatarOffset, false},
    {attr::kOnline, &RowRecord::online},
    {attr::kRowIndex, &RowRecord::rowIndex},
    {attr::kFlashing, &RowRecord::flashing, false},
};

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

void ReadField(XmlElement element, const Binding& binding, RowRecord& record) {
  const AttributeName name = binding.attribute;
  std::visit(Overloaded{
                 [&](std::int32_t RowRecord::*f) { record.*f = NumberAttribute(element, name); },
                 [&](bool RowRecord::*f) { record.*f = FlagAttribute(element, name); },
                 [&](std::string RowRecord::*f) { record.*f = GetTextAttribute(element, name); },
                 [&](HBITMAP RowRecord::*f) { record.*f = BitmapOf(NumberAttribute(element, name)); },
                 [&](std::vector<std::int32_t> RowRecord::*f) {
                   if (record.serviceIconCount > 0) record.*f = ParseIconNumbers(GetRawAttribute(element, name));
                 },
             },
             binding.field);
}

void WriteField(XmlElement element, const Binding& binding, const RowRecord& record) {
  const AttributeName name = binding.attribute;
  std::visit(Overloaded{
                 [&](std::int32_t RowRecord::*f) { SetAttribute(element, name, record.*f); },
                 [&](bool RowRecord::*f) { SetAttribute(element, name, record.*f ? 1 : 0); },
                 [&](std::string RowRecord::*f) { SetTextAttribute(element, name, record.*f); },
                 [&](HBITMAP RowRecord::*f) { SetAttribute(element, name, NumberOf(record.*f)); },
                 [&](std::vector<std::int32_t> RowRecord::*f) {
                   if (record.serviceIconCount > 0) SetTextAttribute(element, name, JoinNumbers(record.*f));
                 },
             },
             binding.field);
}

template <std::size_t N>
void Write(XmlElement element, const Binding (&table)[N], const RowRecord& record, Item::Writing writing) {
  for (const Binding& binding : table)
    if (binding.setOnNew || writing == Item::Writing::kRewrite) WriteField(element, binding, record);
}

template <std::size_t N>
void Read(XmlElement element, const Binding (&table)[N], RowRecord& record) {
  for (const Binding& binding : table) ReadField(element, binding, record);
}

}  // namespace

Item Item::Of(const ListState& state, std::int32_t handle) {
  return state.itemDocument ? Item(state.itemDocument->Element(handle)) : Item();
}

std::int32_t Item::handle() const { return NumberAttribute(element_, attr::kHandle); }
bool Item::isGroup() const { return element_ && GetRawAttribute(element_, attr::kKind) == std::string_view(kGroupKind); }
std::int32_t Item::row() const { return NumberAttribute(element_, attr::kRowIndex); }
void Item::setRow(std::int32_t row) const { SetAttribute(element_, attr::kRowIndex, row); }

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
  record.kind = GetTextAttribute(element_, attr::kKind);
  if (record.IsGroup())
    ::Read(element_, kGroupFields, record);
  else
    ::Read(element_, kItemFields, record);
  return true;
}

bool Item::ReadItemFields(RowRecord& record) const {
  record.handle = handle();
  if (record.handle == 0) return false;
  ::Read(element_, kItemFields, record);
  return true;
}

void Item::WriteGroup(const RowRecord& record, Writing writing) const {
  Write(element_, kGroupFields, record, writing);
}
void Item::WriteItem(const RowRecord& record, Writing writing) const { Write(element_, kItemFields, record, writing); }

bool ReadRowRecord(const ListState& state, std::int32_t handle, RowRecord& record, Item* item) {
  const Item found = Item::Of(state, handle);
  if (!found || !found.Read(record)) return false;
  if (item) *item = found;
  return true;
}

bool ReadRowRecord(HWND listWindow, std::int32_t handle, RowRecord& record, Item* item) {
  const ListState* state = FindListState(listWindow);
  return state && ReadRowRecord(*state, handle, record, item);
}

void TakeItemValues(RowRecord& record, const ItemInfo& info) {
  record.name = info.name;
  record.number = info.number;
  record.nameColour = static_cast<std::int32_t>(info.nameColour);
  record.online = info.online != 0;
  record.signature = info.signature;
  record.remark = info.remark;
}
