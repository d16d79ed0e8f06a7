// Attribute texts read as numbers, flags and icon lists.
#include <cstddef>
#include <cstdint>
#include <string>

#include "listbox/core/Values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ReadNumber(text);
  ReadFlag(text);
  ReadReal(text);
  const auto numbers = ParseIconNumbers(text);
  if (numbers.empty()) __builtin_trap();
  // What JoinNumbers writes reads back the same.
  if (ParseIconNumbers(JoinNumbers(numbers)) != numbers) __builtin_trap();
  return 0;
}
