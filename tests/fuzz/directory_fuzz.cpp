// Listing pages of any bytes at all: cut into a live list, which must
// hold no more groups than the page has headings.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/viewer/DirectoryList.h"
#include "listbox/core/ListRegistry.h"

namespace {

QQListBox& List() {
  // Built once, on the first call, and reused by every input; the window system is started and a
  // visible holder window is made before the list is created inside it.
  static QQListBox list = [] {
    StartWindowSystem();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "FuzzHolder";
    RegisterClassA(&wc);
    HWND holder = CreateWindowExA(0, "FuzzHolder", "", WS_VISIBLE, 0, 0, 128, 384, nullptr, nullptr, nullptr, nullptr);
    QQListBox made;
    made.CreateList(holder, {}, kSmallView);
    return made;
  }();
  return list;
}

// Counts overlapping matches too, since each search resumes one past the last hit: "aaa" holds
// "aa" twice.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QQListBox& list = List();
  const std::string page(reinterpret_cast<const char*>(data), size);
  const std::string box = BoxText(page);
  AddCategories(list, box);
  const ListState* state = FindListState(list.listWindow());
  std::size_t groups = 0;
  // Counts only the root's direct children, one per group the page added.
  for (XmlElement group : state->itemDocument->Root().children()) {
    (void)group;
    ++groups;
  }
  // Traps when the list holds more groups than the boxed text has box headings.
  if (groups > Count(box, "<div class='boxtop'")) __builtin_trap();
  // Called after the check, because the same list serves every later input.
  list.DeleteGroup();
  return 0;
}
