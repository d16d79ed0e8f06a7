// The operations of the control's table that work on its internal records
// rather than through an object; the public ones call them too.
#pragma once

#include <cstdint>

#include "listbox/core/ListState.h"

// Removes every item of a group (rows, elements, bitmaps); true when the
// group element exists. Renumbers the rows after the group when asked.
bool ClearGroupItems(ListState& state, std::int32_t groupHandle, bool renumber);

// Online items first, each kind keeping its order; the rows stay where
// they are and show the items in their new order.
void SortGroupItems(ListState& state, XmlElement group);

// Gives every item row but `exceptRow` the height; group rows keep theirs.
void ApplyRowHeight(ListState& state, std::int32_t height, std::int32_t exceptRow);
