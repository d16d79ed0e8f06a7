// Opening and closing groups by call.
#include <cmath>
#include <optional>

#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/core/Rows.h"
#include "listbox/input/Interaction.h"
#include "listbox/render/PaintRow.h"
#include "listbox/render/RowRecord.h"

namespace {

// 已扩展 as a real number, compared with the tolerance of the control.
bool IsOne(XmlElement group) { return std::fabs(ReadReal(GetRawAttribute(group, attr::kExpanded)) - 1) <= 1e-7; }
bool IsZero(XmlElement group) { return std::fabs(ReadReal(GetRawAttribute(group, attr::kExpanded))) <= 1e-7; }

// A group's header at `row` and its shown items in the rows below it;
// answers the row after them.
std::int32_t NumberGroup(XmlElement group, std::int32_t row) {
  SetAttribute(group, attr::kRowIndex, row);
  for (XmlElement item : group.children())
    if (NumberAttribute(item, attr::kRowIndex) != -1) SetAttribute(item, attr::kRowIndex, ++row);
  return row + 1;
}

bool ChangeGroup(HWND listWindow, std::int32_t handle, bool expand) {
  // 1-2
  ListState* state = FindListState(listWindow);
  if (!state || !IsGroupHandle(state->itemDocument.get(), handle)) return false;
  const XmlElement group = state->itemDocument->Element(handle);
  // 3: a group that is already so is left alone, and still answers true.
  if (expand ? IsOne(group) : IsZero(group)) return true;
  // 4-5
  if (expand)
    ExpandGroupRows(*state, handle);
  else
    CollapseGroupRows(*state, handle);
  PaintRow(listWindow, NumberAttribute(state->itemDocument->Element(handle), attr::kRowIndex));
  return true;
}

void ChangeAllGroups(HWND listWindow, bool expand) {
  ListState* state = FindListState(listWindow);
  if (!state || !state->itemDocument) return;
  const XmlElement root = state->itemDocument->Root();
  // First pass: the rows; second: every header, at its row as it now is.
  // Renumbering after each group, as a single change does, would rewrite
  // every later row once per group. Instead each group is numbered as it
  // is reached, before its own change reads its rows: the same numbers.
  std::int32_t row = 0;
  std::optional<RedrawHeld> held(state->listWindow);
  for (XmlElement group : root.children()) {
    const std::int32_t next = NumberGroup(group, row);
    const std::int32_t handle = NumberAttribute(group, attr::kHandle);
    // Opening answers the last row it made, closing the group's own row.
    if (expand && IsZero(group))
      row = OpenGroupRows(*state, handle) + 1;
    else if (!expand && IsOne(group))
      row = CloseGroupRows(*state, handle) + 1;
    else
      row = next;
  }
  held.reset();
  for (XmlElement group : root.children()) PaintRow(listWindow, NumberAttribute(group, attr::kRowIndex));
}

}  // namespace

bool QQListBox::ExpandGroup(std::int32_t handle) { return ChangeGroup(listWindow_, handle, true); }
bool QQListBox::CollapseGroup(std::int32_t handle) { return ChangeGroup(listWindow_, handle, false); }
void QQListBox::ExpandAllGroups() { ChangeAllGroups(listWindow_, true); }
void QQListBox::CollapseAllGroups() { ChangeAllGroups(listWindow_, false); }
