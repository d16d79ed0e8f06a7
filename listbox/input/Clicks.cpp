// Clicks and their events, and opening and closing groups.
#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/core/Rows.h"
#include "listbox/input/Interaction.h"
#include "listbox/input/WindowProcs.h"
#include "listbox/render/PaintRow.h"
#include "listbox/render/RowRecord.h"
#include "listbox/render/ServiceIcons.h"
#include "platform/controls/ListBox.h"

std::int32_t RowHandle(const ListState& state, std::int32_t row) {
  return static_cast<std::int32_t>(SendMessageA(state.listWindow, LB_GETITEMDATA, row, 0));
}

void Raise(const ListEventHandler& slot, std::int32_t handle, std::int32_t x, std::int32_t y) {
  if (!slot) return;
  const ListEventHandler handler = slot;
  handler(handle, x, y);
}

void QQListBox::SetEventHandlers(const ListEventHandlers& handlers) {
  ListState* state = FindListState(listWindow_);
  if (!state) return;
  // Every call replaces all nine.
  state->onItemClick = handlers.onItemClick;
  state->onItemDoubleClick = handlers.onItemDoubleClick;
  state->onItemRightDown = handlers.onItemRightDown;
  state->onRowEnter = handlers.onRowEnter;
  state->onRowLeave = handlers.onRowLeave;
  state->onGroupClick = handlers.onGroupClick;
  state->onGroupDoubleClick = handlers.onGroupDoubleClick;
  state->onGroupRightDown = handlers.onGroupRightDown;
  state->onServiceIconClick = handlers.onServiceIconClick;
}

namespace {

RECT RowRect(const ListState& state, std::int32_t row) {
  RECT rect{};
  SendMessageA(state.listWindow, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
  return rect;
}

// The 1-based position, in layout order, of the first icon rectangle that
// holds (rx, ry) strictly inside; 0 for none.
std::size_t IconAt(const std::vector<RECT>& rectangles, std::int32_t rx, std::int32_t ry) {
  for (std::size_t i = 0; i < rectangles.size(); ++i) {
    const RECT& r = rectangles[i];
    if (r.left < rx && rx < r.right && r.top < ry && ry < r.bottom) return i + 1;
  }
  return 0;
}

}  // namespace

void DispatchClick(ListState& state, UINT message, std::int32_t row, std::int32_t x, std::int32_t y) {
  // 1
  const std::int32_t h = RowHandle(state, row);
  RowRecord record;
  if (!ReadRowRecord(state.listWindow, h, record)) return;
  // 5
  if (message == WM_LBUTTONDBLCLK) {
    Raise(record.IsGroup() ? state.onGroupDoubleClick : state.onItemDoubleClick, h, x, y);
    return;
  }
  // 2
  if (record.IsGroup()) {
    if (record.expanded)
      CollapseGroupRows(state, h);
    else
      ExpandGroupRows(state, h);
    SendMessageA(state.listWindow, WM_REPAINT_ROW, record.rowIndex, 0);
    Raise(state.onGroupClick, h, x, y);
    return;
  }
  // 4
  if (record.serviceIconCount == 0) {
    Raise(state.onItemClick, h, x, y);
    return;
  }
  // 3: in row coordinates, where the icons are tested.
  const RECT rect = RowRect(state, row);
  const std::int32_t rx = x - rect.left, ry = y - rect.top;
  std::vector<RECT> rectangles;
  std::vector<std::int32_t> numbers;
  LayoutServiceIcons(state.serviceIconCount, record.serviceIconCount, record.serviceIcons, rect, rectangles, numbers);
  if (const std::size_t k = IconAt(rectangles, rx, ry)) {
    Raise(state.onServiceIconClick, h, numbers[k - 1], 0);
    return;
  }
  Raise(state.onItemClick, h, rx, ry);
}

void TrackServiceIconHover(ListState& state, std::int32_t row, std::int32_t x, std::int32_t y) {
  // 1-2
  const std::int32_t h = RowHandle(state, row);
  const XmlElement element = state.itemDocument ? state.itemDocument->Element(h) : XmlElement();
  const std::int32_t count = NumberAttribute(element, attr::kServiceIconCount);
  if (count == 0) return;
  const std::vector<std::int32_t> icons = ParseIconNumbers(GetRawAttribute(element, attr::kServiceIcons));
  // 3-4
  const RECT rect = RowRect(state, row);
  std::vector<RECT> rectangles;
  std::vector<std::int32_t> numbers;
  LayoutServiceIcons(state.serviceIconCount, count, icons, rect, rectangles, numbers);
  const auto k = static_cast<std::int32_t>(IconAt(rectangles, x - rect.left, y - rect.top));
  // 5
  if (k != state.hoveredServiceIcon) PaintRow(state.listWindow, row, nullptr, nullptr, k);
}

std::int32_t OpenGroupRows(ListState& state, std::int32_t groupHandle) {
  // 1
  const XmlElement group = state.itemDocument->Element(groupHandle);
  std::int32_t v = NumberAttribute(group, attr::kRowIndex);
  SetAttribute(group, attr::kExpanded, 1);
  // 2-3: each item right below the one before, its row numbered.
  for (XmlElement child : group.children()) {
    const std::int32_t handle = NumberAttribute(child, attr::kHandle);
    const std::int32_t height = state.itemRowHeight;
    v = InsertRow(state, v + 1, handle, height);
    if (v == state.selectedRow && EnlargeRuleInForce(state))
      SendMessageA(state.listWindow, LB_SETITEMHEIGHT, v, kLargeRowHeight);
  }
  return v;
}

std::int32_t CloseGroupRows(ListState& state, std::int32_t groupHandle) {
  // 1
  const XmlElement group = state.itemDocument->Element(groupHandle);
  const std::int32_t b = NumberAttribute(group, attr::kRowIndex);
  SetAttribute(group, attr::kExpanded, 0);
  // 2: last to first, so the rows still to go stay where they are numbered.
  for (XmlElement child = group.last_child(); child; child = child.previous_sibling()) {
    const std::int32_t r = NumberAttribute(child, attr::kRowIndex);
    SetAttribute(child, attr::kRowIndex, -1);
    DeleteRow(state, r);
  }
  return b;
}

void ExpandGroupRows(ListState& state, std::int32_t groupHandle) {
  if (!state.itemDocument) return;
  const RedrawHeld held(state.listWindow);
  // 1-3, then 4
  RenumberRowsAfter(state, OpenGroupRows(state, groupHandle));
}

void CollapseGroupRows(ListState& state, std::int32_t groupHandle) {
  if (!state.itemDocument) return;
  const RedrawHeld held(state.listWindow);
  // 1-2, then 3
  RenumberRowsAfter(state, CloseGroupRows(state, groupHandle));
}
