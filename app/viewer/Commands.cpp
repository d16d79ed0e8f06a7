/*
 * Opens the sites through the desktop's hooks and shows the about box. Each action is skipped when
 * its hook is not set.
 */
#include "app/viewer/Commands.h"

#include "platform/text/Gbk.h"

namespace {

void Open(const DesktopServices& desktop, const std::string& url) {
  if (desktop.openUrl) desktop.openUrl(url);
}

}  // namespace

// A function-local static is built on the first call, so the returned reference stays valid for
// the whole program.
const std::string& HomeSite() {
  static const std::string site = "http://www.vardo.example";
  return site;
}
const std::string& ForumHost() {
  static const std::string host = "bbs.vardo.example";
  return host;
}
const std::string& DownloadSite() {
  static const std::string site = "http://down.vardo.example";
  return site;
}

void OpenHomeSite(const DesktopServices& desktop) { Open(desktop, HomeSite()); }
// The forum host is kept without a scheme, so one is prefixed here.
void OpenForumSite(const DesktopServices& desktop) { Open(desktop, "http://" + ForumHost()); }
void OpenDownloadSite(const DesktopServices& desktop) { Open(desktop, DownloadSite()); }

void ShowAbout(const DesktopServices& desktop) {
  // With no message-box hook, nothing is shown.
  if (!desktop.messageBox) return;
  // "http//:" is how the about box has always written it.
  desktop.messageBox("关于Vardo.网络电视(ZNV)"_gbk,
                          "软件名称：Vardo.网络电视\r\n软件版本：1.0.0.1\r\n\r\n欢迎访问Vardo.网络安全社区\r\nhttp//:"_gbk +
                              ForumHost(),
                          MB_ICONINFORMATION);
}
