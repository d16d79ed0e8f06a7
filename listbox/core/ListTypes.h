// The values that callers exchange with the control besides items: view
// modes, events and styles.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/win/WinDef.h"

// The view modes and their item row heights.
constexpr std::int32_t kLargeView = 0;
constexpr std::int32_t kMediumView = 1;
constexpr std::int32_t kSmallView = 2;
constexpr std::int32_t kLargeRowHeight = 54;
constexpr std::int32_t kMediumRowHeight = 30;
constexpr std::int32_t kSmallRowHeight = 20;
constexpr std::int32_t kGroupRowHeight = 24;

// What the texts a list takes and gives are: GBK, or UTF-8 (any script;
// broken UTF-8 comes in with U+FFFD in place of each broken sequence).
enum class TextEncoding { kGbk, kUtf8 };

// What a handle names in a list.
enum class HandleKind { kNone, kGroup, kItem };

// An item's avatar as the list holds it: top-down 0x00RRGGBB pixels,
// width * height of them.
struct AvatarPixels {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint32_t> pixels;
};

// Where a filter looks for its text: a sum of these.
using FilterFields = std::uint32_t;
constexpr FilterFields kFilterName = 1;
constexpr FilterFields kFilterNumber = 2;
constexpr FilterFields kFilterRemark = 4;
constexpr FilterFields kFilterAllFields = kFilterName | kFilterNumber | kFilterRemark;

// A colour that means no highlight at all.
constexpr COLORREF kNoColour = 0xFFFFFFFF;

// An event handler gets (handle, x, y); what each event passes is given
// with ListEventHandlers.
using ListEventHandler = std::function<void(std::int32_t, std::int32_t, std::int32_t)>;

// Colours of group header rows; an omitted colour takes its default.
struct GroupStyle {
  std::optional<std::int32_t> frameStyle{};  // 1: square frame; anything else: rounded
  std::optional<COLORREF> normalBorder{};    // default: the list's background colour
  std::optional<COLORREF> normalFill{};      // default: the list's background colour
  std::optional<COLORREF> hoveredBorder{};   // default: RGB(166, 222, 255)
  std::optional<COLORREF> hoveredFill{};     // default: RGB(220, 240, 255)
  std::optional<COLORREF> selectedBorder{};  // default: RGB(253, 200, 38)
  std::optional<COLORREF> selectedFill{};    // default: RGB(255, 231, 169)
};

// Colours of item rows: the group colours' roles and defaults, and two more.
struct ItemStyle {
  std::optional<std::int32_t> frameStyle{};
  std::optional<COLORREF> normalBorder{};
  std::optional<COLORREF> normalFill{};
  std::optional<COLORREF> hoveredBorder{};
  std::optional<COLORREF> hoveredFill{};
  std::optional<COLORREF> selectedBorder{};
  std::optional<COLORREF> selectedFill{};
  std::optional<COLORREF> avatarFrame{};  // default: RGB(215, 227, 233)
  std::optional<COLORREF> spareItem{};    // default: RGB(96, 96, 96); stored only
};

// The nine events, in the order SetEventHandlers takes them. Each handler
// gets (handle, x, y): x and y are the mouse position in the list's client
// coordinates, except for OnItemClick on an item with service icons (the
// position in its row), OnServiceIconClick (the icon's number, 0) and
// OnItemDoubleClick raised by Enter (the centre of the item's row).
// Keys raise nothing else: the selection they move, and the groups they
// open and close, change silently.
struct ListEventHandlers {
  ListEventHandler onItemClick{};         // left button released on an item
  ListEventHandler onItemDoubleClick{};   // double click on an item, or Enter on the selected item
  ListEventHandler onItemRightDown{};     // right button pressed on an item
  ListEventHandler onRowEnter{};          // the mouse moved onto a row, or rows moved and put it under the mouse
  ListEventHandler onRowLeave{};          // the row stopped being hovered (0, 0 when the mouse left)
  // Left button released on a header, after it opened or closed; the
  // release that ends a double click raises it without opening or closing.
  ListEventHandler onGroupClick{};
  ListEventHandler onGroupDoubleClick{};  // double click on a header
  ListEventHandler onGroupRightDown{};    // right button pressed on a header
  ListEventHandler onServiceIconClick{};  // left button released on a service icon
};

// The highlight of the service icon under the mouse; 0xFFFFFFFF for none.
struct IconHoverStyle {
  std::optional<COLORREF> hoverFill{};   // default: RGB(252, 232, 190)
  std::optional<COLORREF> hoverFrame{};  // default: RGB(206, 138, 67)
};
