// The update notice page, read: a page cut with text markers into the
// latest version, its address, how to get it and its notes.
#pragma once

#include <string>
#include <string_view>

// The running version, "1.0.0.1".
const std::string& CurrentVersion();
// The bytes between the first start marker (found on a character
// boundary) and the first end marker after it; empty when the end marker
// is missing or comes first. A missing start marker is not a case apart:
// the text is then taken from byte (marker length - 1) on.
std::string TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker);

// A version text as a number: its longest leading decimal number (full-
// width GBK digits, sign and point count as ASCII), 0 when it has none.
// "1.0.0.2" reads as 1.0.
double VersionNumber(std::string_view gbk);

// What a notice page says, its texts GBK as on the page; `latest` is
// empty when it names no version.
struct UpdateNotice {
  std::string latest;
  std::string address;  // of the download or of the web page
  std::string method;   // "下载文件" or "打开网页"
  std::string notes;
  std::string sha256;  // of the file, when the notice gives one ("SHA256=")
};
// Reads the page up to its first zero byte. Pure: safe on any thread.
UpdateNotice ReadUpdateNotice(std::string_view page);
