// The control's program-wide state: the registry of lists, the flash
// list, the handle counter and the group arrows, with program start and
// exit.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "listbox/core/ListState.h"

// Every list ever created, in creation order; records are never removed
// before program exit, and a destroyed window keeps its record. A window
// handle finds the first record made for it, as a walk from the first
// record would, but through an index rather than a walk.
class ListRegistry {
 public:
  void Add(std::unique_ptr<ListState> state);
  ListState* Find(HWND listWindow) const;
  ListState* FindByParent(HWND parentWindow) const;
  void clear();

  std::size_t size() const { return states_.size(); }
  bool empty() const { return states_.empty(); }
  auto begin() const { return states_.begin(); }
  auto end() const { return states_.end(); }

 private:
  std::vector<std::unique_ptr<ListState>> states_;
  // Most operations follow one another on one list: the last one found
  // skips the hash.
  mutable HWND lastWindow_ = nullptr;
  mutable ListState* lastState_ = nullptr;
  std::unordered_map<HWND, ListState*> byList_;
  std::unordered_map<HWND, ListState*> byParent_;
};
ListRegistry& TheListRegistry();

// The first record whose list window is `listWindow`.
ListState* FindListState(HWND listWindow);
// The first record whose parent window is `parentWindow`.
ListState* FindListStateByParent(HWND parentWindow);

// An avatar that flashes: the list whose row is repainted and the item's
// handle. The element is looked up by handle whenever it is needed, so a
// removed item is simply not found.
struct FlashRecord {
  HWND listWindow = nullptr;
  std::int32_t itemHandle = 0;
};
using FlashList = std::vector<FlashRecord>;
FlashList& TheFlashList();

// The program-wide handle counter: 0 until the first list is created,
// then a random start from 10000 to 99999; it only grows.
std::int32_t& HandleCounter();
std::int32_t NewHandle();

// The group arrows, decoded by the first list created; NULL before.
HBITMAP& ArrowStrip();
// The font of every list window, made by the first list created: lists
// share it rather than each keeping one that nothing ever deletes.
HFONT& ListFont();

