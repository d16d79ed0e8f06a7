// Selecting an item by call.
#include "listbox/QQListBox.h"
#include "listbox/core/Item.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/input/Interaction.h"

// Does nothing for a handle below 1, for an item with no row, or for the row that is already
// selected, so MoveSelection runs only on a real change.
void QQListBox::SelectItem(std::int32_t handle) {
  if (handle < 1) return;
  ListState* state = State();
  RowRecord record;
  if (!state || !ReadRowRecord(*state, handle, record)) return;
  if (record.rowIndex == -1 || record.rowIndex == state->selectedRow) return;
  MoveSelection(*state, record.rowIndex);
}
