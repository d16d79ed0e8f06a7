// The update check: the notice page fetched and read, a newer version
// offered, its page opened or its file downloaded.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "app/desktop/Desktop.h"
#include "app/jobs/Jobs.h"
#include "app/readers/UpdateNotice.h"
#include "platform/net/Http.h"

// The notice page read, or what went wrong in the user's words (UTF-8).
struct NoticePage {
  bool fetched = false;
  UpdateNotice notice;
  std::string failure;
};

// The update check and the download, their network work done by jobs;
// what the user sees runs on the window's thread.
class Updater {
 public:
  // Finds the download folders.
  Updater(DesktopServices& desktop, Jobs& jobs);
  // Cancels a download that runs; its job ends with the others.
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // The notice page's address; settable for the demo and tests.
  std::string NoticeUrl() const;
  void SetNoticeUrl(std::string url);
  // The download address of the last check that found a newer version.
  std::string DownloadAddress() const;

  // Where downloads go: the user's download folder (XDG) when a file can
  // be made there, else an updates folder of the program's own (in its
  // cache folder), never the program's folder: a file named by a server
  // must not take the place of the program or anything beside it. Tests
  // set them.
  void SetUserDownloadDirectory(std::string directory);
  void SetUpdatesDirectory(std::string directory);
  // The folder a download goes to now; empty when neither can be written.
  std::string DownloadDirectory() const;
  // Where the download of `address` would go now: its name (the last part
  // of the address), in the download folder, made unique ("setup (1).exe")
  // when a file of that name is there; empty when it has no usable name or
  // there is no folder.
  std::filesystem::path DownloadTarget(const std::string& address) const;

  // Blocks; safe on any thread.
  NoticePage FetchNotice(const HttpOptions& options = {}) const;
  // On the window's thread: says that the page could not be read, or that
  // the program is up to date, or offers the newer version and opens its
  // page or starts its download. The question names the file and the
  // folder a download would go to.
  void OfferUpdate(const NoticePage& notice, const HttpOptions& options = {});
  // The check in one go, on the calling thread: processes pending
  // messages, reads the notice page and offers a newer version.
  void CheckForUpdate(const HttpOptions& options = {});
  // The menu command: the page is read by a job and the offer made on the
  // window's thread. A check already running is not doubled.
  void StartUpdateCheck(const HttpOptions& options = {});

  // Fetches the download address into the download folder by a job, with
  // a progress window; one download at a time.
  void StartDownload(const std::string& address, const HttpOptions& options = {}, std::string sha256 = {});
  // The download on the calling thread, to DownloadTarget. It has its own
  // limits: up to 2 GiB, no limit on the whole time, but a stall of 30 s
  // (the options' stall time-out when set) fails it. The body goes straight
  // to a temporary file beside the target, which never replaces a file and
  // is never made executable or run; a failed or cancelled download leaves
  // neither, nor does one whose SHA-256 is not `sha256` (hexadecimal, any
  // case) when that is given. The result is told without waiting for the
  // user; a cancelled one says nothing.
  void DownloadNewVersion(std::string address, const HttpOptions& options = {}, std::string sha256 = {});
  // The progress window's cancel button: the download stops within a second.
  void CancelDownload();

 private:
  void Say(const std::string& title, const std::string& text, UINT flags);
  // From a job: a message that does not hold up the window, and the
  // download's progress.
  void Tell(const std::string& title, const std::string& text, UINT flags);
  void Progress(const std::string& name, std::uint64_t received, std::uint64_t total, bool finished);

  DesktopServices& desktop_;
  Jobs& jobs_;
  CancelToken token_;
  // Jobs read the address and the folders; the window's thread sets them.
  mutable std::mutex mutex_;
  std::string noticeUrl_ = "http://blog.vardo.example/vardo/blog/item/6cc96ddfe665f03d11df9b82.html";
  std::string downloadAddress_;
  std::string userDownloadDirectory_;
  std::string updatesDirectory_;
  bool checking_ = false;  // on the window's thread
  std::atomic<bool> downloading_{false};
  std::atomic<bool> downloadCancelled_{false};
};
