#include "listbox/core/Filter.h"

#include <array>

#include "listbox/core/Rows.h"
#include "platform/controls/ListBox.h"

namespace {

bool FoundInField(ListFilter& filter, const ItemDocument& document, XmlElement item, AttributeName name) {
  std::array<char, 12> digits;
  return filter.search.FoundIn(document.StoredText(item, name, digits));
}

bool Matches(ListFilter& filter, const ItemDocument& document, XmlElement item) {
  return ((filter.fields & kFilterName) && FoundInField(filter, document, item, attr::kName)) ||
         ((filter.fields & kFilterNumber) && FoundInField(filter, document, item, attr::kNumber)) ||
         ((filter.fields & kFilterRemark) && FoundInField(filter, document, item, attr::kRemark));
}

// The handle of the selected row, 0 when none is selected.
std::int32_t SelectedHandle(const ListState& state) {
  return state.selectedRow >= 0 ? RowHandle(state, state.selectedRow) : 0;
}

// Appends a group's rows as the view shows it, writing each element's
// 项目索引 (its row, counted from `firstRow`, or -1).
void LayOutGroup(const ListState& state, const Item& group, std::int32_t firstRow, std::int32_t selected,
                 std::vector<ListBoxRow>& rows) {
  const bool filtered = state.filter != nullptr;
  const bool open = GroupShownOpen(state, group);
  const bool enlarged = EnlargeRuleInForce(state);
  const std::size_t header = rows.size();
  rows.push_back({group.handle(), kGroupRowHeight});
  bool anyMatch = false;
  for (XmlElement child : group.element().children()) {
    const Item item(child);
    const bool matched = !filtered || Matched(state, child);
    anyMatch = anyMatch || matched;
    if (!open || !matched) {
      if (item.row() != -1) item.setRow(-1);
      continue;
    }
    const std::int32_t row = firstRow + static_cast<std::int32_t>(rows.size());
    const std::int32_t handle = item.handle();
    if (item.row() != row) item.setRow(row);
    rows.push_back({handle, enlarged && handle == selected ? kLargeRowHeight : state.itemRowHeight});
  }
  const std::int32_t headerRow = filtered && !anyMatch ? -1 : firstRow + static_cast<std::int32_t>(header);
  if (headerRow == -1) rows.pop_back();
  if (group.row() != headerRow) group.setRow(headerRow);
}

}  // namespace

bool TestItem(ListState& state, XmlElement item) {
  ListFilter& filter = *state.filter;
  const std::uint32_t position = state.itemDocument->Position(item);
  if (position / 64 >= filter.matches.size()) filter.matches.resize(state.itemDocument->PositionCount() / 64 + 1);
  const bool matched = Matches(filter, *state.itemDocument, item);
  std::uint64_t& word = filter.matches[position / 64];
  const std::uint64_t bit = std::uint64_t(1) << (position % 64);
  word = matched ? word | bit : word & ~bit;
  return matched;
}

bool Matched(const ListState& state, XmlElement item) {
  const std::vector<std::uint64_t>& matches = state.filter->matches;
  const std::uint32_t position = state.itemDocument->Position(item);
  return position / 64 < matches.size() && (matches[position / 64] >> (position % 64) & 1);
}

bool GroupShownOpen(const ListState& state, const Item& group) {
  return state.filter ? !state.filter->closedGroups.contains(group.handle()) : group.expanded();
}

void LayOutAllRows(ListState& state) {
  if (!state.itemDocument) return;
  const std::int32_t selected = SelectedHandle(state);
  std::vector<ListBoxRow> rows;
  for (XmlElement group : state.itemDocument->Root().children())
    LayOutGroup(state, Item(group), 0, selected, rows);
  ReplaceRows(state, 0, RowCount(state), rows);
}

std::int32_t RowAfterGroupRows(const ListState& state, const Item& group) {
  for (XmlElement after = group.element().next_sibling(); after; after = after.next_sibling())
    if (const std::int32_t row = Item(after).row(); row >= 0) return row;
  return RowCount(state);
}

void ShowItemIfMatched(ListState& state, const Item& group, XmlElement element) {
  if (!TestItem(state, element)) return;
  if (group.row() < 0) {
    LayOutGroupRows(state, group, false);
    return;
  }
  if (!GroupShownOpen(state, group)) return;
  const Item item(element);
  const std::int32_t row = RowAfterGroupRows(state, group);
  item.setRow(row);
  ReplaceRows(state, row, 0, {{item.handle(), state.itemRowHeight}});
}

void LayOutGroupRows(ListState& state, const Item& group, bool testItems) {
  if (testItems)
    for (XmlElement child : group.element().children()) TestItem(state, child);
  const std::int32_t next = RowAfterGroupRows(state, group);
  const std::int32_t first = group.row() >= 0 ? group.row() : next;
  std::vector<ListBoxRow> rows;
  LayOutGroup(state, group, first, SelectedHandle(state), rows);
  ReplaceRows(state, first, next - first, rows);
}
