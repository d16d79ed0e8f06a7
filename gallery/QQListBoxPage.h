// The gallery's grouped-list page: real lists made with CreateList, each
// with a look of its own, named on the page ("List 1" to "List 4") above
// a caption of its view. The page's buttons act on one list, the picked
// one, framed on the page; every call they make is logged as
// "list 2 SetItemOnline 凤凰卫视中文台", beside the lists' events.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gallery/ListBoxPage.h"
#include "listbox/core/ListTypes.h"

constexpr int kPageLists = 4;

HWND CreateQQListBoxPage(LogLine log);
// The list named "List `number`" (1 to kPageLists) on the page.
HWND ListOfPage(int number);

// The list the buttons act on; List 1 at first. A click in a list picks
// it too, and `onClickPick` hears of it, so a picker can follow.
int PickedList();
void PickList(int number);
void OnClickPick(std::function<void(int)> onClickPick);

// A list's view as the page last set it: kLargeView, kMediumView or
// kSmallView, and whether the selected row is enlarged (a setting the
// large view keeps but ignores).
struct PageView {
  int mode = 0;
  bool enlarge = false;
};
PageView ViewOfPickedList();
void SetViewOfPickedList(PageView view);

// Operations a button can run on the picked list, on its selected item
// or the selected item's group.
const std::vector<std::string>& PageOperations();
void RunOnPickedList(const std::string& operation);
// Writes the picked list with SaveToFile to `utf8Path` and shows the file
// in the log.
void SavePickedList(const std::string& utf8Path);
