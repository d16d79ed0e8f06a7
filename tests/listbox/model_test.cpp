// Random sequences of every operation and of pointer input on a live list,
// filters going on, narrowing and off among them, checking after every
// step that the rows and the document agree, and that the selected row
// still shows the item it showed. A failing sequence prints its seed; run
// it alone with ZNV_MODEL_SEED=<seed>.
#include <glib.h>

#include <cstdlib>
#include <map>
#include <random>

#include "listbox/core/Filter.h"
#include "listbox/core/Rows.h"
#include "listbox/core/Values.h"
#include "tests/support/ListTest.h"

namespace {

constexpr int kSequences = 1000;
constexpr int kSteps = 60;

// Names that folding has something to do with; GBK holds them all.
const char* const kNames[] = {"i", "Σίσυφος", "ПЕРВЫЙ", "STRASSE", "新闻"};
// Filter texts that hit some of those names and their numbers.
const char* const kFilterTexts[] = {"i", "I", "1", "i1", "SET", "e", "σ", "первый", "新", "SS"};

std::string Folded(const std::string& utf8) {
  gchar* folded = g_utf8_casefold(utf8.c_str(), -1);
  std::string result(folded);
  g_free(folded);
  return result;
}

class Model : public ListTest {
 protected:
  std::int32_t RowHandleAt(std::int32_t row) {
    return static_cast<std::int32_t>(SendMessageA(list.listWindow(), LB_GETITEMDATA, row, 0));
  }

  // Whether an item matches the filter, found the slow way from its
  // attributes as stored.
  static bool Matches(XmlElement item, const std::string& foldedText) {
    for (const AttributeName& name : {attr::kName, attr::kNumber, attr::kRemark})
      if (Folded(GetRawAttribute(item, name)).find(foldedText) != std::string::npos) return true;
    return false;
  }

  // Every invariant of the rows and the document, as one message; empty
  // when all hold.
  std::string Broken() {
    ListState& state = State(list);
    const ListFilter* filter = state.filter.get();
    const std::string foldedText = filter ? Folded(GbkToUtf8(filter->text)) : "";
    std::vector<std::int32_t> expected;
    for (XmlElement group : state.itemDocument->Root().children()) {
      const std::int32_t handle = NumberAttribute(group, attr::kHandle);
      const bool open = filter ? !filter->closedGroups.contains(handle) : FlagAttribute(group, attr::kExpanded);
      std::vector<std::int32_t> shown;
      bool anyMatch = !filter;
      for (XmlElement item : group.children()) {
        const bool matched = !filter || Matches(item, foldedText);
        anyMatch = anyMatch || matched;
        if (open && matched) shown.push_back(NumberAttribute(item, attr::kHandle));
        else if (NumberAttribute(item, attr::kRowIndex) != -1) return "a hidden item has a row number";
      }
      if (!anyMatch) {
        if (NumberAttribute(group, attr::kRowIndex) != -1) return "a hidden group has a row number";
        continue;
      }
      expected.push_back(handle);
      expected.insert(expected.end(), shown.begin(), shown.end());
      // A group opens and closes in the filtered view alone.
      if (filter && expandedWhenFiltered.contains(handle) &&
          expandedWhenFiltered[handle] != FlagAttribute(group, attr::kExpanded))
        return "a filter changed a group's 已扩展";
    }
    const auto rows = Rows(list);
    if (rows.size() != expected.size()) return "row count " + std::to_string(rows.size()) + " != " + std::to_string(expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].handle != expected[i]) return "row " + std::to_string(i) + " out of document order";
      if (NumberAttribute(state.itemDocument->Element(rows[i].handle), attr::kRowIndex) != static_cast<std::int32_t>(i))
        return "row " + std::to_string(i) + " has the wrong 项目索引";
    }
    if (state.selectedRow >= static_cast<std::int32_t>(rows.size()) || state.selectedRow < -1) return "selected row out of range";
    if (state.hoveredRow >= static_cast<std::int32_t>(rows.size()) || state.hoveredRow < -1) return "hovered row out of range";
    const auto top = SendMessageA(list.listWindow(), LB_GETTOPINDEX, 0, 0);
    if (top < 0 || top > std::max<LRESULT>(0, static_cast<LRESULT>(rows.size()) - 1)) return "top row out of range";
    return {};
  }

  // Taken as a filter goes on: what clearing it must bring back when the
  // rows come back the same.
  struct BeforeFilter {
    std::vector<Row> rows;
    std::int32_t selectedRow = -1;
    LRESULT top = 0;
  };
  BeforeFilter TakeBeforeFilter() {
    expandedWhenFiltered.clear();
    for (XmlElement group : State(list).itemDocument->Root().children())
      expandedWhenFiltered[NumberAttribute(group, attr::kHandle)] = FlagAttribute(group, attr::kExpanded);
    return {Rows(list), State(list).selectedRow, SendMessageA(list.listWindow(), LB_GETTOPINDEX, 0, 0)};
  }

  std::map<std::int32_t, bool> expandedWhenFiltered;
  QQListBox list;
};

TEST_F(Model, random_sequences_keep_rows_and_document_in_step) {
  const char* only = std::getenv("ZNV_MODEL_SEED");
  const int first = only ? std::atoi(only) : 1;
  const int last = only ? first : kSequences;
  int totalAdded = 0, totalMostRows = 0;
  for (int seed = first; seed <= last; ++seed) {
    std::mt19937 random(static_cast<unsigned>(seed));
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    parent = TopLevel("parent", 0, 0, 128, 384);
    list = MakeList(pick(3), pick(2));
    const GdiLiveCounts baseline = GetGdiLiveCounts();
    int added = 0, mostRows = 0;
    const std::vector<std::uint8_t> icon(resources::DefaultAvatar().begin(), resources::DefaultAvatar().end());
    list.AddServiceIcon(icon);
    list.AddServiceIcon(icon);
    std::vector<std::int32_t> groups, items;
    BeforeFilter beforeFilter;
    auto anyGroup = [&] { return groups.empty() ? 0 : groups[pick(static_cast<int>(groups.size()))]; };
    auto anyItem = [&] { return items.empty() ? 0 : items[pick(static_cast<int>(items.size()))]; };
    auto anyHandle = [&] { return pick(2) ? anyItem() : anyGroup(); };
    auto forget = [&] {
      // Handles whose elements are gone are dropped from the pools.
      ItemDocument& document = *State(list).itemDocument;
      std::erase_if(groups, [&](std::int32_t h) { return !document.Element(h); });
      std::erase_if(items, [&](std::int32_t h) { return !document.Element(h); });
    };

    for (int step = 0; step < kSteps; ++step) {
      ListState& state = State(list);
      const std::int32_t selected = state.selectedRow >= 0 ? RowHandleAt(state.selectedRow) : 0;
      const int op = pick(29);  // 22 to 25 add items too: lists grow
      bool selectionMayMove = false;
      switch (op) {
        case 0: case 1: groups.push_back(list.AddGroup("g" + std::to_string(step), pick(2))); break;
        case 2: case 3: case 4: case 22: case 23: case 24: case 25: {
          ItemInfo info = Channel(anyGroup(), kNames[pick(std::size(kNames))] + std::to_string(step), pick(2));
          if (list.AddItem(info, pick(2) ? std::optional(std::vector<std::int32_t>{1, 2, 5}) : std::nullopt)) {
            items.push_back(info.itemHandle);
            ++added;
          }
          break;
        }
        case 5: list.RemoveItem(anyHandle()); break;
        case 6: pick(4) ? list.ClearItems(anyGroup()) : list.ClearItems(); break;
        case 7: pick(4) ? list.DeleteGroup(anyHandle()) : list.DeleteGroup(); break;
        case 8: list.ExpandGroup(anyHandle()); break;
        case 9: list.CollapseGroup(anyHandle()); break;
        case 10: pick(2) ? list.ExpandAllGroups() : list.CollapseAllGroups(); break;
        case 11: list.SelectItem(anyHandle()); selectionMayMove = true; break;
        case 12: case 13: {  // a click somewhere on the list, maybe a double one
          AdvanceClock(1000);
          const int x = pick(128), y = pick(384);
          Click(MouseButton::Left, x, y);
          if (pick(3) == 0) {
            AdvanceClock(50);
            Click(MouseButton::Left, x, y);
          }
          selectionMayMove = true;
          break;
        }
        case 14:  // the pointer moves, or the list is scrolled
          if (pick(2))
            SendMessageA(list.listWindow(), LB_SETTOPINDEX, pick(static_cast<int>(Rows(list).size()) + 1), 0);
          InjectMouseMove(pick(128), pick(400));
          RunUntilIdle();
          break;
        case 15: {
          ItemInfo info;
          info.itemHandle = anyHandle();
          info.name = "set";
          info.online = pick(2);
          list.SetItemInfo(info);
          break;
        }
        case 16: list.SetItemOnline(anyHandle(), pick(2) ? std::optional(20) : std::nullopt); break;
        case 17: list.SetItemOffline(anyHandle()); break;
        case 18: pick(2) ? list.StartAvatarFlash(anyHandle()) : list.StopAvatarFlash(anyHandle()); break;
        case 19: AdvanceClock(300); RunUntilIdle(); break;
        case 20: list.SortAllGroups(); selectionMayMove = true; break;
        case 21: pick(3) == 0 ? list.SetLargeView() : pick(2) ? list.SetMediumView(pick(2)) : list.SetSmallView(pick(2)); break;
        case 26: case 27: {  // a filter goes on or changes: a new text, or one more letter typed
          if (list.GetFilter().empty()) beforeFilter = TakeBeforeFilter();
          const std::string text = kFilterTexts[pick(std::size(kFilterTexts))];
          list.SetFilter(op == 26 || list.GetFilter().empty() ? Utf8ToGbk(text) : list.GetFilter() + Utf8ToGbk(text));
          break;
        }
        case 28: {
          const bool wasFiltered = !list.GetFilter().empty();
          list.ClearFilter();
          selectionMayMove = true;
          // Nothing changed the rows meanwhile: the view comes back as it was.
          if (wasFiltered && Rows(list) == beforeFilter.rows) {
            ASSERT_EQ(State(list).selectedRow, beforeFilter.selectedRow) << "seed " << seed << " step " << step;
            ASSERT_EQ(SendMessageA(list.listWindow(), LB_GETTOPINDEX, 0, 0), beforeFilter.top)
                << "seed " << seed << " step " << step;
          }
          break;
        }
      }
      forget();
      mostRows = std::max(mostRows, static_cast<int>(Rows(list).size()));
      const std::string broken = Broken();
      ASSERT_TRUE(broken.empty()) << "seed " << seed << " step " << step << " operation " << op << ": " << broken;
      // The selection stays with the item it showed, or goes with its row.
      if (!selectionMayMove && selected) {
        const ListState& after = State(list);
        const XmlElement element = after.itemDocument->Element(selected);
        const bool shown = element && NumberAttribute(element, attr::kRowIndex) >= 0;
        if (shown)
          ASSERT_EQ(after.selectedRow >= 0 ? RowHandleAt(after.selectedRow) : 0, selected)
              << "seed " << seed << " step " << step << " operation " << op;
        else
          ASSERT_EQ(after.selectedRow, -1) << "seed " << seed << " step " << step << " operation " << op;
      }
    }
    // Everything goes; every avatar goes with it, and the list's strip
    // and brush with the list.
    list.DeleteGroup();
    list.ClearFilter();
    AdvanceClock(300);
    RunUntilIdle();
    ASSERT_TRUE(Rows(list).empty()) << "seed " << seed;
    ASSERT_TRUE(TheFlashList().empty()) << "seed " << seed;
    DeleteObject(State(list).serviceIconStrip);
    State(list).serviceIconStrip = nullptr;
    DestroyWindow(parent);
    TheListRegistry().clear();
    ASSERT_EQ(GetGdiLiveCounts(), baseline) << "seed " << seed;
    totalAdded += added;
    totalMostRows = std::max(totalMostRows, mostRows);
  }
  // The sequences did real work.
  EXPECT_GT(totalAdded, 8 * (last - first + 1));
  EXPECT_GT(totalMostRows, 10);
}

}  // namespace
