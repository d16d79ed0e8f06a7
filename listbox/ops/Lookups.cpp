// Lookups, queries and saving the document.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"
#include "listbox/render/RowRecord.h"
#include "platform/controls/ListBox.h"
#include "platform/text/Gbk.h"

// The row's item data is its handle. Anything below 1 is refused, including LB_ERR (-1), which the
// list box returns for a row that does not exist, such as no selection.
bool QQListBox::GetSelectedItemInfo(ItemInfo& info, std::vector<std::int32_t>* serviceIcons) {
  ListState* state = FindListState(listWindow_);
  if (!state) return false;
  const auto handle = static_cast<std::int32_t>(SendMessageA(listWindow_, LB_GETITEMDATA, state->selectedRow, 0));
  if (handle < 1) return false;
  return GetItemInfo(handle, info, serviceIcons);
}

// Searches two levels, groups under the root and items under each group, and returns the first
// match in document order. Returns 0 when nothing matches.
std::int32_t QQListBox::FindItemByAttribute(const std::string& attributeName, const std::string& value) {
  ListState* state = FindListState(listWindow_);
  if (!state || !state->itemDocument) return 0;
  // Names and values are GBK here and UTF-8 in the document.
  const std::string name = GbkToUtf8(attributeName);
  for (XmlElement group : state->itemDocument->Root().children())
    for (XmlElement item : group.children())
      if (GetTextAttribute(item, name.c_str()) == value) return NumberAttribute(item, attr::kHandle);
  return 0;
}

// The attribute names are constants in UTF-8. They are turned into GBK because FindItemByAttribute
// expects GBK names and converts them back.
std::int32_t QQListBox::FindItemByNumber(const std::string& number) {
  return FindItemByAttribute(Utf8ToGbk(attr::kNumber.text), number);
}
std::int32_t QQListBox::FindItemByName(const std::string& name) {
  return FindItemByAttribute(Utf8ToGbk(attr::kName.text), name);
}
std::int32_t QQListBox::FindItemByRemark(const std::string& remark) {
  return FindItemByAttribute(Utf8ToGbk(attr::kRemark.text), remark);
}

// Only the root's direct children are compared, and the name must match exactly; the first match
// wins.
std::int32_t QQListBox::FindGroupByName(const std::string& name) {
  ListState* state = FindListState(listWindow_);
  if (!state || !state->itemDocument) return 0;
  for (XmlElement group : state->itemDocument->Root().children())
    if (GetTextAttribute(group, attr::kGroupName) == name) return NumberAttribute(group, attr::kHandle);
  return 0;
}

std::string QQListBox::GetGroupName(std::int32_t handle) {
  ListState* state = FindListState(listWindow_);
  if (!state || !state->itemDocument) return {};
  return GetTextAttribute(state->itemDocument->Element(handle), attr::kGroupName);
}

// Reads the row's item data directly, without looking up the list's state.
std::int32_t QQListBox::GetRowHandle(std::int32_t row) {
  return static_cast<std::int32_t>(SendMessageA(listWindow_, LB_GETITEMDATA, row, 0));
}

// An empty path is ignored. The caller is never told whether saving failed.
void QQListBox::SaveToFile(const std::string& path) {
  ListState* state = FindListState(listWindow_);
  if (!state || !state->itemDocument || path.empty()) return;
  // The whole document or nothing: written beside the target, then put in
  // its place, so a failure never leaves half a file or spoils an old one.
  const std::filesystem::path target(GbkToUtf8(path));
  std::filesystem::path temporary = target;
  // For example, "list.xml" is written first as "list.xml.part-1234", where 1234 is the process
  // id.
  temporary += ".part-" + std::to_string(getpid());
  bool written = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) {
      out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
      state->itemDocument->Save(out, true);
      out.close();
      // Checked after close, so an error while flushing the last data also counts as a failed
      // write.
      written = static_cast<bool>(out);
    }
  }
  // Errors go into this code rather than being thrown; any failure, in writing or in renaming,
  // deletes the partial file.
  std::error_code error;
  if (written) std::filesystem::rename(temporary, target, error);
  if (!written || error) std::filesystem::remove(temporary, error);
}
