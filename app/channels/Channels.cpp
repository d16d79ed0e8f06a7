#include "app/channels/Channels.h"

#include "app/commands/Commands.h"
#include "app/desktop/Desktop.h"
#include "app/directory/ChannelDirectory.h"

void OnMainWindowCreated(HWND pictureBox, const HttpOptions& options) {
  QQListBox& list = TheChannelList();
  list.CreateList(pictureBox, {}, kSmallView);
  LoadChannelDirectory(list, options);
  list.SetEventHandlers({.onItemDoubleClick = PlayChannel});
}

void PlayChannel(std::int32_t itemHandle, std::int32_t, std::int32_t) {
  ItemInfo info;
  TheChannelList().GetItemInfo(itemHandle, info);
  // Joined as they are: a leading "/" or a full address is not corrected.
  const std::string address = DirectorySiteRoot() + info.signature;
  if (TheDesktop().showInBrowser) TheDesktop().showInBrowser(address);
}
