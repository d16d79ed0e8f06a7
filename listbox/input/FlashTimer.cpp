// The flash timer: every 300 ms each flashing avatar jumps a pixel and
// back; an avatar whose flash was stopped goes back to its place and
// leaves the flash list.
#include "listbox/core/Item.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/input/WindowProcs.h"
#include "listbox/render/PaintRow.h"

namespace {

// Moves one avatar; false when its entry is done.
bool MoveAvatar(FlashRecord entry) {
  ListState* state = FindListState(entry.listWindow);
  const Item item = state ? Item::Of(*state, entry.itemHandle) : Item();
  // A removed item is simply gone; a rebuilt one is found in its new element.
  if (!item) return false;
  const std::int32_t row = item.row();
  const bool stillFlashing = !item.flashCleared();
  item.setAvatarOffset(stillFlashing && item.avatarOffset() == 0 ? 1 : 0);
  if (row >= 0) PaintRow(*state, row);
  return stillFlashing;
}

}  // namespace

void CALLBACK FlashTick(HWND listWindow, UINT, UINT_PTR, DWORD) {
  // Each list has a timer of its own, so a tick moves its own list's
  // avatars only: moved on every list's tick, an avatar would jump once per
  // flashing list, and lists started together would cancel the jump out.
  // An entry whose list window is gone has no timer left: any tick drops it.
  // Backwards, so entries can go without disturbing the rest.
  FlashList& flashing = TheFlashList();
  for (std::size_t i = flashing.size(); i-- > 0;) {
    const FlashRecord entry = flashing[i];
    const bool gone = !IsWindow(entry.listWindow);
    if (!gone && entry.listWindow != listWindow) continue;
    if (gone || !MoveAvatar(entry)) flashing.erase(flashing.begin() + static_cast<std::ptrdiff_t>(i));
  }
}
