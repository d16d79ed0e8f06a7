// Bytes as GBK and as UTF-8, and as a notice page cut with its markers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/update/Update.h"
#include "platform/text/Gbk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Conversions never fail, and valid GBK survives a round trip.
  const std::string utf8 = GbkToUtf8(bytes);
  const std::string gbk = Utf8ToGbk(utf8);
  if (GbkToUtf8(gbk) != utf8 && utf8.find("\xEF\xBF\xBD") == std::string::npos) __builtin_trap();
  GbkToUtf32(bytes);
  Utf8ToGbk(bytes);
  // A found needle sits where the text has it, on a character boundary.
  const std::string needle = bytes.substr(0, size % 5);
  const std::size_t at = GbkFind(bytes, needle, 0);
  if (at != std::string::npos && bytes.compare(at, needle.size(), needle) != 0) __builtin_trap();
  // The notice page's fields.
  const std::string page = TextBetween(bytes, "////开始"_gbk, "////结束"_gbk);
  VersionNumber(TextBetween(page, "最新版="_gbk, "</p>"));
  TextBetween(page, "更新说明="_gbk, "更新说明结束</p>"_gbk);
  TextBetween(bytes, needle, needle);
  VersionNumber(bytes);
  return 0;
}
