#include "listbox/core/ListRegistry.h"

ListRegistry& TheListRegistry() {
  static ListRegistry registry;
  return registry;
}

ListState* FindListState(HWND listWindow) {
  for (const auto& state : TheListRegistry())
    if (state->listWindow == listWindow) return state.get();
  return nullptr;
}

ListState* FindListStateByParent(HWND parentWindow) {
  for (const auto& state : TheListRegistry())
    if (state->parentWindow == parentWindow) return state.get();
  return nullptr;
}

FlashList& TheFlashList() {
  static FlashList flashList;
  return flashList;
}

std::int32_t& HandleCounter() {
  static std::int32_t counter = 0;
  return counter;
}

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
