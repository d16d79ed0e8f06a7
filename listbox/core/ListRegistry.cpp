/*
 * Keeps every list record in creation order with two hash indexes, one by list window and one by
 * parent window, plus a one-entry cache in front of Find. The flash list, handle counter, arrow
 * strip and list font are function-local statics, each built on first use. StartListControl and
 * ExitListControl both empty the registry and the flash list; only the start resets the handle
 * counter.
 */
#include "listbox/core/ListRegistry.h"

#include "listbox/QQListBox.h"

void ListRegistry::Add(std::unique_ptr<ListState> state) {
  // try_emplace keeps an earlier record: the first match wins.
  byList_.try_emplace(state->listWindow, state.get());
  byParent_.try_emplace(state->parentWindow, state.get());
  // The record is handed to the vector only after its pointer is indexed; the object itself never
  // moves as the vector grows, so the indexed pointers stay valid.
  states_.push_back(std::move(state));
}

ListState* ListRegistry::Find(HWND listWindow) const {
  // A null handle never takes the cached path and always goes to the index.
  if (listWindow && listWindow == lastWindow_) return lastState_;
  const auto it = byList_.find(listWindow);
  if (it == byList_.end()) return nullptr;
  // Only a hit replaces the cache; a miss leaves the last record found in place.
  lastWindow_ = listWindow;
  lastState_ = it->second;
  return lastState_;
}

ListState* ListRegistry::FindByParent(HWND parentWindow) const {
  const auto it = byParent_.find(parentWindow);
  return it == byParent_.end() ? nullptr : it->second;
}

void ListRegistry::clear() {
  // The cache is emptied along with the records, so Find cannot answer a freed record afterwards.
  lastWindow_ = nullptr;
  lastState_ = nullptr;
  byList_.clear();
  byParent_.clear();
  states_.clear();
}

ListRegistry& TheListRegistry() {
  static ListRegistry registry;
  return registry;
}

ListState* FindListState(HWND listWindow) { return TheListRegistry().Find(listWindow); }
ListState* FindListStateByParent(HWND parentWindow) { return TheListRegistry().FindByParent(parentWindow); }

FlashList& TheFlashList() {
  static FlashList flashList;
  return flashList;
}

std::int32_t& HandleCounter() {
  static std::int32_t counter = 0;
  return counter;
}

// The counter is raised before it is answered: from 10000 the handle is 10001.
std::int32_t NewHandle() { return ++HandleCounter(); }

HBITMAP& ArrowStrip() {
  static HBITMAP strip = nullptr;
  return strip;
}

HFONT& ListFont() {
  static HFONT font = nullptr;
  return font;
}

void StartListControl() {
  TheListRegistry().clear();
  TheFlashList().clear();
  HandleCounter() = 0;
}

void ExitListControl() {
  TheListRegistry().clear();
  TheFlashList().clear();
}
