#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"

void QQListBox::SetEventHandlers(const ListEventHandlers& handlers) {
  // Every call replaces all nine.
  if (ListState* state = State()) state->handlers = handlers;
}
