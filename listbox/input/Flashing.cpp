// Online and offline changes, and avatars that flash on a 300 ms timer.
#include <algorithm>
#include <cmath>

#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/input/WindowProcs.h"
#include "listbox/render/PaintRow.h"
#include "listbox/render/Pictures.h"
#include "listbox/render/RowRecord.h"

namespace {

constexpr UINT_PTR kFlashTimer = 1;
constexpr UINT kFlashPeriod = 300;

// The common lookup of the online operations: an item's element, or none.
XmlElement ItemElement(HWND listWindow, std::int32_t handle) {
  if (handle < 1) return {};
  ListState* state = FindListState(listWindow);
  if (!state || !state->itemDocument) return {};
  XmlElement element = state->itemDocument->Element(handle);
  if (!element || NumberAttribute(element, attr::kHandle) == 0) return {};
  if (GetRawAttribute(element, attr::kKind) == std::string_view("分组")) return {};
  return element;
}

// The element of a handle now, for code that runs across other work.
XmlElement ElementNow(HWND listWindow, std::int32_t handle) {
  ListState* state = FindListState(listWindow);
  return state && state->itemDocument ? state->itemDocument->Element(handle) : XmlElement();
}

void MakeGreyOnce(XmlElement element) {
  if (NumberAttribute(element, attr::kGreyAvatarBitmap) != 0) return;
  const auto avatar = reinterpret_cast<HBITMAP>(static_cast<std::intptr_t>(NumberAttribute(element, attr::kAvatarBitmap)));
  SetAttribute(element, attr::kGreyAvatarBitmap,
               static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(MakeGreyBitmap(avatar))));
}

}  // namespace

void CALLBACK FlashTick(HWND, UINT, UINT_PTR, DWORD) {
  // 1-2: backwards, so entries can go without disturbing the rest. Each
  // entry finds its item by handle: a removed item is simply gone, a
  // rebuilt one is found in its new element.
  FlashList& flashing = TheFlashList();
  for (std::size_t i = flashing.size(); i-- > 0;) {
    const FlashRecord entry = flashing[i];
    XmlElement element = ElementNow(entry.listWindow, entry.itemHandle);
    if (!element) {
      flashing.erase(flashing.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    const std::int32_t row = NumberAttribute(element, attr::kRowIndex);
    const bool on = std::fabs(ReadReal(GetRawAttribute(element, attr::kFlashing))) > 1e-7;
    if (on) {
      SetAttribute(element, attr::kAvatarOffset, NumberAttribute(element, attr::kAvatarOffset) == 0 ? 1 : 0);
      if (row >= 0) SendMessageA(entry.listWindow, WM_REPAINT_ROW, row, 0);
    } else {
      SetAttribute(element, attr::kAvatarOffset, 0);
      if (row >= 0) SendMessageA(entry.listWindow, WM_REPAINT_ROW, row, 0);
      flashing.erase(flashing.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

bool QQListBox::SetItemOnline(std::int32_t handle, std::optional<std::int32_t> pause) {
  // 1-2
  XmlElement element = ItemElement(listWindow_, handle);
  if (!element) return false;
  if (FlagAttribute(element, attr::kOnline)) return true;
  // 3-5
  SetAttribute(element, attr::kOnline, 1);
  MakeGreyOnce(element);
  const std::int32_t row = NumberAttribute(element, attr::kRowIndex);
  if (row == -1) return true;
  // 6: the blink. Pending messages run between its steps, and a handler
  // may remove the item meanwhile: each step looks the element up again.
  const HWND list = listWindow_;
  if (pause.value_or(0) > 0) {
    for (int online : {0, 1, 0, -1}) {
      PaintRow(list, row);
      ProcessPendingMessages();
      Sleep(static_cast<DWORD>(*pause));
      if (online >= 0) SetAttribute(ElementNow(list, handle), attr::kOnline, online);
    }
  }
  // 7
  SetAttribute(ElementNow(list, handle), attr::kOnline, 1);
  PaintRow(list, row);
  return true;
}

bool QQListBox::SetItemOffline(std::int32_t handle) {
  XmlElement element = ItemElement(listWindow_, handle);
  if (!element) return false;
  SetAttribute(element, attr::kOnline, 0);
  MakeGreyOnce(element);
  const std::int32_t row = NumberAttribute(element, attr::kRowIndex);
  if (row != -1) PaintRow(listWindow_, row);
  return true;
}

void QQListBox::StartAvatarFlash(std::int32_t handle) {
  // 1-2
  RowRecord record;
  XmlElement element;
  ListState* state = FindListState(listWindow_);
  if (!state || !ReadRowRecord(listWindow_, handle, record, &element) || record.flashing) return;
  // 3-4: an item waiting for the tick that ends its flash keeps its entry.
  SetAttribute(element, attr::kFlashing, 1);
  FlashList& flashing = TheFlashList();
  const bool listed = std::any_of(flashing.begin(), flashing.end(), [&](const FlashRecord& r) {
    return r.listWindow == listWindow_ && r.itemHandle == handle;
  });
  if (!listed) flashing.push_back({listWindow_, handle});
  // 5: one timer per list, for the life of the window.
  if (!state->flashTimerStarted) {
    state->flashTimerStarted = true;
    SetTimer(listWindow_, kFlashTimer, kFlashPeriod, FlashTick);
  }
}

void QQListBox::StopAvatarFlash(std::int32_t handle) {
  RowRecord record;
  XmlElement element;
  if (!ReadRowRecord(listWindow_, handle, record, &element)) return;
  // The tick removes the entry and puts the avatar back.
  if (record.flashing) SetAttribute(element, attr::kFlashing, 0);
}
