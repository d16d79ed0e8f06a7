// What the mouse does to a list: selection, clicks, group opening and
// closing, service-icon hover. The list window procedure calls these.
#pragma once

#include <cstdint>

#include "listbox/core/ListState.h"

// The enlarge rule: the selected item row is 54 pixels high in the medium
// and small views when the list's flag is set.
bool EnlargeRuleInForce(const ListState& state);

// Makes `row` the selected row (it differs from the current one).
void MoveSelection(ListState& state, std::int32_t row);
// Leaves no row selected (one is selected).
void ClearSelection(ListState& state);

// A left-button release or double click on `row` at client (x, y).
void DispatchClick(ListState& state, UINT message, std::int32_t row, std::int32_t x, std::int32_t y);
// A move inside the hovered row: finds the service icon under the mouse.
void TrackServiceIconHover(ListState& state, std::int32_t row, std::int32_t x, std::int32_t y);

// Open and close a group's rows; the caller knows which it needs.
void ExpandGroupRows(ListState& state, std::int32_t groupHandle);
void CollapseGroupRows(ListState& state, std::int32_t groupHandle);

// The same without renumbering the rows after the group: they return the
// row after which the numbers are stale. For callers that change many
// groups and number the rows themselves.
std::int32_t OpenGroupRows(ListState& state, std::int32_t groupHandle);
std::int32_t CloseGroupRows(ListState& state, std::int32_t groupHandle);

// The item handle of a row: its item data.
std::int32_t RowHandle(const ListState& state, std::int32_t row);

// Calls a handler slot, if set. The handler is copied first: it may
// replace the handlers or change the list while it runs.
void Raise(const ListEventHandler& slot, std::int32_t handle, std::int32_t x, std::int32_t y);
