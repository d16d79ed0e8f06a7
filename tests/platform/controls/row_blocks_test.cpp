// The rows of a list box against a plain vector, through many random edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/controls/detail/RowBlocks.h"

namespace {

// Rows are kept as plain values in a vector, beside the RowBlocks under test, and every edit is
// made to both.
struct Row {
  int height;
  LPARAM data;
};

// Walks the model and adds up heights into a running top, then checks Count, Data, Height and Top
// for each row. Zero-height rows cover no pixel, so IndexAt is checked only on the first and last
// pixel of rows with height. Example: heights 3, 0 and 5 give tops 0, 3 and 3, IndexAt(3) is 2 and
// IndexAt(7) is 2. Both one past the last pixel (8) and -1 must give Count.
void ExpectSame(const RowBlocks& blocks, const std::vector<Row>& model) {
  ASSERT_EQ(blocks.Count(), static_cast<int>(model.size()));
  // A 64-bit running sum, so that the total of thousands of rows cannot overflow int.
  std::int64_t top = 0;
  for (std::size_t i = 0; i < model.size(); ++i) {
    const int index = static_cast<int>(i);
    ASSERT_EQ(blocks.Data(index), model[i].data) << i;
    ASSERT_EQ(blocks.Height(index), model[i].height) << i;
    ASSERT_EQ(blocks.Top(index), top) << i;
    if (model[i].height > 0) {
      ASSERT_EQ(blocks.IndexAt(top), index) << i;
      ASSERT_EQ(blocks.IndexAt(top + model[i].height - 1), index) << i;
    }
    top += model[i].height;
  }
  EXPECT_EQ(blocks.TotalHeight(), top);
  EXPECT_EQ(blocks.IndexAt(top), blocks.Count());
  EXPECT_EQ(blocks.IndexAt(-1), blocks.Count());
}

// The fixed seed makes every run take the same edits, so a failure repeats.
TEST(RowBlocks, matches_a_vector_through_random_edits) {
  std::mt19937 random(12345);
  RowBlocks blocks;
  std::vector<Row> model;
  for (int step = 0; step < 3000; ++step) {
    // Ops 0 to 4 insert, 5 to 7 erase, 8 changes a height and 9 makes a run. The list tends to
    // grow. An empty list always inserts, because the other ops need a row.
    const int op = static_cast<int>(random() % 10);
    const int count = static_cast<int>(model.size());
    if (op < 5 || count == 0) {
      // Taken modulo count + 1, so the index can equal count and append at the end.
      const int index = static_cast<int>(random() % (count + 1));
      // Heights run from 0 to 59, so zero-height rows are mixed in.
      const Row row{static_cast<int>(random() % 60), static_cast<LPARAM>(random())};
      blocks.Insert(index, row.height, row.data);
      model.insert(model.begin() + index, row);
    } else if (op < 8) {
      const int index = static_cast<int>(random() % count);
      blocks.Erase(index);
      model.erase(model.begin() + index);
    } else if (op < 9) {
      const int index = static_cast<int>(random() % count);
      model[index].height = static_cast<int>(random() % 60);
      blocks.SetHeight(index, model[index].height);
    } else {
      // A run, as a group opens or closes: rows one after another, read
      // and changed in between.
      const int length = 1 + static_cast<int>(random() % 40);
      // As with single inserts, the start can be count, so a run may begin past the last row.
      int index = static_cast<int>(random() % (count + 1));
      if (random() % 2) {
        for (int k = 0; k < length; ++k, ++index) {
          const Row row{static_cast<int>(random() % 60), static_cast<LPARAM>(random())};
          blocks.Insert(index, row.height, row.data);
          model.insert(model.begin() + index, row);
          // At k = 1, 4, 7 and so on, the row inserted just before gets a new height and the new
          // row's data is changed. The ^= updates the model and hands the same value to SetData.
          if (k % 3 == 1) {
            model[index - 1].height = static_cast<int>(random() % 60);
            blocks.SetHeight(index - 1, model[index - 1].height);
            blocks.SetData(index, model[index].data ^= 0x5A5A);
          }
        }
      } else {
        // Downwards, each erase takes the row that moved up into the same index. Upwards, the
        // index steps back, so the run eats rows above it.
        const bool upwards = random() % 2;
        for (int k = 0; k < length && !model.empty(); ++k) {
          // Clamps an index that is count, or past the end after erasing, onto the last row.
          index = std::min(index, static_cast<int>(model.size()) - 1);
          blocks.Erase(index);
          model.erase(model.begin() + index);
          if (upwards && index > 0) --index;
        }
      }
      // A cheap check after each run: the count and five random rows, rather than the full walk.
      ASSERT_EQ(blocks.Count(), static_cast<int>(model.size()));
      for (int probe = 0; probe < 5 && !model.empty(); ++probe) {
        const int at = static_cast<int>(random() % model.size());
        ASSERT_EQ(blocks.Data(at), model[at].data) << at;
        ASSERT_EQ(blocks.Height(at), model[at].height) << at;
      }
    }
    // A full comparison every 100 steps, starting with step 0.
    if (step % 100 == 0) ExpectSame(blocks, model);
  }
  ExpectSame(blocks, model);
  // After SetAllHeights every top must be 9 times its index.
  blocks.SetAllHeights(9);
  for (Row& row : model) row.height = 9;
  ExpectSame(blocks, model);
  blocks.Clear();
  EXPECT_EQ(blocks.Count(), 0);
  EXPECT_EQ(blocks.TotalHeight(), 0);
}

TEST(RowBlocks, replaced_runs_and_long_runs_of_single_edits_match_a_vector) {
  std::mt19937 random(777);
  RowBlocks blocks;
  std::vector<Row> model;
  // Runs of thousands of rows in and out, as a filter typed and cleared
  // lays a list out.
  for (int step = 0; step < 200; ++step) {
    const int count = static_cast<int>(model.size());
    const int at = static_cast<int>(random() % (count + 1));
    // Ranges from 0 to count - at, so at + replaced never passes the end.
    const int replaced = static_cast<int>(random() % (count - at + 1));
    // About one step in three replaces with up to 8999 rows, otherwise with 0 to 4. An empty rows
    // vector is a pure erase, and replaced = 0 is a pure insert.
    std::vector<ListBoxRow> rows(random() % 3 == 0 ? random() % 9000 : random() % 5);
    // ListBoxRow is filled as data then height, the reverse of Row. Heights are 1 to 60, never
    // zero.
    for (ListBoxRow& row : rows) row = {static_cast<LPARAM>(random()), 1 + static_cast<int>(random() % 60)};
    blocks.Replace(at, replaced, rows);
    model.erase(model.begin() + at, model.begin() + at + replaced);
    std::vector<Row> added;
    for (const ListBoxRow& row : rows) added.push_back({row.height, row.data});
    model.insert(model.begin() + at, added.begin(), added.end());
    // Single edits between: now and then a run long enough to split a
    // block, or to leave blocks small enough to join.
    if (!model.empty()) {
      const int index = static_cast<int>(random() % model.size());
      blocks.Erase(index);
      model.erase(model.begin() + index);
      // The front row is replaced by a known one (height 7, data 42) every step, so the tops of
      // all later rows move.
      blocks.Insert(0, 7, 42);
      model.insert(model.begin(), Row{7, 42});
    }
    // Steps 3, 10, 17 and so on insert 1500 rows in a row, and steps 5, 12, 19 and so on erase up
    // to 1200 rows at one index.
    if (step % 7 == 3) {
      int index = static_cast<int>(random() % (model.size() + 1));
      for (int k = 0; k < 1500; ++k, ++index) {
        const Row row{1 + static_cast<int>(random() % 60), static_cast<LPARAM>(random())};
        blocks.Insert(index, row.height, row.data);
        model.insert(model.begin() + index, row);
      }
    } else if (step % 7 == 5) {
      const int index = static_cast<int>(random() % (model.size() + 1));
      // Stops early once no rows are left at or after the index.
      for (int k = 0; k < 1200 && index < static_cast<int>(model.size()); ++k) {
        blocks.Erase(index);
        model.erase(model.begin() + index);
      }
    }
    // A full comparison every 10 steps, and once more after the loop.
    if (step % 10 == 0) ExpectSame(blocks, model);
  }
  ExpectSame(blocks, model);
}

// Texts stay with their rows as blocks split and join.
TEST(RowBlocks, texts_follow_their_rows) {
  std::mt19937 random(99);
  RowBlocks blocks;
  std::vector<std::string> model;
  for (int step = 0; step < 4000; ++step) {
    const int count = static_cast<int>(model.size());
    // Two steps in three insert, and an empty list always does. The rest erase.
    if (count == 0 || random() % 3 != 0) {
      const int index = static_cast<int>(random() % (count + 1));
      const std::string text = "row " + std::to_string(step);
      // Each text is unique ("row " and the step), so a text that moved to another row fails the
      // comparison.
      blocks.Insert(index, 1, step);
      blocks.SetText(index, text);
      model.insert(model.begin() + index, text);
    } else {
      const int index = static_cast<int>(random() % count);
      blocks.Erase(index);
      model.erase(model.begin() + index);
    }
  }
  ASSERT_EQ(blocks.Count(), static_cast<int>(model.size()));
  for (std::size_t i = 0; i < model.size(); ++i) {
    // Every row got a text when it was inserted, so a null pointer here means a text was lost.
    const std::string* text = blocks.Text(static_cast<int>(i));
    ASSERT_NE(text, nullptr) << i;
    ASSERT_EQ(*text, model[i]) << i;
  }
}

}  // namespace
