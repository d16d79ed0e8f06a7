// Painting a group or item row: the only routine that draws rows.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/win/WinUser.h"

struct ListState;

// Draws row `row` of the list whole, off-screen, and puts it on `dc` (the
// list window's own DC when omitted) at `rect` (the row's rectangle when
// omitted) with one BitBlt. A given hovered icon is stored as the list's
// hovered service icon first. A row without a readable element draws
// nothing and takes no DC, and neither does a row out of view when no DC
// is given. Names too long for their row end in "…"; the list's marked
// item has its name in bold and a play mark at the row's right end. While
// the list window has the keyboard focus, its selected row also shows a
// dotted focus frame.
void PaintRow(ListState& state, std::int32_t row, const RECT* rect = nullptr, HDC dc = nullptr,
              std::optional<std::int32_t> hoveredIcon = {});
// The same for the list of `listWindow`; nothing for a window with no list.
void PaintRow(HWND listWindow, std::int32_t row, const RECT* rect = nullptr, HDC dc = nullptr,
              std::optional<std::int32_t> hoveredIcon = {});
