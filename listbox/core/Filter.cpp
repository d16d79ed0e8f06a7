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

// Keeps an answer; true when it differs from the one kept before.
bool KeepAnswer(ListFilter& filter, std::uint32_t position, bool matched) {
  std::uint64_t& word = filter.matches[position / 64];
  const std::uint64_t bit = std::uint64_t(1) << (position % 64);
  const bool changed = ((word & bit) != 0) != matched;
  word = matched ? word | bit : word & ~bit;
  return changed;
}

// The handle of the selected row, 0 when none is selected.
std::int32_t SelectedHandle(const ListState& state) {
  return state.selectedRow >= 0 ? RowHandle(state, state.selectedRow) : 0;
}

// Whether an item has a row in the view; its group's openness is asked
// of the caller, who knows it.
bool ItemShown(const ListState& state, XmlElement item, bool groupOpen) {
  return groupOpen && (!state.filter || Matched(state, item));
}

// Appends the rows of a group that has some, as the view shows it,
// writing each shown element's 项目索引 (its row, counted from
// `firstRow`). Items it does not show must have -1 already.
void AppendGroupRows(const ListState& state, const Item& group, std::int32_t firstRow, std::int32_t selected,
                     std::vector<ListBoxRow>& rows) {
  const ItemDocument& document = *state.itemDocument;
  const bool open = GroupShownOpen(state, group);
  const bool enlarged = EnlargeRuleInForce(state);
  const auto rowOf = [&] { return firstRow + static_cast<std::int32_t>(rows.size()); };
  if (group.row() != rowOf()) group.setRow(rowOf());
  rows.push_back({document.HandleOf(group.element()), kGroupRowHeight});
  if (!open) return;
  for (XmlElement child : group.element().children()) {
    if (!ItemShown(state, child, true)) continue;
    const Item item(child);
    if (item.row() != rowOf()) item.setRow(rowOf());
    const std::int32_t handle = document.HandleOf(child);
    rows.push_back({handle, enlarged && handle == selected ? kLargeRowHeight : state.itemRowHeight});
  }
}

// Lays out one group: its items hidden first, then its rows if it has any.
void LayOutGroup(const ListState& state, const Item& group, std::int32_t firstRow, std::int32_t selected,
                 std::vector<ListBoxRow>& rows) {
  const bool open = GroupShownOpen(state, group);
  bool anyMatch = !state.filter;
  for (XmlElement child : group.element().children()) {
    anyMatch = anyMatch || Matched(state, child);
    if (const Item item(child); !ItemShown(state, child, open) && item.row() != -1) item.setRow(-1);
  }
  if (anyMatch)
    AppendGroupRows(state, group, firstRow, selected, rows);
  else if (group.row() != -1)
    group.setRow(-1);
}

}  // namespace

bool TestItem(ListState& state, XmlElement item) {
  ListFilter& filter = *state.filter;
  const std::uint32_t position = state.itemDocument->Position(item);
  if (position / 64 >= filter.matches.size()) filter.matches.resize(state.itemDocument->PositionCount() / 64 + 1);
  const bool matched = Matches(filter, *state.itemDocument, item);
  KeepAnswer(filter, position, matched);
  return matched;
}

bool TestAllItems(ListState& state, ItemsToTest which) {
  ListFilter& filter = *state.filter;
  ItemDocument& document = *state.itemDocument;
  filter.matches.resize(document.PositionCount() / 64 + 1);
  bool changed = false;
  for (std::uint32_t word = 0; word < filter.matches.size(); ++word) {
    // The positions to test, 64 at a time: whole words are passed over.
    const std::uint64_t kept = filter.matches[word];
    const std::uint64_t toTest = which == ItemsToTest::kMatched ? kept : which == ItemsToTest::kUnmatched ? ~kept : ~0ull;
    if (toTest == 0) continue;
    const std::uint32_t end = std::min<std::uint32_t>((word + 1) * 64, document.PositionCount());
    for (std::uint32_t position = word * 64; position < end; ++position) {
      if (!(toTest >> (position % 64) & 1)) continue;
      const XmlElement item = document.ItemAt(position);
      if (item) changed |= KeepAnswer(filter, position, Matches(filter, document, item));
    }
  }
  return changed;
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
  ItemDocument& document = *state.itemDocument;
  const std::int32_t selected = SelectedHandle(state);
  // First the items that lose their rows, and the groups that have
  // matches, in the order the document lies in memory; then the rows, in
  // document order, which visits only the items that have one.
  enum : std::uint8_t { kOpen = 1, kShown = 2 };
  std::vector<std::uint8_t> groups(document.PositionCount());  // by a group's position
  for (XmlElement group : document.Root().children())
    groups[document.Position(group)] = (GroupShownOpen(state, Item(group)) ? kOpen : 0) | (state.filter ? 0 : kShown);
  for (std::uint32_t position = 0; position < document.PositionCount(); ++position) {
    const XmlElement element = document.ItemAt(position);
    if (!element) continue;
    std::uint8_t& group = groups[document.Position(element.parent())];
    const bool matched = !state.filter || Matched(state, element);
    if (matched) group |= kShown;
    if (const Item item(element); !(matched && (group & kOpen)) && item.row() != -1) item.setRow(-1);
  }
  std::vector<ListBoxRow> rows;
  for (XmlElement group : document.Root().children()) {
    if (groups[document.Position(group)] & kShown)
      AppendGroupRows(state, Item(group), 0, selected, rows);
    else if (const Item hidden(group); hidden.row() != -1)
      hidden.setRow(-1);
  }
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
  ReplaceRows(state, row, 0, {{state.itemDocument->HandleOf(element), state.itemRowHeight}});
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
