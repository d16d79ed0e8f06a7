/// \file
/// The values that callers exchange with the control besides items: view
/// modes, events and styles.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/win/WinDef.h"

// The view modes and their item row heights.
constexpr std::int32_t kLargeView = 0;         ///< Avatar, name and signature (CreateList's view mode)
constexpr std::int32_t kMediumView = 1;        ///< A small avatar and the name
constexpr std::int32_t kSmallView = 2;         ///< The name alone
constexpr std::int32_t kLargeRowHeight = 54;   ///< Item rows of the large view, and an enlarged selected row
constexpr std::int32_t kMediumRowHeight = 30;  ///< Item rows of the medium view
constexpr std::int32_t kSmallRowHeight = 20;   ///< Item rows of the small view
constexpr std::int32_t kGroupRowHeight = 24;   ///< Group headers, in every view

/// What the texts a list takes and gives are: GBK, or UTF-8 (any script;
/// broken UTF-8 comes in with U+FFFD in place of each broken sequence).
enum class TextEncoding { kGbk, kUtf8 };

/// What a handle names in a list: a group, an item, or nothing (a handle
/// never given, removed, or another list's).
enum class HandleKind { kNone, kGroup, kItem };

/// An item's avatar as the list holds it: top-down 0x00RRGGBB pixels,
/// width * height of them.
struct AvatarPixels {
  std::int32_t width = 0;              ///< in pixels
  std::int32_t height = 0;             ///< in pixels
  std::vector<std::uint32_t> pixels;   ///< row after row, from the top
};

/// Where a filter looks for its text: a sum of these.
using FilterFields = std::uint32_t;
constexpr FilterFields kFilterName = 1;    ///< the item's name
constexpr FilterFields kFilterNumber = 2;  ///< the item's number
constexpr FilterFields kFilterRemark = 4;  ///< the item's remark
constexpr FilterFields kFilterAllFields = kFilterName | kFilterNumber | kFilterRemark;  ///< name, number and remark

/// A colour that means no highlight at all, for the two colours of
/// IconHoverStyle (row styles do not take it).
constexpr COLORREF kNoColour = 0xFFFFFFFF;

/// An event handler gets (handle, x, y); what each event passes is given
/// with ListEventHandlers.
using ListEventHandler = std::function<void(std::int32_t, std::int32_t, std::int32_t)>;

/// Colours of group header rows; an omitted colour takes its default.
struct GroupStyle {
  std::optional<std::int32_t> frameStyle{};  ///< 1: square frame; anything else: rounded
  std::optional<COLORREF> normalBorder{};    ///< default: the list's background colour
  std::optional<COLORREF> normalFill{};      ///< default: the list's background colour
  std::optional<COLORREF> hoveredBorder{};   ///< default: RGB(166, 222, 255)
  std::optional<COLORREF> hoveredFill{};     ///< default: RGB(220, 240, 255)
  std::optional<COLORREF> selectedBorder{};  ///< default: RGB(253, 200, 38)
  std::optional<COLORREF> selectedFill{};    ///< default: RGB(255, 231, 169)
};

/// Colours of item rows: the group colours' roles and defaults, and two more.
struct ItemStyle {
  std::optional<std::int32_t> frameStyle{};  ///< as GroupStyle::frameStyle
  std::optional<COLORREF> normalBorder{};    ///< as GroupStyle::normalBorder
  std::optional<COLORREF> normalFill{};      ///< as GroupStyle::normalFill
  std::optional<COLORREF> hoveredBorder{};   ///< as GroupStyle::hoveredBorder
  std::optional<COLORREF> hoveredFill{};     ///< as GroupStyle::hoveredFill
  std::optional<COLORREF> selectedBorder{};  ///< as GroupStyle::selectedBorder
  std::optional<COLORREF> selectedFill{};    ///< as GroupStyle::selectedFill
  std::optional<COLORREF> avatarFrame{};  ///< the frame around the avatar; default: RGB(215, 227, 233)
  std::optional<COLORREF> spareItem{};    ///< default: RGB(96, 96, 96); stored only
  /// The name of an offline item, in every view; default: as the view draws
  /// any name (black in the small view, and offline in the others).
  std::optional<COLORREF> offlineName{};
};

/// The nine events, in the order SetEventHandlers takes them. Each handler
/// gets (handle, x, y): x and y are the mouse position in the list's client
/// coordinates, except for OnItemClick on an item with service icons (the
/// position in its row), OnServiceIconClick (the icon's number, 0) and
/// OnItemDoubleClick raised by Enter (the centre of the item's row).
/// Keys raise nothing else: the selection they move, and the groups they
/// open and close, change silently.
struct ListEventHandlers {
  /// Left button released on an item, once the item is selected; the
  /// release that ends a double click raises it too.
  ListEventHandler onItemClick{};
  ListEventHandler onItemDoubleClick{};   ///< double click on an item, or Enter on the selected item
  ListEventHandler onItemRightDown{};     ///< right button pressed on an item; the selection stays
  /// The mouse moved onto a row, a header's or an item's, or rows moved
  /// and put it under the mouse.
  ListEventHandler onRowEnter{};
  ListEventHandler onRowLeave{};          ///< the row stopped being hovered (0, 0 when the mouse left)
  /// Left button released on a header, after it opened or closed; the
  /// release that ends a double click raises it without opening or closing.
  ListEventHandler onGroupClick{};
  ListEventHandler onGroupDoubleClick{};  ///< double click on a header
  ListEventHandler onGroupRightDown{};    ///< right button pressed on a header
  ListEventHandler onServiceIconClick{};  ///< left button released on a service icon, numbered as AddServiceIcon did
};

/// The highlight of the service icon under the mouse; kNoColour for none.
struct IconHoverStyle {
  std::optional<COLORREF> hoverFill{};   ///< default: RGB(252, 232, 190)
  std::optional<COLORREF> hoverFrame{};  ///< default: RGB(206, 138, 67)
};
