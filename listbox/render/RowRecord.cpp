/*
 * Turns a row's XML element attributes into a RowRecord and back. Numbers and flags are parsed
 * from text as reals, whatever the locale, unless the element keeps the integer itself.
 * ReadRowRecord goes from window to list state to element, then fills group fields itself or item
 * fields through ReadItemAttributes. TakeItemValues and WriteItemValues carry caller values into a
 * record and a record onto an element.
 */
#include "listbox/render/RowRecord.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "listbox/core/ListRegistry.h"
#include "listbox/core/Rows.h"

namespace {

// The text as a real number, whatever the program's locale (GTK sets
// one from the environment, and some write decimals with a comma).
bool ParseReal(std::string_view text, double& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  // from_chars takes a leading '-' but neither whitespace nor '+', so both are skipped by hand: "
  // +2.5" reads 2.5.
  if (begin < end && *begin == '+') ++begin;
  // Parsing stops at the first character that cannot continue a number, so "12px" reads 12; text
  // with no leading number fails.
  const auto result = std::from_chars(begin, end, value);
  // Infinities and NaN parse but are rejected here, as is a value outside double's range.
  return result.ec == std::errc() && std::isfinite(value);
}

}  // namespace

std::int32_t ReadNumber(std::string_view text) {
  double value = 0;
  if (!ParseReal(text, value)) return 0;
  // Truncation is toward zero: "-2.7" gives -2.
  const double truncated = std::trunc(value);
  // Beyond 32 bits the number saturates rather than wrapping.
  if (truncated >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  // "3e9" returns 2147483647 above and "-3e9" returns -2147483648 here.
  if (truncated <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(truncated);
}

double ReadReal(std::string_view text) {
  double value = 0;
  return ParseReal(text, value) ? value : 0;
}

// "1", "1.0" and "0.99999999" are true; "2", "0", empty text and non-numbers are false.
bool ReadFlag(std::string_view text) { return std::fabs(ReadReal(text) - 1.0) <= 1e-7; }

// An integer's decimal text reads back as that integer, so a value set as
// one needs no text.
std::int32_t NumberAttribute(XmlElement element, AttributeName name) {
  if (auto number = StoredInteger(element, name)) return *number;
  return ReadNumber(GetRawAttribute(element, name));
}

bool FlagAttribute(XmlElement element, AttributeName name) {
  // A stored integer must be exactly 1; only text gets ReadFlag's 1e-7 tolerance.
  if (auto number = StoredInteger(element, name)) return *number == 1;
  return ReadFlag(GetRawAttribute(element, name));
}

bool ReadRowRecord(HWND listWindow, std::int32_t handle, RowRecord& record, XmlElement* element) {
  // 1-2: the list, then the element of the handle.
  ListState* state = FindListState(listWindow);
  if (!state || !state->itemDocument) return false;
  XmlElement found = state->itemDocument->Element(handle);
  if (!found) return false;
  // 3
  record.handle = NumberAttribute(found, attr::kHandle);
  // A handle reading 0 means no row; record.handle has already been set to 0 by then.
  if (record.handle == 0) return false;
  // 4
  record.kind = GetTextAttribute(found, attr::kKind);
  record.rowIndex = NumberAttribute(found, attr::kRowIndex);
  // 5-6
  if (record.IsGroup()) {
    record.name = GetTextAttribute(found, attr::kGroupName);
    record.expanded = FlagAttribute(found, attr::kExpanded);
    // Only these group fields are written; item fields keep whatever the record held on entry.
    record.nameColour = NumberAttribute(found, attr::kNameColour);
  } else {
    // The handle already read nonzero, so this call passes its own check.
    ReadItemAttributes(found, record);
  }
  // 7
  if (element) *element = found;
  return true;
}

bool ReadItemAttributes(XmlElement element, RowRecord& record) {
  // 1-2
  record.handle = NumberAttribute(element, attr::kHandle);
  if (record.handle == 0) return false;
  record.kind = GetTextAttribute(element, attr::kKind);
  record.rowIndex = NumberAttribute(element, attr::kRowIndex);
  // 3
  record.name = GetTextAttribute(element, attr::kName);
  record.number = GetTextAttribute(element, attr::kNumber);
  record.signature = GetTextAttribute(element, attr::kSignature);
  record.nameColour = NumberAttribute(element, attr::kNameColour);
  record.serviceIconCount = NumberAttribute(element, attr::kServiceIconCount);
  // With a count of 0 or less the icon text is not read and serviceIcons keeps its earlier value,
  // {0} in a new record.
  if (record.serviceIconCount > 0)
    record.serviceIcons = ParseIconNumbers(GetRawAttribute(element, attr::kServiceIcons));
  record.groupHandle = NumberAttribute(element, attr::kGroupHandle);
  record.avatarBitmap = NumberAttribute(element, attr::kAvatarBitmap);
  record.greyAvatarBitmap = NumberAttribute(element, attr::kGreyAvatarBitmap);
  record.online = FlagAttribute(element, attr::kOnline);
  record.remark = GetTextAttribute(element, attr::kRemark);
  record.flashing = FlagAttribute(element, attr::kFlashing);
  record.avatarOffset = NumberAttribute(element, attr::kAvatarOffset);
  record.avatarWidth = NumberAttribute(element, attr::kAvatarWidth);
  record.avatarHeight = NumberAttribute(element, attr::kAvatarHeight);
  return true;
}

void TakeItemValues(RowRecord& record, const ItemInfo& info) {
  record.name = info.name;
  record.number = info.number;
  record.nameColour = static_cast<std::int32_t>(info.nameColour);
  record.online = info.online != 0;
  record.signature = info.signature;
  record.remark = info.remark;
}

// Online, flashing, avatar offset, row index and expanded are left to the callers.
void WriteItemValues(XmlElement element, const RowRecord& record) {
  SetAttribute(element, attr::kHandle, record.handle);
  SetTextAttribute(element, attr::kKind, record.kind);
  SetAttribute(element, attr::kGroupHandle, record.groupHandle);
  SetTextAttribute(element, attr::kName, record.name);
  SetTextAttribute(element, attr::kNumber, record.number);
  SetTextAttribute(element, attr::kSignature, record.signature);
  SetAttribute(element, attr::kNameColour, record.nameColour);
  SetAttribute(element, attr::kServiceIconCount, record.serviceIconCount);
  // With no icons the icon text is not written, so any text the element had stays.
  if (record.serviceIconCount > 0) SetTextAttribute(element, attr::kServiceIcons, JoinNumbers(record.serviceIcons));
  SetTextAttribute(element, attr::kRemark, record.remark);
  SetAttribute(element, attr::kAvatarBitmap, record.avatarBitmap);
  SetAttribute(element, attr::kGreyAvatarBitmap, record.greyAvatarBitmap);
  SetAttribute(element, attr::kAvatarWidth, record.avatarWidth);
  SetAttribute(element, attr::kAvatarHeight, record.avatarHeight);
}

// Text without a comma always gives one number, so empty text gives {0}.
std::vector<std::int32_t> ParseIconNumbers(std::string_view text) {
  // 1
  if (text.find(',') == std::string_view::npos) return {ReadNumber(text)};
  // 2: every piece before a comma counts, the last one only when not empty.
  std::vector<std::int32_t> numbers;
  // Each piece goes through ReadNumber: "1,,2" pushes 1, then 0 for the empty piece, then 2 after
  // the loop.
  std::size_t start = 0;
  for (std::size_t comma = text.find(','); comma != std::string_view::npos; comma = text.find(',', start)) {
    numbers.push_back(ReadNumber(text.substr(start, comma - start)));
    start = comma + 1;
  }
  // A trailing comma adds nothing: "1,2," gives {1, 2}, while ",5" gives {0, 5}.
  if (start < text.size()) numbers.push_back(ReadNumber(text.substr(start)));
  return numbers;
}
