// The list-box rows of a list, kept in step with the document: every
// routine that adds or removes a row lives here, so the row rules hold
// in one place.
//
// Rows: a row's item data is its element's handle, and the element's
// 项目索引 is the row's index. The control's hovered and selected rows
// follow their rows: a row inserted at or above one moves it down, a row
// deleted above it moves it up, and deleting its own row leaves it at -1
// (the hovered service icon goes with the hovered row).
#pragma once

#include <cstdint>
#include <span>

#include "listbox/core/ListState.h"
#include "platform/controls/ListBox.h"

// True when the handle's element is a group ("分组", byte for byte).
bool IsGroupHandle(const ListState& state, std::int32_t handle);
// The handle a row shows: its item data.
std::int32_t RowHandle(const ListState& state, std::int32_t row);
// How many rows the list box has, and where one lies in its client area.
std::int32_t RowCount(const ListState& state);
RECT RowRect(const ListState& state, std::int32_t row);
// Rewrites 项目索引 of every row after `row` from the list-box order.
void RenumberRowsAfter(ListState& state, std::int32_t row);

// A row for `handle` at the end; answers its index. No renumbering is
// needed below it.
std::int32_t AppendRow(ListState& state, std::int32_t handle, std::int32_t height);
// A row for `handle` at `index`. The rows after it move down and must be
// renumbered by the caller (RenumberRowsAfter), once for a batch.
std::int32_t InsertRow(ListState& state, std::int32_t index, std::int32_t handle, std::int32_t height);
// Deletes row `index`; the rows after it move up and must be renumbered
// by the caller. The element's 项目索引 is the caller's to set.
void DeleteRow(ListState& state, std::int32_t index);

// Rows [at, at + count) give way to `rows` in one step. The caller has
// written 项目索引 of every element concerned: the new rows' from `at`
// on, -1 for those that lost theirs. The rows after move up or down and
// are renumbered here; a hovered row among those replaced is dropped and a
// selected one follows its element to its new row, if it has one.
void ReplaceRows(ListState& state, std::int32_t at, std::int32_t count, std::span<const ListBoxRow> rows);

// The enlarge rule: the selected item row is 54 pixels high in the medium
// and small views when the list's flag is set.
bool EnlargeRuleInForce(const ListState& state);

// Holds the list box's redrawing while rows go in or out one by one: it
// redraws and sets its scroll bar once, when the hold ends.
class RedrawHeld {
 public:
  explicit RedrawHeld(HWND list) : list_(list) { SendMessageA(list_, WM_SETREDRAW, FALSE, 0); }
  ~RedrawHeld() { SendMessageA(list_, WM_SETREDRAW, TRUE, 0); }
  RedrawHeld(const RedrawHeld&) = delete;
  RedrawHeld& operator=(const RedrawHeld&) = delete;

 private:
  HWND list_;
};
