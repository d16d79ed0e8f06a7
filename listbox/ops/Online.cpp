// Online and offline changes.
#include "listbox/QQListBox.h"
#include "listbox/core/Item.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/render/PaintRow.h"
#include "listbox/render/Pictures.h"

namespace {

// The element of a handle now, for code that runs across other work.
Item ItemNow(HWND listWindow, std::int32_t handle) {
  const ListState* state = FindListState(listWindow);
  return state ? Item::Of(*state, handle) : Item();
}

// The grey avatar is made the first time it is needed, and then kept.
void MakeGreyOnce(const Item& item) {
  if (item.greyAvatar()) return;
  item.setGreyAvatar(MakeGreyBitmap(item.avatar()));
}

// Four steps, offline, online, offline and online, each shown for
// `pause` ms. Pending messages run between the steps, and a handler may
// remove the item meanwhile: each step looks the element up again.
void Blink(HWND list, std::int32_t handle, std::int32_t row, std::int32_t pause) {
  for (int online : {0, 1, 0, -1}) {
    PaintRow(list, row);
    ProcessPendingMessages();
    Sleep(static_cast<DWORD>(pause));
    if (online >= 0) ItemNow(list, handle).setOnline(online == 1);
  }
}

}  // namespace

bool QQListBox::SetItemOnline(std::int32_t handle, std::optional<std::int32_t> pause) {
  const Item item = ItemOfHandle(State(), handle);
  if (!item) return false;
  if (item.online()) return true;
  item.setOnline(true);
  MakeGreyOnce(item);
  const std::int32_t row = item.row();
  if (row == -1) return true;
  const HWND list = listWindow_;
  if (pause.value_or(0) > 0) Blink(list, handle, row, *pause);
  ItemNow(list, handle).setOnline(true);
  PaintRow(list, row);
  return true;
}

bool QQListBox::SetItemOffline(std::int32_t handle) {
  ListState* state = State();
  const Item item = ItemOfHandle(state, handle);
  if (!item) return false;
  item.setOnline(false);
  MakeGreyOnce(item);
  const std::int32_t row = item.row();
  if (row != -1) PaintRow(*state, row);
  return true;
}
