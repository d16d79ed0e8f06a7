// Bytes as GBK and as UTF-8, drawn in every script, and as a notice page
// cut with its markers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/readers/UpdateNotice.h"
#include "platform/gdi/Gdi.h"
#include "platform/text/Gbk.h"
#include "platform/text/Utf8.h"
#include "platform/win/WinUser.h"

namespace {

// One small canvas in the Song font for the whole run.
HDC Canvas() {
  static HDC dc = [] {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    SelectObject(memory, CreateCompatibleBitmap(screen, 64, 16));
    ReleaseDC(nullptr, screen);
    SelectObject(memory, CreateFontA(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "\xCB\xCE\xCC\xE5"));
    return memory;
  }();
  return dc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Conversions never fail, and valid GBK survives a round trip.
  const std::string utf8 = GbkToUtf8(bytes);
  const std::string gbk = Utf8ToGbk(utf8);
  if (GbkToUtf8(gbk) != utf8 && utf8.find("\xEF\xBF\xBD") == std::string::npos) __builtin_trap();
  GbkToUtf32(bytes);
  Utf8ToGbk(bytes);
  // UTF-8: repaired text is valid and decodes as the broken text does;
  // valid text is left as it is.
  const std::string repaired = RepairUtf8(bytes);
  if (!IsValidUtf8(repaired) || Utf8ToUtf32(repaired) != Utf8ToUtf32(bytes)) __builtin_trap();
  if (IsValidUtf8(bytes) && repaired != bytes) __builtin_trap();
  // Shaped, ordered and cut, any text stays inside its rectangle.
  RECT rc{2, 0, 2 + static_cast<LONG>(size % 60), 16};
  DrawTextUtf8(Canvas(), bytes.data(), static_cast<int>(size), &rc, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
  if (rc.right > 2 + static_cast<LONG>(size % 60)) __builtin_trap();
  rc.right = 2 + static_cast<LONG>(size % 60);
  DrawTextUtf8(Canvas(), bytes.data(), static_cast<int>(size), &rc, DT_WORDBREAK | DT_END_ELLIPSIS);
  DrawTextA(Canvas(), bytes.data(), static_cast<int>(size), &rc, DT_SINGLELINE | DT_END_ELLIPSIS);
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
