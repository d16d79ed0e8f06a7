// Everything the control keeps about one list besides its document rows:
// the record that every operation finds once, through the list's window,
// and hands down.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "listbox/core/ItemDocument.h"
#include "listbox/core/ListTypes.h"
#include "platform/win/WinUser.h"

// The colours of one kind of row (group headers, or items) in its three
// states, with the shape of its frame.
struct RowColours {
  std::int32_t frameStyle = 0;  // 1: a square frame; 0: rounded corners
  COLORREF normalBorder = 0;
  COLORREF normalFill = 0;
  COLORREF hoveredBorder = 0;
  COLORREF hoveredFill = 0;
  COLORREF selectedBorder = 0;
  COLORREF selectedFill = 0;
};

struct ListFilter;  // core/Filter.h

struct ListState {
  // The two windows, and the procedures the control replaced in them.
  HWND listWindow = nullptr;
  HWND parentWindow = nullptr;
  WNDPROC savedListProc = nullptr;
  WNDPROC savedParentProc = nullptr;

  std::shared_ptr<ItemDocument> itemDocument;
  std::int32_t entriesAdded = 0;  // groups and items, never counted down

  // What the mouse and the selection point at, as rows (-1 for none); see
  // the rules of Rows.h for how they follow inserted and deleted rows.
  std::int32_t hoveredRow = 0;
  std::int32_t selectedRow = 0;
  std::int32_t hoveredServiceIcon = 0;  // its place in the hovered row, from 1; 0 for none
  bool flashTimerStarted = false;
  // The item shown as playing, 0 for none. It may outlive its item: handles
  // are never given twice, so a stale one marks nothing.
  std::int32_t markedItem = 0;

  // The view.
  std::int32_t itemRowHeight = 0;
  std::int32_t viewMode = 0;
  std::int32_t enlargeSelected = 0;  // non-zero: the selected item row is large in the medium and small views

  // The service icons: one strip of 16 x 16 cells, and each icon's key colour.
  std::int32_t serviceIconCount = 0;
  HBITMAP serviceIconStrip = nullptr;
  std::vector<COLORREF> serviceIconKeyColours = std::vector<COLORREF>(1, 0);

  // The look.
  RowColours groupColours;
  RowColours itemColours;
  COLORREF avatarFrameColour = 0;
  COLORREF spareItemColour = 0;  // kept for callers; nothing draws it
  COLORREF offlineNameColour = kNoColour;  // kNoColour: the view's own
  COLORREF iconHoverFillColour = 0;   // kNoColour: none
  COLORREF iconHoverFrameColour = 0;  // kNoColour: none
  COLORREF backgroundColour = 0;

  ListEventHandlers handlers;

  // The filter, while one is on.
  std::shared_ptr<ListFilter> filter;
};
