#include "listbox/core/Filter.h"

#include <array>
#include <memory>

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
    if (state.filter && !Matched(state, child)) continue;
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
  const bool enlarged = EnlargeRuleInForce(state);
  // Walking a group's items in document order visits places far apart in
  // memory, one after another; so the items are read in the order they
  // lie in memory instead, twice: first to hide those that lose their
  // rows and count the rest by group, then, once the groups know where
  // their rows start, to number them. That needs each group's items to
  // lie in memory in their order, as items added in turn do; when some do
  // not (a sorted group), the rows are made walking the groups instead.
  enum : std::uint8_t { kOpen = 1, kShown = 2, kItemsHadRows = 4 };
  struct GroupRows {
    std::uint8_t flags;
    std::int32_t next;  // the shown items counted, then the row of the next
  };
  // By a group's position, and set for groups only: the table is as long
  // as the document, but only the pages where groups are kept are ever
  // touched, and memory untouched costs nothing.
  const auto groups = std::make_unique_for_overwrite<GroupRows[]>(document.PositionCount());
  // A group's items have rows now exactly when rows lie between its
  // header and the next one shown, as the rows and 项目索引 agree. The
  // items of a group that has none need not be read to be hidden, nor
  // compared before they are numbered.
  GroupRows* lastShown = nullptr;
  std::int32_t lastHeader = 0;
  const auto itemRowsBefore = [&](std::int32_t header) {
    if (lastShown && header > lastHeader + 1) lastShown->flags |= kItemsHadRows;
  };
  for (XmlElement element : document.Root().children()) {
    const Item group(element);
    GroupRows& rowsOf = groups[document.Position(element)];
    rowsOf = {static_cast<std::uint8_t>((GroupShownOpen(state, group) ? kOpen : 0) | (state.filter ? 0 : kShown)), 0};
    if (const std::int32_t header = group.row(); header >= 0) {
      itemRowsBefore(header);
      lastShown = &rowsOf;
      lastHeader = header;
    }
  }
  itemRowsBefore(RowCount(state));
  bool inOrder = true;
  for (std::uint32_t position = 0; position < document.PositionCount(); ++position) {
    const XmlElement element = document.ItemAt(position);
    if (!element) continue;
    GroupRows& group = groups[document.Position(element.parent())];
    const bool matched = !state.filter || Matched(state, element);
    if (matched) group.flags |= kShown;
    if (matched && (group.flags & kOpen))
      ++group.next;
    else if (const Item item(element); (group.flags & kItemsHadRows) && item.row() != -1)
      item.setRow(-1);
    if (const XmlElement previous = element.previous_sibling(); previous && document.Position(previous) > position)
      inOrder = false;
  }
  if (!inOrder) {
    std::vector<ListBoxRow> rows;
    for (XmlElement group : document.Root().children()) {
      if (groups[document.Position(group)].flags & kShown)
        AppendGroupRows(state, Item(group), 0, selected, rows);
      else if (const Item hidden(group); hidden.row() != -1)
        hidden.setRow(-1);
    }
    ReplaceRows(state, 0, RowCount(state), rows);
    return;
  }
  std::int32_t row = 0;
  for (XmlElement element : document.Root().children()) {
    const Item group(element);
    GroupRows& rowsOf = groups[document.Position(element)];
    const std::int32_t header = rowsOf.flags & kShown ? row : -1;
    if (group.row() != header) group.setRow(header);
    if (header == -1) continue;
    row += 1 + rowsOf.next;
    rowsOf.next = header + 1;
  }
  // Every row is written below, once.
  const auto shown = std::make_unique_for_overwrite<ListBoxRow[]>(static_cast<std::size_t>(row));
  for (XmlElement element : document.Root().children())
    if (const std::int32_t header = Item(element).row(); header >= 0)
      shown[static_cast<std::size_t>(header)] = {document.HandleOf(element), kGroupRowHeight};
  for (std::uint32_t position = 0; position < document.PositionCount(); ++position) {
    const XmlElement element = document.ItemAt(position);
    if (!element) continue;
    GroupRows& group = groups[document.Position(element.parent())];
    if (!(group.flags & kOpen) || (state.filter && !Matched(state, element))) continue;
    const std::int32_t at = group.next++;
    if (const Item item(element); !(group.flags & kItemsHadRows) || item.row() != at) item.setRow(at);
    const std::int32_t handle = document.HandleOf(element);
    shown[static_cast<std::size_t>(at)] = {handle, enlarged && handle == selected ? kLargeRowHeight : state.itemRowHeight};
  }
  ReplaceRows(state, 0, RowCount(state), {shown.get(), static_cast<std::size_t>(row)});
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
  const ListBoxRow shown{state.itemDocument->HandleOf(element), state.itemRowHeight};
  ReplaceRows(state, row, 0, {&shown, 1});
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
