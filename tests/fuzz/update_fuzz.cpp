// The update notice page as a server may send it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/readers/UpdateNotice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  const UpdateNotice notice = ReadUpdateNotice(page);
  // Every field is a piece of the page before its first zero byte.
  const std::string_view read = page.substr(0, page.find('\0'));
  for (const std::string* field : {&notice.latest, &notice.address, &notice.method})
    if (field->size() > read.size()) __builtin_trap();
  if (!std::isfinite(VersionNumber(notice.latest))) __builtin_trap();
  return 0;
}
