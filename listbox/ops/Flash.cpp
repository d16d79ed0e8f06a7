// Starting and stopping an avatar's flash; the flash timer moves it.
#include <algorithm>

#include "listbox/QQListBox.h"
#include "listbox/core/Item.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/input/WindowProcs.h"

namespace {

constexpr UINT_PTR kFlashTimer = 1;
constexpr UINT kFlashPeriod = 300;

}  // namespace

void QQListBox::StartAvatarFlash(std::int32_t handle) {
  ListState* state = State();
  RowRecord record;
  Item item;
  if (!state || !ReadRowRecord(*state, handle, record, &item) || record.flashing) return;
  item.setFlashing(true);
  // An item waiting for the tick that ends its flash keeps its entry.
  FlashList& flashing = TheFlashList();
  const bool listed = std::any_of(flashing.begin(), flashing.end(), [&](const FlashRecord& r) {
    return r.listWindow == listWindow_ && r.itemHandle == handle;
  });
  if (!listed) flashing.push_back({listWindow_, handle});
  // One timer per list, for the life of the window.
  if (!state->flashTimerStarted) {
    state->flashTimerStarted = true;
    SetTimer(listWindow_, kFlashTimer, kFlashPeriod, FlashTick);
  }
}

void QQListBox::StopAvatarFlash(std::int32_t handle) {
  const ListState* state = State();
  RowRecord record;
  Item item;
  if (!state || !ReadRowRecord(*state, handle, record, &item)) return;
  // The tick removes the entry and puts the avatar back.
  if (record.flashing) item.setFlashing(false);
}
