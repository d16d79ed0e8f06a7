// Everything the control keeps about one list besides its document rows:
// the record that every operation finds through the list's window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "listbox/core/ItemDocument.h"
#include "platform/win/WinUser.h"

// An event handler gets (handle, x, y); what each event passes is given
// where the event is raised.
using ListEventHandler = std::function<void(std::int32_t, std::int32_t, std::int32_t)>;

// The view modes and their item row heights.
constexpr std::int32_t kLargeView = 0;
constexpr std::int32_t kMediumView = 1;
constexpr std::int32_t kSmallView = 2;
constexpr std::int32_t kLargeRowHeight = 54;
constexpr std::int32_t kMediumRowHeight = 30;
constexpr std::int32_t kSmallRowHeight = 20;
constexpr std::int32_t kGroupRowHeight = 24;

// Colours of no highlight at all.
constexpr COLORREF kNoColour = 0xFFFFFFFF;

struct ListState {
  HWND listWindow = nullptr;                                         // 1
  HWND parentWindow = nullptr;                                       // 2
  std::shared_ptr<ItemDocument> itemDocument;                        // 3
  WNDPROC savedListProc = nullptr;                                   // 4
  WNDPROC savedParentProc = nullptr;                                 // 5
  bool flashTimerStarted = false;                                    // 6
  std::int32_t entriesAdded = 0;                                     // 7
  std::int32_t hoveredRow = 0;                                       // 8
  std::int32_t selectedRow = 0;                                      // 9
  std::int32_t hoveredServiceIcon = 0;                               // 10
  std::int32_t itemRowHeight = 0;                                    // 11
  std::int32_t viewMode = 0;                                         // 12
  std::int32_t serviceIconCount = 0;                                 // 13
  HBITMAP serviceIconStrip = nullptr;                                // 14
  std::vector<COLORREF> serviceIconKeyColours = std::vector<COLORREF>(1, 0);  // 15
  std::int32_t enlargeSelected = 0;                                  // 16
  std::int32_t groupFrameStyle = 0;                                  // 17
  COLORREF groupNormalBorder = 0;                                    // 18
  COLORREF groupNormalFill = 0;                                      // 19
  COLORREF groupHoveredBorder = 0;                                   // 20
  COLORREF groupHoveredFill = 0;                                     // 21
  COLORREF groupSelectedBorder = 0;                                  // 22
  COLORREF groupSelectedFill = 0;                                    // 23
  std::int32_t itemFrameStyle = 0;                                   // 24
  COLORREF itemNormalBorder = 0;                                     // 25
  COLORREF itemNormalFill = 0;                                       // 26
  COLORREF itemHoveredBorder = 0;                                    // 27
  COLORREF itemHoveredFill = 0;                                      // 28
  COLORREF itemSelectedBorder = 0;                                   // 29
  COLORREF itemSelectedFill = 0;                                     // 30
  COLORREF avatarFrameColour = 0;                                    // 31
  COLORREF spareItemColour = 0;                                      // 32
  COLORREF iconHoverFillColour = 0;                                  // 33
  COLORREF iconHoverFrameColour = 0;                                 // 34
  COLORREF backgroundColour = 0;                                     // 35
  ListEventHandler onItemClick;                                      // 36
  ListEventHandler onItemDoubleClick;                                // 37
  ListEventHandler onItemRightDown;                                  // 38
  ListEventHandler onGroupClick;                                     // 39
  ListEventHandler onGroupDoubleClick;                               // 40
  ListEventHandler onGroupRightDown;                                 // 41
  ListEventHandler onServiceIconClick;                               // 42
  ListEventHandler onRowEnter;                                       // 43
  ListEventHandler onRowLeave;                                       // 44
};
