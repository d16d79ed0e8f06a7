#include "app/readers/UpdateNotice.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/text/Gbk.h"

namespace {

std::string RemoveAll(std::string text, std::string_view what) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
  return text;
}

}  // namespace

const std::string& CurrentVersion() {
  static const std::string version = "1.0.0.1";
  return version;
}

std::string TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker) {
  // Byte positions from 1, as the markers' searches give them; -1 for none.
  const auto length = static_cast<std::int64_t>(text.size());
  const std::size_t found = GbkFind(text, startMarker);
  const std::int64_t p = found == std::string_view::npos ? -1 : static_cast<std::int64_t>(found) + 1;
  const std::int64_t from = p + static_cast<std::int64_t>(startMarker.size());
  // A "position" that is not a character boundary (the missing-marker
  // case) starts the search there all the same.
  const std::string_view rest = from >= 1 && from <= length ? text.substr(static_cast<std::size_t>(from - 1)) : "";
  const std::size_t end = GbkFind(rest, endMarker);
  const std::int64_t q = end == std::string_view::npos ? -1 : static_cast<std::int64_t>(end) + 1;
  return q > 1 ? std::string(rest.substr(0, static_cast<std::size_t>(q - 1))) : std::string();
}

double VersionNumber(std::string_view gbk) {
  // Full-width forms first: digits A3B0-A3B9, "+" A3AB, "-" A3AD, "." A3AE,
  // "e" A3E5, "E" A3C5.
  std::string ascii;
  for (std::size_t i = 0; i < gbk.size();) {
    const auto lead = static_cast<unsigned char>(gbk[i]);
    if (lead == 0xA3 && i + 1 < gbk.size()) {
      const auto trail = static_cast<unsigned char>(gbk[i + 1]);
      if ((trail >= 0xB0 && trail <= 0xB9) || trail == 0xAB || trail == 0xAD || trail == 0xAE || trail == 0xE5 ||
          trail == 0xC5) {
        ascii += static_cast<char>(trail - 0x80);
        i += 2;
        continue;
      }
    }
    const std::size_t n = std::max<std::size_t>(1, GbkCharLength(gbk, i));
    ascii.append(gbk.substr(i, n));
    i += n;
  }
  std::size_t i = ascii.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  if (ascii[i] == '+') ++i;
  double value = 0;
  // from_chars takes the longest leading number, an exponent included.
  const auto result = std::from_chars(ascii.data() + i, ascii.data() + ascii.size(), value);
  return result.ec == std::errc() && std::isfinite(value) ? value : 0;
}

UpdateNotice ReadUpdateNotice(std::string_view page) {
  page = page.substr(0, page.find('\0'));
  const std::string pageText = TextBetween(page, "////开始"_gbk, "////结束"_gbk);
  UpdateNotice notice;
  notice.latest = TextBetween(pageText, "最新版="_gbk, "</p>");
  notice.address = TextBetween(pageText, "下载地址="_gbk, "</p>");
  notice.method = TextBetween(pageText, "下载方式="_gbk, "</p>");
  notice.notes = RemoveAll(RemoveAll(TextBetween(pageText, "更新说明="_gbk, "更新说明结束</p>"_gbk), "<p>"), "</p>");
  // The notice's own fields are read the old way, a missing marker and all;
  // a checksum is taken only when it is there.
  if (GbkFind(pageText, "SHA256=") != std::string_view::npos) {
    notice.sha256 = TextBetween(pageText, "SHA256=", "</p>");
    std::erase_if(notice.sha256, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
  }
  return notice;
}
