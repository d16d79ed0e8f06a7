#include "listbox/core/Rows.h"

#include "listbox/core/ListRegistry.h"
#include "platform/controls/ListBox.h"

bool IsGroupHandle(ItemDocument* document, std::int32_t handle) {
  if (!document) return false;
  XmlElement element = document->Element(handle);
  return element && GetRawAttribute(element, attr::kKind) == std::string_view("分组");
}

void RenumberRowsAfter(ListState& state, std::int32_t row) {
  if (!state.itemDocument) return;
  const auto count = static_cast<std::int32_t>(SendMessageA(state.listWindow, LB_GETCOUNT, 0, 0));
  for (std::int32_t i = row + 1; i < count; ++i) {
    const auto handle = static_cast<std::int32_t>(SendMessageA(state.listWindow, LB_GETITEMDATA, i, 0));
    SetAttribute(state.itemDocument->Element(handle), attr::kRowIndex, i);
  }
}

std::string JoinNumbers(const std::vector<std::int32_t>& numbers) {
  std::string text;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i) text += ',';
    text += std::to_string(numbers[i]);
  }
  return text;
}

namespace {

void Describe(ListState& state, std::int32_t row, std::int32_t handle, std::int32_t height) {
  SendMessageA(state.listWindow, LB_SETITEMHEIGHT, row, height);
  SendMessageA(state.listWindow, LB_SETITEMDATA, row, handle);
  if (state.itemDocument) SetAttribute(state.itemDocument->Element(handle), attr::kRowIndex, row);
}

}  // namespace

std::int32_t AppendRow(ListState& state, std::int32_t handle, std::int32_t height) {
  const auto row = static_cast<std::int32_t>(SendMessageA(state.listWindow, LB_ADDSTRING, static_cast<WPARAM>(-1), 0));
  if (row < 0) return row;
  Describe(state, row, handle, height);
  return row;
}

std::int32_t InsertRow(ListState& state, std::int32_t index, std::int32_t handle, std::int32_t height) {
  const auto row = static_cast<std::int32_t>(SendMessageA(state.listWindow, LB_INSERTSTRING, index, 0));
  if (row < 0) return row;
  if (state.hoveredRow >= row) ++state.hoveredRow;
  if (state.selectedRow >= row) ++state.selectedRow;
  Describe(state, row, handle, height);
  return row;
}

void DeleteRow(ListState& state, std::int32_t index) {
  if (SendMessageA(state.listWindow, LB_DELETESTRING, index, 0) == LB_ERR) return;
  if (state.hoveredRow == index) {
    state.hoveredRow = -1;
    state.hoveredServiceIcon = 0;
  } else if (state.hoveredRow > index) {
    --state.hoveredRow;
  }
  if (state.selectedRow == index)
    state.selectedRow = -1;
  else if (state.selectedRow > index)
    --state.selectedRow;
}
