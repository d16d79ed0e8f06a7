// What the mouse and the keyboard do to a list: selection, clicks, keys,
// group opening and closing, service-icon hover. The list window
// procedure calls these, and the operations that change the same things
// by call use them too.
#pragma once

#include <cstdint>

#include "listbox/core/Item.h"
#include "listbox/core/ListState.h"
#include "listbox/core/Rows.h"
#include "platform/win/Accessible.h"

// ---- Selection (Selection.cpp) ----
// Two selections exist, and the control's is the one that counts: the
// selected row of ListState is what rows are painted and enlarged by and
// what GetSelectedItemInfo reads. The list box underneath keeps its own
// (it moves it on clicks and tells the parent; the control's keys never
// reach it), which the control never reads.

// The enlarge rule (EnlargeRuleInForce) is in core/Rows.h: laying rows
// out needs it too.
// Makes `row` the selected row (it differs from the current one).
void MoveSelection(ListState& state, std::int32_t row);
// Leaves no row selected (one is selected).
void ClearSelection(ListState& state);

// ---- Clicks and hover (Clicks.cpp) ----
// A left-button release or double click on `row` at client (x, y).
void DispatchClick(ListState& state, UINT message, std::int32_t row, std::int32_t x, std::int32_t y);
// The release that ends a double click raises what any release raises,
// but leaves a header as the first release left it: the two releases of
// one double click would otherwise open a group and close it at once, or,
// when the first moved the view, close whichever group came under the
// pointer.
void DispatchDoubleClickRelease(ListState& state, std::int32_t row, std::int32_t x, std::int32_t y);
// A move inside the hovered row: finds the service icon under the mouse.
void TrackServiceIconHover(ListState& state, std::int32_t row, std::int32_t x, std::int32_t y);
// Calls a handler slot, if set. The handler is copied first: it may
// replace the handlers or change the list while it runs.
void Raise(const ListEventHandler& slot, std::int32_t handle, std::int32_t x, std::int32_t y);

// ---- Keys (Keys.cpp) ----
// Scrolls as little as brings `row` wholly into view.
void ScrollIntoView(const ListState& state, std::int32_t row);
// A key pressed in the list; true when it is one of the list's keys,
// which the list box underneath must then not see.
bool KeyDown(ListState& state, UINT key);
// A character typed in the list; true when it went into the search by
// name.
bool CharTyped(ListState& state, char32_t character);

// ---- Group rows (GroupRows.cpp) ----
// Open and close a group's rows; the caller knows which it needs.
void ExpandGroupRows(ListState& state, std::int32_t groupHandle);
void CollapseGroupRows(ListState& state, std::int32_t groupHandle);
// The same without renumbering the rows after the group: they return the
// row after which the numbers are stale. For callers that change many
// groups and number the rows themselves.
std::int32_t OpenGroupRows(ListState& state, std::int32_t groupHandle);
std::int32_t CloseGroupRows(ListState& state, std::int32_t groupHandle);
// While a filter is on: opens or closes a group in the filtered view
// alone (its 已扩展 stays), repainting its header.
void ShowGroupOpenInView(ListState& state, const Item& group, bool open);
// Closes an open group or opens a closed one and repaints its header,
// raising nothing: clicks and keys toggle a group through it alike; under
// a filter, in the filtered view.
void ToggleGroupRows(ListState& state, std::int32_t groupHandle);

// ---- Accessibility (Accessible.cpp) ----
// The list window's answer to the accessibility messages
// (platform/win/Accessible.h).
LRESULT AnswerAccessibility(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
