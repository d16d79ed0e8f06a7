#include "app/update/Update.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/desktop/Desktop.h"
#include "platform/files/AtomicFile.h"
#include "platform/net/Http.h"
#include "platform/text/Gbk.h"
#include "platform/win/WinUser.h"

namespace {

std::mutex stateMutex;  // the download address is read by the download thread
std::string noticeUrl = "http://blog.vardo.example/vardo/blog/item/6cc96ddfe665f03d11df9b82.html";
std::string downloadAddress;
std::string programDirectory;

std::string RemoveAll(std::string text, std::string_view what) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
  return text;
}

std::string Page(const std::optional<std::vector<std::uint8_t>>& body) {
  if (!body) return {};
  std::string page(body->begin(), body->end());
  return page.substr(0, page.find('\0'));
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
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '/') return false;
  return true;
}

void Tell(const std::string& title, const std::string& text, UINT flags) {
  DesktopServices& desktop = TheDesktop();
  if (desktop.runOnWindowThread)
    desktop.runOnWindowThread([title, text, flags] {
      if (TheDesktop().messageBox) TheDesktop().messageBox(title, text, flags);
    });
}

}  // namespace

const std::string& UpdateNoticeUrl() { return noticeUrl; }
void SetUpdateNoticeUrl(std::string url) { noticeUrl = std::move(url); }

const std::string& CurrentVersion() {
  static const std::string version = "1.0.0.1";
  return version;
}

std::string DownloadAddress() {
  std::lock_guard lock(stateMutex);
  return downloadAddress;
}

const std::string& ProgramDirectory() {
  if (programDirectory.empty()) {
    std::error_code error;
    programDirectory = std::filesystem::read_symlink("/proc/self/exe", error).parent_path().string();
    if (programDirectory.empty()) programDirectory = ".";
  }
  return programDirectory;
}

void SetProgramDirectory(std::string directory) { programDirectory = std::move(directory); }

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

void CheckForUpdate(const HttpOptions& options) {
  // 1: the menu closes and the window repaints before the wait.
  ProcessPendingMessages();
  // 2-4
  const std::string page = Page(HttpGet(UpdateNoticeUrl(), options));
  const std::string pageText = TextBetween(page, "////开始"_gbk, "////结束"_gbk);
  const std::string latest = TextBetween(pageText, "最新版="_gbk, "</p>");
  // 5
  if (!(VersionNumber(latest) - VersionNumber(CurrentVersion()) > 1e-7)) return;
  // 6-8
  const std::string address = TextBetween(pageText, "下载地址="_gbk, "</p>");
  {
    std::lock_guard lock(stateMutex);
    downloadAddress = address;
  }
  const std::string method = TextBetween(pageText, "下载方式="_gbk, "</p>");
  const std::string notes = RemoveAll(RemoveAll(TextBetween(pageText, "更新说明="_gbk, "更新说明结束</p>"_gbk), "<p>"), "</p>");
  // 9
  DesktopServices& desktop = TheDesktop();
  if (!desktop.messageBox) return;
  const int answer = desktop.messageBox("是否要下载最新版本？"_gbk,
                                        "当前版本："_gbk + CurrentVersion() + "\r\n" + "最新版本："_gbk + latest +
                                            "\r\n" + "详细信息："_gbk + "\r\n" + notes,
                                        MB_YESNO);
  // 10: only web addresses are opened or fetched, whatever the page says.
  if (answer != IDYES) return;
  if (method == "打开网页"_gbk) {
    if (IsWebAddress(address) && desktop.openUrl) desktop.openUrl(address);
  }
  if (method == "下载文件"_gbk) std::thread(DownloadNewVersion, address, options).detach();
}

void DownloadNewVersion(std::string address, const HttpOptions& options) {
  // 1-3
  const std::string name = FileName(address);
  // Names on the page are GBK; the file system's are UTF-8.
  const std::filesystem::path path = std::filesystem::path(ProgramDirectory()) / GbkToUtf8(name);
  // 4-5: a failed fetch, an empty answer or a bad name writes nothing.
  std::optional<std::vector<std::uint8_t>> bytes;
  if (SafeName(name) && IsWebAddress(address)) bytes = HttpGet(address, options);
  const bool written = bytes && !bytes->empty() && WriteFileAtomically(path, *bytes);
  // 6-7
  if (written)
    Tell("下载成功"_gbk, "新版本已下载到："_gbk + "\r\n" + Utf8ToGbk(ProgramDirectory()) + "/" + name, MB_OK);
  else
    Tell("下载失败"_gbk, "很抱歉，下载失败。请稍候下载！"_gbk, MB_ICONHAND);
}
