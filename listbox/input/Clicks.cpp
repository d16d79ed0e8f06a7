// Clicks and their events, and the service icon under the mouse.
#include "listbox/core/Item.h"
#include "listbox/core/Rows.h"
#include "listbox/input/Interaction.h"
#include "listbox/render/PaintRow.h"
#include "listbox/render/ServiceIcons.h"
#include "platform/controls/ListBox.h"

void Raise(const ListEventHandler& slot, std::int32_t handle, std::int32_t x, std::int32_t y) {
  if (!slot) return;
  const ListEventHandler handler = slot;
  handler(handle, x, y);
}

namespace {

// The 1-based position, in layout order, of the first icon rectangle that
// holds (rx, ry) strictly inside; 0 for none.
std::size_t IconAt(const std::vector<RECT>& rectangles, std::int32_t rx, std::int32_t ry) {
  for (std::size_t i = 0; i < rectangles.size(); ++i) {
    const RECT& r = rectangles[i];
    if (r.left < rx && rx < r.right && r.top < ry && ry < r.bottom) return i + 1;
  }
  return 0;
}

// A click on a header opens or closes the group, repaints the header's
// arrow, and only then tells the handler.
void ToggleGroup(ListState& state, std::int32_t handle, std::int32_t x, std::int32_t y) {
  ToggleGroupRows(state, handle);
  Raise(state.handlers.onGroupClick, handle, x, y);
}

// An item with service icons is tested in its row's coordinates: a click
// on an icon is the icon's event, anywhere else an item click with the
// position in the row.
void ClickItem(ListState& state, std::int32_t handle, const RowRecord& item, std::int32_t row, std::int32_t x,
               std::int32_t y) {
  if (item.serviceIconCount == 0) {
    Raise(state.handlers.onItemClick, handle, x, y);
    return;
  }
  const RECT rect = RowRect(state, row);
  const std::int32_t rx = x - rect.left, ry = y - rect.top;
  std::vector<RECT> rectangles;
  std::vector<std::int32_t> numbers;
  LayoutServiceIcons(state.serviceIconCount, item.serviceIconCount, item.serviceIcons, rect, rectangles, numbers);
  if (const std::size_t k = IconAt(rectangles, rx, ry)) {
    Raise(state.handlers.onServiceIconClick, handle, numbers[k - 1], 0);
    return;
  }
  Raise(state.handlers.onItemClick, handle, rx, ry);
}

}  // namespace

void DispatchClick(ListState& state, UINT message, std::int32_t row, std::int32_t x, std::int32_t y) {
  const std::int32_t handle = RowHandle(state, row);
  RowRecord record;
  if (!ReadRowRecord(state, handle, record)) return;
  if (message == WM_LBUTTONDBLCLK)
    Raise(record.IsGroup() ? state.handlers.onGroupDoubleClick : state.handlers.onItemDoubleClick, handle, x, y);
  else if (record.IsGroup())
    ToggleGroup(state, handle, x, y);
  else
    ClickItem(state, handle, record, row, x, y);
}

void DispatchDoubleClickRelease(ListState& state, std::int32_t row, std::int32_t x, std::int32_t y) {
  const std::int32_t handle = RowHandle(state, row);
  RowRecord record;
  if (!ReadRowRecord(state, handle, record)) return;
  if (record.IsGroup())
    Raise(state.handlers.onGroupClick, handle, x, y);
  else
    ClickItem(state, handle, record, row, x, y);
}

void TrackServiceIconHover(ListState& state, std::int32_t row, std::int32_t x, std::int32_t y) {
  const Item item = Item::Of(state, RowHandle(state, row));
  const std::int32_t count = item.serviceIconCount();
  if (count == 0) return;
  const RECT rect = RowRect(state, row);
  std::vector<RECT> rectangles;
  std::vector<std::int32_t> numbers;
  LayoutServiceIcons(state.serviceIconCount, count, item.serviceIcons(), rect, rectangles, numbers);
  const auto k = static_cast<std::int32_t>(IconAt(rectangles, x - rect.left, y - rect.top));
  if (k != state.hoveredServiceIcon) PaintRow(state, row, nullptr, nullptr, k);
}
