// Filtering the rows by a text, and clearing the filter.
#include "listbox/core/Filter.h"

#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/core/Rows.h"
#include "listbox/input/Interaction.h"
#include "platform/controls/ListBox.h"

namespace {

// Returns the index of the first visible row, as the list box reports it through LB_GETTOPINDEX.
std::int32_t TopRow(const ListState& state) {
  return static_cast<std::int32_t>(SendMessageA(state.listWindow, LB_GETTOPINDEX, 0, 0));
}

// What clearing the filter brings back, taken as it goes on.
void RememberView(ListState& state, ListFilter& filter) {
  // The selection and the top row are kept by handle, since a handle still finds its item after
  // the rows are laid out again; 0 stands for no selected row or an empty list.
  filter.selectedBefore = state.selectedRow >= 0 ? RowHandle(state, state.selectedRow) : 0;
  // The index is kept as well, as a fallback for when the top item has no row once the filter is
  // cleared.
  filter.topRowBefore = TopRow(state);
  filter.topBefore = RowCount(state) > 0 ? RowHandle(state, filter.topRowBefore) : 0;
}

}  // namespace

// Fails only when there is no state or no document; empty text clears the filter and still counts
// as success.
bool QQListBox::SetFilter(const std::string& text, FilterFields fields) {
  ListState* state = State();
  if (!state || !state->itemDocument) return false;
  if (text.empty()) {
    ClearFilter();
    return true;
  }
  std::shared_ptr<ListFilter> filter = state->filter;
  const bool wasOn = filter != nullptr;
  const bool sameFields = wasOn && filter->fields == fields;
  // The view is remembered only when a filter starts, before any rows change, so that ClearFilter
  // returns to the unfiltered view.
  if (!filter) {
    filter = std::make_shared<ListFilter>();
    RememberView(*state, *filter);
    state->filter = filter;
  }
  // Typing on tests only the matches so far; taking a letter back, only
  // the rest.
  FoldedSearch search(state->itemDocument->Stored(text));
  // This refers to the old folded text and is read before the new search is moved in. Going from
  // "ab" to "abc", only the old matches can still match; going from "abc" to "ab", every old match
  // stays a match, so only the rest are tested.
  const std::string& before = filter->search.folded();
  ItemsToTest which = ItemsToTest::kAll;
  if (sameFields && search.folded().find(before) != std::string::npos)
    which = ItemsToTest::kMatched;
  else if (sameFields && before.find(search.folded()) != std::string::npos)
    which = ItemsToTest::kUnmatched;
  filter->text = text;
  filter->fields = fields;
  filter->search = std::move(search);
  // The same matches as before leave the view as it is.
  if (!TestAllItems(*state, which) && wasOn && sameFields) return true;
  LayOutAllRows(*state);
  if (state->selectedRow >= 0)
    ScrollIntoView(*state, state->selectedRow);
  else
    SendMessageA(state->listWindow, LB_SETTOPINDEX, 0, 0);
  return true;
}

// The filter is taken out of the state before the layout, so the rows are laid out with no filter.
void QQListBox::ClearFilter() {
  ListState* state = State();
  if (!state || !state->filter) return;
  const std::shared_ptr<ListFilter> filter = std::move(state->filter);
  LayOutAllRows(*state);
  const Item selected = Item::Of(*state, filter->selectedBefore);
  // An item removed while the filter was on gives an empty Item and row -1, so the selection is
  // cleared.
  const std::int32_t row = selected ? selected.row() : -1;
  if (row != state->selectedRow) {
    if (row >= 0)
      MoveSelection(*state, row);
    else
      ClearSelection(*state);
  }
  const Item top = Item::Of(*state, filter->topBefore);
  // If the old top item is gone or has no row, the old index is used; for example, a removed top
  // item at index 5 leaves the view scrolled to 5.
  const std::int32_t topRow = top && top.row() >= 0 ? top.row() : filter->topRowBefore;
  SendMessageA(state->listWindow, LB_SETTOPINDEX, topRow, 0);
}

std::string QQListBox::GetFilter() const {
  const ListState* state = State();
  return state && state->filter ? state->filter->text : std::string();
}
