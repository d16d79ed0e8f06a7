// A list's filter: while it is on, the rows show only the items whose
// texts contain the filter's text in any case (Unicode case folding),
// each under its group's header, and the groups with no such item not
// at all. The document stays whole: every operation still reads and
// changes all of it, and the rows follow.
//
// The rows while filtered: every group with a matching item, in document
// order, as a header; below it, unless the user closed it in this view,
// its matching items in order. A group opens and closes here in the view
// alone: its 已扩展 stays as it was, so clearing the filter brings back
// the groups as they were. Every element without a row has 项目索引 -1,
// groups included.
#pragma once

#include <absl/container/flat_hash_set.h>

#include <cstdint>
#include <string>
#include <vector>

#include "listbox/core/Item.h"
#include "listbox/core/ListState.h"
#include "platform/text/CaseFold.h"

struct ListFilter {
  std::string text;  // as the caller gave it
  FilterFields fields = kFilterAllFields;
  FoldedSearch search{""};  // the text as the document keeps it (UTF-8), folded
  // Whether the item kept at each document position matches: read only
  // for the items in the document, and written whenever one is made or
  // changed while the filter is on, so a position reused never misleads.
  std::vector<std::uint64_t> matches;
  absl::flat_hash_set<std::int32_t> closedGroups;  // closed in this view, by handle

  // What clearing the filter brings back.
  std::int32_t selectedBefore = 0;  // the selected row's handle, 0 for none
  std::int32_t topBefore = 0;       // the top row's handle
  std::int32_t topRowBefore = 0;
};

// Tests an item against the filter and keeps the answer.
bool TestItem(ListState& state, XmlElement item);
// Which items a new text needs tested: a text that contains the one
// before matches only where that one did, and a text contained in it
// matches at least there.
enum class ItemsToTest { kAll, kMatched, kUnmatched };
// Tests the items; true when any answer changed.
bool TestAllItems(ListState& state, ItemsToTest which);
// The answer kept for an item.
bool Matched(const ListState& state, XmlElement item);

// Whether a group shows its items: its 已扩展 without a filter, else not
// closed in the filtered view.
bool GroupShownOpen(const ListState& state, const Item& group);

// Every row laid out again from the document, as the filter (or, without
// one, 已扩展) says; the selected item keeps its selection if it still
// has a row.
void LayOutAllRows(ListState& state);
// Where the rows of a shown group end (or a hidden group's would start):
// the next shown header's row, or the row count.
std::int32_t RowAfterGroupRows(const ListState& state, const Item& group);
// A new item of `group` tested, and shown if it matches (its header too,
// when it is the group's first match).
void ShowItemIfMatched(ListState& state, const Item& group, XmlElement item);
// One group's rows laid out again, after its items changed, while the
// filter is on: its header appears or goes as its matches do.
// `testItems` tests each of its items again first.
void LayOutGroupRows(ListState& state, const Item& group, bool testItems);
