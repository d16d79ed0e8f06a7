/*
 * Holds the program-wide desktop services and channel list, and starts and stops the viewer around
 * them. The maker's sites and the about box go through the desktop hooks, which do nothing while
 * they are unset.
 */
#include "app/commands/Commands.h"

#include "app/channels/Channels.h"
#include "app/desktop/Desktop.h"
#include "app/update/Update.h"
#include "listbox/core/ListRegistry.h"
#include "platform/text/Gbk.h"

DesktopServices& TheDesktop() {
  static DesktopServices desktop;
  return desktop;
}

namespace {
// Created on first use by TheChannelList and deleted by ExitViewer.
QQListBox* channelList = nullptr;

void Open(const std::string& url) {
  if (TheDesktop().openUrl) TheDesktop().openUrl(url);
}
}  // namespace

QQListBox& TheChannelList() {
  // After ExitViewer has run, a later call builds a new list.
  if (!channelList) channelList = new QQListBox;
  return *channelList;
}

void StartViewer() {
  TheChannelList();
  StartListControl();
  StartUpdateWork();
}

// Loading and update work are stopped before the list is deleted, and the list control is released
// last, the reverse of StartViewer's order.
void ExitViewer() {
  StopLoadingChannels();
  StopUpdateWork();
  delete channelList;
  channelList = nullptr;
  ExitListControl();
}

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

void OpenHomeSite() { Open(HomeSite()); }
void OpenForumSite() { Open("http://" + ForumHost()); }
void OpenDownloadSite() { Open(DownloadSite()); }

void ShowAbout() {
  if (!TheDesktop().messageBox) return;
  // "http//:" is how the about box has always written it.
  TheDesktop().messageBox("关于Vardo.网络电视(ZNV)"_gbk,
                          "软件名称：Vardo.网络电视\r\n软件版本：1.0.0.1\r\n\r\n欢迎访问Vardo.网络安全社区\r\nhttp//:"_gbk +
                              ForumHost(),
                          MB_ICONINFORMATION);
}
