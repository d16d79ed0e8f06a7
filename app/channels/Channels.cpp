#include "app/channels/Channels.h"

#include <atomic>
#include <memory>
#include <thread>

#include "app/commands/Commands.h"
#include "app/desktop/Desktop.h"
#include "app/directory/ChannelDirectory.h"
#include "platform/text/Gbk.h"

namespace {

constexpr char kLoadingHint[] = "正在加载频道列表…";
constexpr char kRetryHint[] = "按 F5 或选择“选项 → 刷新频道列表”重试";
constexpr char kWindowTitle[] = "Vardo.网络电视(ZNV)";

// One load at a time. The worker only fetches; everything else happens on
// the window's thread, which alone reads and writes this record.
struct Loading {
  std::thread worker;
  std::shared_ptr<std::atomic<bool>> cancelled;
  bool running = false;
  HttpOptions options;
};

Loading& TheLoading() {
  static Loading loading;
  return loading;
}

void ShowHint(const std::string& hint) {
  if (TheDesktop().showListHint) TheDesktop().showListHint(hint);
}

void FinishLoading(const ListingPage& listing) {
  Loading& loading = TheLoading();
  loading.running = false;
  std::string failure = listing.failure;
  if (listing.fetched && AddListingPage(TheChannelList(), listing.page, failure)) {
    ShowHint("");
    return;
  }
  ShowHint(failure + "\n" + kRetryHint);
}

void JoinWorker() {
  Loading& loading = TheLoading();
  if (loading.worker.joinable()) loading.worker.join();
}

}  // namespace

void OnMainWindowCreated(HWND pictureBox, const HttpOptions& options) {
  QQListBox& list = TheChannelList();
  // UTF-8, so that channels of any source and script can share it.
  list.CreateList(pictureBox, {}, kSmallView, {}, {}, TextEncoding::kUtf8);
  list.SetEventHandlers({.onItemDoubleClick = PlayChannel});
  StartLoadingChannels(options);
}

void StartLoadingChannels(const HttpOptions& options) {
  Loading& loading = TheLoading();
  if (loading.running) return;
  JoinWorker();
  loading.running = true;
  loading.options = options;
  loading.cancelled = std::make_shared<std::atomic<bool>>(false);
  ShowHint(kLoadingHint);
  HttpOptions fetching = options;
  fetching.progress = [cancelled = loading.cancelled](std::uint64_t, std::uint64_t) { return !*cancelled; };
  loading.worker = std::thread([fetching, cancelled = loading.cancelled] {
    ListingPage listing = FetchListingPage(fetching);
    if (*cancelled) return;
    TheDesktop().runOnWindowThread([listing = std::move(listing), cancelled] {
      if (!*cancelled) FinishLoading(listing);
    });
  });
}

void RefreshChannels() {
  if (TheLoading().running) return;
  QQListBox& list = TheChannelList();
  list.DeleteGroup();
  list.SetMarkedItem(0);
  StartLoadingChannels(TheLoading().options);
}

bool ChannelsLoading() { return TheLoading().running; }

void StopLoadingChannels() {
  Loading& loading = TheLoading();
  if (loading.cancelled) *loading.cancelled = true;
  JoinWorker();
  loading.running = false;
}

void PlayChannel(std::int32_t itemHandle, std::int32_t, std::int32_t) {
  QQListBox& list = TheChannelList();
  ItemInfo info;
  const bool found = list.GetItemInfo(itemHandle, info);
  // Joined as they are: a leading "/" or a full address is not corrected.
  const std::string address = DirectorySiteRoot() + info.signature;
  DesktopServices& desktop = TheDesktop();
  if (desktop.showInBrowser) desktop.showInBrowser(address);
  if (!found) return;
  list.SetMarkedItem(itemHandle);
  if (desktop.setTitle) desktop.setTitle(info.name + " - " + kWindowTitle);
}
