/*
 * Drives the update check and the download for one window: FetchNotice reads the notice page,
 * OfferUpdate compares its version with CurrentVersion and asks the user, and a yes either opens
 * the page or hands the address to StartDownload. Network work runs as jobs of jobs_ under token_,
 * and anything the user sees from a job is posted back through Tell and Progress. The notice and
 * download addresses and the two folders are guarded by mutex_, so jobs and the window's thread
 * may read and set them at once.
 */
#include "app/update/Updater.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "app/net/FetchFailure.h"
#include "platform/files/AtomicFile.h"
#include "platform/net/Http.h"
#include "platform/text/Gbk.h"
#include "platform/text/Utf8.h"
#include "platform/win/WinUser.h"

namespace {

// The last piece of the address after its last "/", or the one before a
// final "/"; the whole address when it has no "/".
std::string FileName(const std::string& address) {
  std::string_view rest(address);
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  const std::size_t slash = rest.rfind('/');
  return std::string(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
}

// A name that cannot escape the folder or confuse a file system.
bool SafeName(const std::string& name) {
  // Slashes, backslashes and the dot names would reach outside the folder or name the folder
  // itself, so they are refused along with control bytes.
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (IsControlCharacter(c) || c == '\\' || c == '/') return false;
  return true;
}

// A folder a file can be created in, tried by creating one.
bool Writable(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ignored;
  // The folder is made if missing, so a fresh cache folder can pass; the probe alone decides.
  std::filesystem::create_directories(folder, ignored);
  const std::filesystem::path probe =
      std::filesystem::path(folder) / (".znv-probe-" + std::to_string(getpid()));
  // O_EXCL refuses an existing file, so the probe never opens and then deletes a file it did not
  // make.
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

}  // namespace

Updater::Updater(DesktopServices& desktop, Jobs& jobs) : desktop_(desktop), jobs_(jobs) {
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // No known download folder leaves an empty text, which Writable rejects.
  userDownloadDirectory_ = downloads ? downloads : "";
  updatesDirectory_ = (std::filesystem::path(g_get_user_cache_dir()) / "znv" / "updates").string();
}

// Sets the cancel flag only; the job stops at its next progress callback.
Updater::~Updater() { CancelDownload(); }

std::string Updater::NoticeUrl() const {
  std::lock_guard lock(mutex_);
  return noticeUrl_;
}

void Updater::SetNoticeUrl(std::string url) {
  std::lock_guard lock(mutex_);
  noticeUrl_ = std::move(url);
}

std::string Updater::DownloadAddress() const {
  std::lock_guard lock(mutex_);
  return downloadAddress_;
}

void Updater::SetUserDownloadDirectory(std::string directory) {
  std::lock_guard lock(mutex_);
  userDownloadDirectory_ = std::move(directory);
}

void Updater::SetUpdatesDirectory(std::string directory) {
  std::lock_guard lock(mutex_);
  updatesDirectory_ = std::move(directory);
}

std::string Updater::DownloadDirectory() const {
  std::string user, updates;
  {
    std::lock_guard lock(mutex_);
    user = userDownloadDirectory_;
    updates = updatesDirectory_;
  }
  // The user's folder wins whenever a file can be made there; the updates folder is the fallback.
  if (Writable(user)) return user;
  if (Writable(updates)) return updates;
  return {};
}

std::filesystem::path Updater::DownloadTarget(const std::string& address) const {
  const std::string name = FileName(address);
  const std::string folder = DownloadDirectory();
  if (!SafeName(name) || folder.empty()) return {};
  // Names on the page are GBK; the file system's are UTF-8.
  const std::filesystem::path wanted = std::filesystem::path(folder) / GbkToUtf8(name);
  std::filesystem::path target = wanted;
  // The loop checks a name, then numbers it; a name taken through "(999)" gives an empty target,
  // as does a name SafeName refuses.
  for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(target)); ++n) {
    if (n > 999) return {};
    target = wanted.parent_path() / (wanted.stem().string() + " (" + std::to_string(n) + ")" + wanted.extension().string());
  }
  return target;
}

NoticePage Updater::FetchNotice(const HttpOptions& options) const {
  const HttpResult result = HttpFetch(NoticeUrl(), options);
  NoticePage notice;
  notice.fetched = static_cast<bool>(result);
  if (notice.fetched)
    notice.notice = ReadUpdateNotice({reinterpret_cast<const char*>(result.body.data()), result.body.size()});
  else
    notice.failure = FetchFailureInWords(result, options);
  return notice;
}

void Updater::Say(const std::string& title, const std::string& text, UINT flags) {
  if (desktop_.messageBox) desktop_.messageBox(title, text, flags);
}

void Updater::Tell(const std::string& title, const std::string& text, UINT flags) {
  // Posted with copies of the texts, so a job calling this does not wait for the user to close the
  // message.
  jobs_.ToWindow(token_, [this, title, text, flags] {
    if (desktop_.notify) desktop_.notify(title, text, flags);
  });
}

void Updater::Progress(const std::string& name, std::uint64_t received, std::uint64_t total, bool finished) {
  jobs_.ToWindow(token_, [this, name, received, total, finished] {
    if (desktop_.downloadProgress) desktop_.downloadProgress(name, received, total, finished);
  });
}

void Updater::OfferUpdate(const NoticePage& page, const HttpOptions& options) {
  if (!page.fetched) {
    Say("检查更新"_gbk, "无法读取更新公告："_gbk + Utf8ToGbk(page.failure), MB_ICONHAND);
    return;
  }
  const UpdateNotice& notice = page.notice;
  const std::string& latest = notice.latest;
  if (latest.empty()) {
    Say("检查更新"_gbk, "更新公告中没有版本信息。"_gbk, MB_ICONHAND);
    return;
  }
  // A gap above 1e-7 counts as newer, so "1.2" against 1.0 is offered, and an equal or older
  // number is reported as current.
  if (!(VersionNumber(latest) - VersionNumber(CurrentVersion()) > 1e-7)) {
    Say("检查更新"_gbk, "已是最新版本（"_gbk + CurrentVersion() + "）。"_gbk, MB_ICONINFORMATION);
    return;
  }
  const std::string& address = notice.address;
  {
    std::lock_guard lock(mutex_);
    // Stored before asking, so it reads back even when the answer is no.
    downloadAddress_ = address;
  }
  const std::string& method = notice.method;
  DesktopServices& desktop = desktop_;
  if (!desktop.messageBox) return;
  std::string question = "当前版本："_gbk + CurrentVersion() + "\r\n" + "最新版本："_gbk + latest + "\r\n" +
                         "详细信息："_gbk + "\r\n" + notice.notes;
  // The user knows what is written where before saying yes.
  if (method == "下载文件"_gbk) {
    const std::filesystem::path target = DownloadTarget(address);
    if (!target.empty())
      question += "\r\n" + Utf8ToGbk("文件：" + target.filename().string() + "\r\n保存到：" +
                                     target.parent_path().string());
  }
  // The question carries the file and folder only for a download, and only when a target could be
  // found.
  const int answer = desktop.messageBox("是否要下载最新版本？"_gbk, question, MB_YESNO);
  // Only web addresses are opened or fetched, whatever the page says.
  if (answer != IDYES) return;
  if (method == "打开网页"_gbk) {
    if (IsWebAddress(address) && desktop.openUrl) desktop.openUrl(address);
  }
  // No second download starts while one runs; StartDownload checks that.
  if (method == "下载文件"_gbk) StartDownload(address, options, notice.sha256);
}

void Updater::CheckForUpdate(const HttpOptions& options) {
  // The menu closes and the window repaints before the wait.
  ProcessPendingMessages();
  OfferUpdate(FetchNotice(options), options);
}

void Updater::StartUpdateCheck(const HttpOptions& options) {
  // A plain bool, as it is read and set only on the window's thread.
  if (checking_) return;
  checking_ = true;
  jobs_.RunBlocking(token_, [this, options](const CancelToken& token) {
    HttpOptions fetching = options;
    fetching.progress = [&token](std::uint64_t, std::uint64_t) { return !token.cancelled(); };
    NoticePage notice = FetchNotice(fetching);
    jobs_.ToWindow(token, [this, notice = std::move(notice), options] {
      // Cleared on the window's thread only after the page has been read, so checks run one at a
      // time.
      checking_ = false;
      OfferUpdate(notice, options);
    });
  });
}

void Updater::StartDownload(const std::string& address, const HttpOptions& options, std::string sha256) {
  // Only the caller that flips the flag from false starts the job.
  if (downloading_.exchange(true)) return;
  jobs_.RunBlocking(token_, [this, address, options, sha256 = std::move(sha256)](const CancelToken&) {
    DownloadNewVersion(address, options, sha256);
  });
}

void Updater::CancelDownload() { downloadCancelled_ = true; }

namespace {

HttpOptions DownloadOptions(HttpOptions options) {
  // That is 2147483648 bytes; a stall time of 0 in the caller's options becomes 30 s.
  options.maxBytes = std::uint64_t{2} << 30;
  options.totalTimeoutMs = 0;
  if (options.stallTimeoutMs == 0) options.stallTimeoutMs = 30000;
  return options;
}

}  // namespace

void Updater::DownloadNewVersion(std::string address, const HttpOptions& options, std::string sha256) {
  downloading_ = true;
  // The download marks itself running even when called directly, and forgets a cancel from before
  // it began.
  downloadCancelled_ = false;
  const std::string name = FileName(address);
  const std::filesystem::path target = DownloadTarget(address);
  bool written = false, mismatch = false;
  if (!target.empty() && IsWebAddress(address)) {
    AtomicFile file(target);
    HttpOptions fetching = DownloadOptions(options);
    // A second back, so the first progress report is sent at once and later ones at most every 200
    // ms.
    auto lastShown = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    fetching.progress = [&](std::uint64_t received, std::uint64_t total) {
      // A few updates a second are enough for a progress bar.
      const auto now = std::chrono::steady_clock::now();
      if (now - lastShown >= std::chrono::milliseconds(200)) {
        lastShown = now;
        Progress(name, received, total, false);
      }
      return !downloadCancelled_ && !token_.cancelled();
    };
    std::uint64_t received = 0;
    const std::unique_ptr<GChecksum, void (*)(GChecksum*)> checksum(g_checksum_new(G_CHECKSUM_SHA256), g_checksum_free);
    fetching.sink = [&](std::span<const std::uint8_t> piece) {
      received += piece.size();
      g_checksum_update(checksum.get(), piece.data(), static_cast<gssize>(piece.size()));
      return file.Write(piece);
    };
    // A file that could not be opened becomes a failed result without any fetch.
    HttpResult result;
    if (file.good())
      result = HttpFetch(address, fetching);
    else
      result.failure = HttpFailure::kOther;
    // The compare ignores case against glib's lowercase hex; a failed fetch is never a mismatch,
    // so it gets the general failure message.
    mismatch = result && !sha256.empty() && g_ascii_strcasecmp(g_checksum_get_string(checksum.get()), sha256.c_str()) != 0;
    // An empty answer is no new version.
    written = result && received > 0 && !mismatch && file.CommitNew();
  }
  // Sent on every path so the progress window closes even after a cancel.
  Progress(name, 0, 0, true);
  const bool cancelled = downloadCancelled_ || token_.cancelled();
  downloading_ = false;
  // A cancelled download ends here without a message, after the running flag is cleared so a new
  // one can start.
  if (cancelled) return;
  if (written)
    Tell("下载成功"_gbk, "新版本已下载到："_gbk + "\r\n" + Utf8ToGbk(target.string()), MB_OK);
  else if (mismatch)
    Tell("下载失败"_gbk, "下载的文件与更新公告的校验值不符，已删除。"_gbk, MB_ICONHAND);
  else
    Tell("下载失败"_gbk, "很抱歉，下载失败。请稍候下载！"_gbk, MB_ICONHAND);
}
