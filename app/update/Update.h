// The update check: a notice page cut with text markers, a newer version
// offered, its page opened or its file downloaded next to the program.
#pragma once

#include <string>
#include <string_view>

#include "platform/net/Http.h"

// The notice page's address; settable for the demo and tests.
const std::string& UpdateNoticeUrl();
void SetUpdateNoticeUrl(std::string url);

// The running version, "1.0.0.1".
const std::string& CurrentVersion();
// The download address of the last check that found a newer version.
std::string DownloadAddress();

// Where downloads go: the program's own folder unless set otherwise.
const std::string& ProgramDirectory();
void SetProgramDirectory(std::string directory);

// The bytes between the first start marker (found on a character
// boundary) and the first end marker after it; empty when the end marker
// is missing or comes first. A missing start marker is not a case apart:
// the text is then taken from byte (marker length - 1) on.
std::string TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker);

// A version text as a number: its longest leading decimal number (full-
// width GBK digits, sign and point count as ASCII), 0 when it has none.
// "1.0.0.2" reads as 1.0.
double VersionNumber(std::string_view gbk);

// The menu command: processes pending messages, reads the notice page and
// offers a newer version.
void CheckForUpdate(const HttpOptions& options = {});

// Fetches the download address into the program's folder, on the thread
// it is called on; its message box goes through the window's thread.
void DownloadNewVersion(std::string address, const HttpOptions& options = {});
