/*
 * Reads the update notice page and acts on it: TextBetween cuts the page's fields out by GBK
 * markers, VersionNumber turns version texts into numbers, and Updater decides, asks the user and
 * downloads. A menu check goes from StartUpdateCheck to FetchNotice in a job, then to OfferUpdate
 * back on the window's thread. A yes to a download goes from StartDownload to DownloadNewVersion
 * in another job, whose progress and result reach the window through Progress and Tell. The notice
 * address, the last download address and both folders are shared under mutex_; the download's
 * running and cancel flags are atomics, and checking_ is touched only on the window's thread.
 */
#include "app/update/Update.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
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

std::string RemoveAll(std::string text, std::string_view what) {
  // Searching again from the same place after each erase also removes occurrences that follow one
  // another, so "<p><p>x" becomes "x".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
  return text;
}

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
  // Rejecting "/" and "\\" and the two dot names keeps the name one entry inside the chosen
  // folder; any byte IsControlCharacter flags is refused as well.
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (IsControlCharacter(c) || c == '\\' || c == '/') return false;
  return true;
}

// A folder a file can be created in, tried by creating one.
bool Writable(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ignored;
  // A missing folder is made first, its error ignored, since the probe below fails anyway when the
  // folder cannot be made.
  std::filesystem::create_directories(folder, ignored);
  const std::filesystem::path probe =
      std::filesystem::path(folder) / (".znv-probe-" + std::to_string(getpid()));
  // O_EXCL makes the probe fail rather than open a file already there; the process id keeps two
  // running copies from sharing a probe name.
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

}  // namespace

Updater::Updater(DesktopServices& desktop, Jobs& jobs) : desktop_(desktop), jobs_(jobs) {
  // g_get_user_special_dir can give null when no download folder is known; the empty text then
  // makes Writable refuse it, so the cache folder is used.
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  userDownloadDirectory_ = downloads ? downloads : "";
  updatesDirectory_ = (std::filesystem::path(g_get_user_cache_dir()) / "znv" / "updates").string();
}

// Only raises the flag that the running download's progress callback reads; it does not wait for
// the job.
Updater::~Updater() { CancelDownload(); }

std::string Updater::NoticeUrl() const {
  std::lock_guard lock(mutex_);
  return noticeUrl_;
}

void Updater::SetNoticeUrl(std::string url) {
  std::lock_guard lock(mutex_);
  noticeUrl_ = std::move(url);
}

const std::string& CurrentVersion() {
  static const std::string version = "1.0.0.1";
  return version;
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
  // The folders are copied under the lock and probed after it, so the disk work does not hold up
  // threads that set or read them.
  std::string user, updates;
  {
    std::lock_guard lock(mutex_);
    user = userDownloadDirectory_;
    updates = updatesDirectory_;
  }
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
  // symlink_status makes a link count as taken even when it points nowhere, so a link is never
  // written through.
  for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(target)); ++n) {
    if (n > 999) return {};
    // For "setup.exe" the tries go "setup (1).exe", "setup (2).exe" and so on; once "setup
    // (999).exe" is taken too, the loop gives up with an empty path.
    target = wanted.parent_path() / (wanted.stem().string() + " (" + std::to_string(n) + ")" + wanted.extension().string());
  }
  return target;
}

std::string TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker) {
  // Byte positions from 1, as the markers' searches give them; -1 for none.
  const auto length = static_cast<std::int64_t>(text.size());
  const std::size_t found = GbkFind(text, startMarker);
  // Worked through: a start marker of 8 bytes found at index 10 gives p = 11 and from = 19, and
  // the rest below starts at index 18, the byte right after the marker.
  const std::int64_t p = found == std::string_view::npos ? -1 : static_cast<std::int64_t>(found) + 1;
  const std::int64_t from = p + static_cast<std::int64_t>(startMarker.size());
  // A "position" that is not a character boundary (the missing-marker
  // case) starts the search there all the same.
  const std::string_view rest = from >= 1 && from <= length ? text.substr(static_cast<std::size_t>(from - 1)) : "";
  const std::size_t end = GbkFind(rest, endMarker);
  const std::int64_t q = end == std::string_view::npos ? -1 : static_cast<std::int64_t>(end) + 1;
  // q is the end marker's index plus one, so the text kept is everything before that marker; an
  // end marker right at the start, or none at all, gives an empty text.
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
        // Subtracting 0x80 from the trail byte gives the ASCII character: 0xB1 becomes 0x31, "1",
        // and 0xAE becomes 0x2E, ".".
        ascii += static_cast<char>(trail - 0x80);
        i += 2;
        continue;
      }
    }
    // The length is kept at least 1 so the loop always moves forward, whatever GbkCharLength gives
    // for a broken byte.
    const std::size_t n = std::max<std::size_t>(1, GbkCharLength(gbk, i));
    ascii.append(gbk.substr(i, n));
    i += n;
  }
  // from_chars neither skips spaces nor takes a leading "+", so both are passed over by hand.
  std::size_t i = ascii.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  if (ascii[i] == '+') ++i;
  double value = 0;
  // from_chars takes the longest leading number, an exponent included.
  const auto result = std::from_chars(ascii.data() + i, ascii.data() + ascii.size(), value);
  return result.ec == std::errc() && std::isfinite(value) ? value : 0;
}

UpdateNotice ReadUpdateNotice(std::string_view page) {
  // find gives npos when there is no zero byte, and substr then keeps the whole page.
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
    // Spaces and line breaks are dropped so a checksum split across lines on the page still
    // compares whole.
    std::erase_if(notice.sha256, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
  }
  return notice;
}

NoticePage Updater::FetchNotice(const HttpOptions& options) const {
  const HttpResult result = HttpFetch(NoticeUrl(), options);
  NoticePage notice;
  // A failed fetch leaves notice at its defaults and puts the reason in failure; OfferUpdate looks
  // at fetched first.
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
  // The message is posted to the window's thread with copies of its texts, so the job that calls
  // this does not wait for the user.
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
  if (!(VersionNumber(latest) - VersionNumber(CurrentVersion()) > 1e-7)) {
    Say("检查更新"_gbk, "已是最新版本（"_gbk + CurrentVersion() + "）。"_gbk, MB_ICONINFORMATION);
    return;
  }
  const std::string& address = notice.address;
  {
    std::lock_guard lock(mutex_);
    // The address is kept before the question, so DownloadAddress gives it even when the user
    // declines or no message box is set.
    downloadAddress_ = address;
  }
  const std::string& method = notice.method;
  DesktopServices& desktop = desktop_;
  // Without a message box there is no way to ask, so nothing is opened or downloaded.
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
  const int answer = desktop.messageBox("是否要下载最新版本？"_gbk, question, MB_YESNO);
  // Only web addresses are opened or fetched, whatever the page says.
  if (answer != IDYES) return;
  if (method == "打开网页"_gbk) {
    // A method that is neither of the two known texts does nothing after the yes.
    if (IsWebAddress(address) && desktop.openUrl) desktop.openUrl(address);
  }
  // StartDownload itself refuses when a download already runs.
  if (method == "下载文件"_gbk) StartDownload(address, options, notice.sha256);
}

void Updater::CheckForUpdate(const HttpOptions& options) {
  // The menu closes and the window repaints before the wait.
  ProcessPendingMessages();
  OfferUpdate(FetchNotice(options), options);
}

void Updater::StartUpdateCheck(const HttpOptions& options) {
  // The flag is cleared only by the window-thread callback below, so a second menu command while
  // the page loads is ignored.
  if (checking_) return;
  checking_ = true;
  jobs_.RunBlocking(token_, [this, options](const CancelToken& token) {
    HttpOptions fetching = options;
    // The fetch's progress callback returns false once the job is cancelled, which stops the fetch
    // early.
    fetching.progress = [&token](std::uint64_t, std::uint64_t) { return !token.cancelled(); };
    NoticePage notice = FetchNotice(fetching);
    // The page is moved into the callback, and the flag is cleared on the window's thread, the
    // only thread that reads it.
    jobs_.ToWindow(token, [this, notice = std::move(notice), options] {
      checking_ = false;
      OfferUpdate(notice, options);
    });
  });
}

void Updater::StartDownload(const std::string& address, const HttpOptions& options, std::string sha256) {
  // exchange returns the old value, so only the call that turns the flag from false to true starts
  // a job.
  if (downloading_.exchange(true)) return;
  jobs_.RunBlocking(token_, [this, address, options, sha256 = std::move(sha256)](const CancelToken&) {
    DownloadNewVersion(address, options, sha256);
  });
}

void Updater::CancelDownload() { downloadCancelled_ = true; }

HttpOptions DownloadOptions(HttpOptions options) {
  // 2 << 30 is 2147483648 bytes, 2 GiB; the total time is set to 0 for the whole download, while a
  // stall time of 0 is replaced by 30000 ms.
  options.maxBytes = std::uint64_t{2} << 30;
  options.totalTimeoutMs = 0;
  if (options.stallTimeoutMs == 0) options.stallTimeoutMs = 30000;
  return options;
}

void Updater::DownloadNewVersion(std::string address, const HttpOptions& options, std::string sha256) {
  // Set here too for calls that do not go through StartDownload; a cancel left from an earlier
  // download is cleared so it does not stop this one.
  downloading_ = true;
  downloadCancelled_ = false;
  const std::string name = FileName(address);
  const std::filesystem::path target = DownloadTarget(address);
  bool written = false, mismatch = false;
  if (!target.empty() && IsWebAddress(address)) {
    AtomicFile file(target);
    HttpOptions fetching = DownloadOptions(options);
    // Starting a second in the past makes the first progress call show at once instead of after
    // 200 ms.
    auto lastShown = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    fetching.progress = [&](std::uint64_t received, std::uint64_t total) {
      // A few updates a second are enough for a progress bar.
      const auto now = std::chrono::steady_clock::now();
      if (now - lastShown >= std::chrono::milliseconds(200)) {
        lastShown = now;
        Progress(name, received, total, false);
      }
      // Returning false stops the fetch, whether the cancel button or the job's own token asked
      // for it.
      return !downloadCancelled_ && !token_.cancelled();
    };
    std::uint64_t received = 0;
    // The hash is taken from the same pieces that are written, so it covers exactly the bytes
    // handed to the file.
    const std::unique_ptr<GChecksum, void (*)(GChecksum*)> checksum(g_checksum_new(G_CHECKSUM_SHA256), g_checksum_free);
    fetching.sink = [&](std::span<const std::uint8_t> piece) {
      received += piece.size();
      g_checksum_update(checksum.get(), piece.data(), static_cast<gssize>(piece.size()));
      return file.Write(piece);
    };
    HttpResult result;
    if (file.good())
      result = HttpFetch(address, fetching);
    else
      result.failure = HttpFailure::kOther;
    // glib gives the digest as lowercase hex and the compare ignores case, so the notice may write
    // it either way; a failed fetch or an absent checksum is never a mismatch.
    mismatch = result && !sha256.empty() && g_ascii_strcasecmp(g_checksum_get_string(checksum.get()), sha256.c_str()) != 0;
    // An empty answer is no new version.
    written = result && received > 0 && !mismatch && file.CommitNew();
  }
  // The finished call goes out on every path, cancelled and failed ones included, so the progress
  // window learns the download is over.
  Progress(name, 0, 0, true);
  // A cancel that came in after the fetch ended still counts, and then no message follows.
  const bool cancelled = downloadCancelled_ || token_.cancelled();
  downloading_ = false;
  if (cancelled) return;
  if (written)
    Tell("下载成功"_gbk, "新版本已下载到："_gbk + "\r\n" + Utf8ToGbk(target.string()), MB_OK);
  else if (mismatch)
    Tell("下载失败"_gbk, "下载的文件与更新公告的校验值不符，已删除。"_gbk, MB_ICONHAND);
  else
    Tell("下载失败"_gbk, "很抱歉，下载失败。请稍候下载！"_gbk, MB_ICONHAND);
}
