// Routines of the remaining operations that take the control's internal
// records rather than an object.
#pragma once

#include <cstdint>

#include "listbox/core/ListState.h"
#include "listbox/render/RowRecord.h"

// Removes every item of a group (rows, elements, bitmaps); true when the
// group element exists. Renumbers the rows after the group when asked.
bool ClearGroupItems(ListState& state, std::int32_t groupHandle, bool renumber);

// Writes a record's eighteen item attributes onto an element, in order.
void WriteItemAttributes(XmlElement element, const RowRecord& record);
