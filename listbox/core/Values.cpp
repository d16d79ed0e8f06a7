#include "listbox/core/Values.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The text as a real number, whatever the program's locale (GTK sets
// one from the environment, and some write decimals with a comma).
bool ParseReal(std::string_view text, double& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  if (begin < end && *begin == '+') ++begin;
  const auto result = std::from_chars(begin, end, value);
  return result.ec == std::errc() && std::isfinite(value);
}

}  // namespace

std::int32_t ReadNumber(std::string_view text) {
  double value = 0;
  if (!ParseReal(text, value)) return 0;
  const double truncated = std::trunc(value);
  // Beyond 32 bits the number saturates rather than wrapping.
  if (truncated >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (truncated <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(truncated);
}

double ReadReal(std::string_view text) {
  double value = 0;
  return ParseReal(text, value) ? value : 0;
}

bool ReadFlag(std::string_view text) { return std::fabs(ReadReal(text) - 1.0) <= 1e-7; }

bool FlagAttribute(XmlElement element, AttributeName name) {
  if (auto number = StoredInteger(element, name)) return *number == 1;
  return ReadFlag(GetRawAttribute(element, name));
}

bool ZeroAttribute(XmlElement element, AttributeName name) {
  if (auto number = StoredInteger(element, name)) return *number == 0;
  return std::fabs(ReadReal(GetRawAttribute(element, name))) <= 1e-7;
}

std::string JoinNumbers(const std::vector<std::int32_t>& numbers) {
  std::string text;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i) text += ',';
    text += std::to_string(numbers[i]);
  }
  return text;
}

std::vector<std::int32_t> ParseIconNumbers(std::string_view text) {
  if (text.find(',') == std::string_view::npos) return {ReadNumber(text)};
  // Every piece before a comma counts, the last one only when not empty.
  std::vector<std::int32_t> numbers;
  std::size_t start = 0;
  for (std::size_t comma = text.find(','); comma != std::string_view::npos; comma = text.find(',', start)) {
    numbers.push_back(ReadNumber(text.substr(start, comma - start)));
    start = comma + 1;
  }
  if (start < text.size()) numbers.push_back(ReadNumber(text.substr(start)));
  return numbers;
}
