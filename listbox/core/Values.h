// How the document's attribute texts read as values. A number is the
// text read as a real number and truncated toward zero (0 when absent or
// not a number); a flag is true when that real number is within 1e-7 of 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listbox/core/ItemDocument.h"

std::int32_t ReadNumber(std::string_view text);
double ReadReal(std::string_view text);
bool ReadFlag(std::string_view text);

// An integer's decimal text reads back as that integer, so a value set as
// one needs no text. Inline: laying out rows reads one an item.
inline std::int32_t NumberAttribute(XmlElement element, AttributeName name) {
  if (auto number = StoredInteger(element, name)) return *number;
  return ReadNumber(GetRawAttribute(element, name));
}
bool FlagAttribute(XmlElement element, AttributeName name);
// The attribute within 1e-7 of 0: a flag that is plainly off.
bool ZeroAttribute(XmlElement element, AttributeName name);

// "3,7,12" for {3, 7, 12}; empty for none.
std::string JoinNumbers(const std::vector<std::int32_t>& numbers);
// "1,,2" gives {1, 0, 2}: the reading side of JoinNumbers.
std::vector<std::int32_t> ParseIconNumbers(std::string_view text);
