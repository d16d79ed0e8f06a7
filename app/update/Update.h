// The update check: a notice page cut with text markers, a newer version
// offered, its page opened or its file downloaded. The network work runs
// on threads of its own; what the user sees runs on the window's thread.
#pragma once

#include <filesystem>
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

// Where downloads go: the user's download folder (XDG) when a file can be
// made there, else an updates folder of the program's own (in its cache
// folder), never the program's folder: a file named by a server must not
// take the place of the program or anything beside it. Both are found
// once, at start, before any thread (StartUpdateWork); tests set them.
void SetUserDownloadDirectory(std::string directory);
void SetUpdatesDirectory(std::string directory);
// The folder a download goes to now; empty when neither can be written.
std::string DownloadDirectory();
// Where the download of `address` would go now: its name (the last part
// of the address), in the download folder, made unique ("setup (1).exe")
// when a file of that name is there; empty when it has no usable name or
// there is no folder.
std::filesystem::path DownloadTarget(const std::string& address);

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

// The notice page read, or what went wrong in the user's words (UTF-8).
// Blocks; safe on any thread.
struct NoticePage {
  bool fetched = false;
  UpdateNotice notice;
  std::string failure;
};
NoticePage FetchNotice(const HttpOptions& options = {});

// On the window's thread: says that the page could not be read, or that
// the program is up to date, or offers the newer version and opens its
// page or starts its download. The question names the file and the folder
// a download would go to.
void OfferUpdate(const NoticePage& notice, const HttpOptions& options = {});

// The check in one go, on the calling thread: processes pending messages,
// reads the notice page and offers a newer version.
void CheckForUpdate(const HttpOptions& options = {});
// The menu command: the page is read on a thread of its own and the offer
// made on the window's thread. A check already running is not doubled.
void StartUpdateCheck(const HttpOptions& options = {});

// Fetches the download address into the download folder on a thread of
// its own, with a progress window; one download at a time.
void StartDownload(const std::string& address, const HttpOptions& options = {}, std::string sha256 = {});
// The download on the calling thread, to DownloadTarget. It has its own
// limits: up to 2 GiB, no limit on the whole time, but a stall of 30 s (the
// options' stall time-out when set) fails it. The body goes straight to a
// temporary file beside the target, which never replaces a file and is
// never made executable or run; a failed or cancelled download leaves
// neither, nor does one whose SHA-256 is not `sha256` (hexadecimal, any
// case) when that is given. The result is told without waiting for the
// user; a cancelled one says nothing.
void DownloadNewVersion(std::string address, const HttpOptions& options = {}, std::string sha256 = {});
// The progress window's cancel button: the download stops within a second.
void CancelDownload();
// At start, before any thread: finds the download folders.
void StartUpdateWork();
// At exit: cancels the download and waits a little for the threads.
void StopUpdateWork();
