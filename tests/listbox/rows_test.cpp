// The row routines: renumbering, and the hovered and selected rows that
// follow their rows through insertions and deletions.
#include "listbox/core/Rows.h"
#include "listbox/core/Values.h"
#include "tests/support/ListTest.h"

namespace {

class Rows : public ListTest {};

TEST_F(Rows, renumbering_rewrites_the_rows_after_the_one_given) {
  QQListBox list = MakeList();
  for (const char* name : {"A", "B", "C"}) list.AddGroup(name);
  ListState& state = State(list);
  // The groups got handles 10001 to 10003 in order; each row index is set to 7, so any rewritten
  // index shows.
  for (std::int32_t h : {10001, 10002, 10003}) SetAttribute(state.itemDocument->Element(h), attr::kRowIndex, 7);
  RenumberRowsAfter(state, 2);  // the last row: nothing after it
  EXPECT_EQ(Attribute(list, 10003, "项目索引"), "7");
  // Only rows after 0 are rewritten: row 0 keeps 7, and row 1 gets 1.
  RenumberRowsAfter(state, 0);
  EXPECT_EQ(Attribute(list, 10001, "项目索引"), "7");
  EXPECT_EQ(Attribute(list, 10002, "项目索引"), "1");
  RenumberRowsAfter(state, -1);  // every row
  EXPECT_EQ(Attribute(list, 10001, "项目索引"), "0");
  EXPECT_EQ(Attribute(list, 10003, "项目索引"), "2");
}

struct Change {
  const char* name;
  bool insert;
  std::int32_t row;
  std::int32_t hovered, selected;  // after the change; both start on row 2
  // The hovered service icon starts at 2 and drops to 0 only when the hovered row itself is
  // deleted.
  std::int32_t hoveredIcon;
};

TEST_F(Rows, hovered_and_selected_rows_follow_their_rows) {
  // Inserting at their row pushes them down just as inserting above does; deleting their row
  // leaves both at -1.
  const Change cases[] = {
      {"insert above", true, 0, 3, 3, 2},
      {"insert at their row", true, 2, 3, 3, 2},
      {"insert below", true, 3, 2, 2, 2},
      {"delete above", false, 1, 1, 1, 2},
      {"delete their row", false, 2, -1, -1, 0},
      {"delete below", false, 3, 2, 2, 2},
  };
  for (const Change& c : cases) {
    SCOPED_TRACE(c.name);
    QQListBox list = MakeList();
    for (const char* name : {"A", "B", "C", "D"}) list.AddGroup(name);
    ListState& state = State(list);
    state.hoveredRow = state.selectedRow = 2;
    state.hoveredServiceIcon = 2;
    if (c.insert)
      InsertRow(state, c.row, list.NewHandle(), 24);
    else
      DeleteRow(state, c.row);
    EXPECT_EQ(state.hoveredRow, c.hovered);
    EXPECT_EQ(state.selectedRow, c.selected);
    EXPECT_EQ(state.hoveredServiceIcon, c.hoveredIcon);
  }
}

TEST_F(Rows, join_numbers) {
  EXPECT_EQ(JoinNumbers({3, 7, 12}), "3,7,12");
  EXPECT_EQ(JoinNumbers({-1}), "-1");
  // No numbers give an empty string, though ParseIconNumbers reads "" back as {0}.
  EXPECT_EQ(JoinNumbers({}), "");
}

}  // namespace
