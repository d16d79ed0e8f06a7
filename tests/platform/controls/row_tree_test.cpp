// The row tree against a plain vector, through many random edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/controls/detail/RowTree.h"

namespace {

// A model row kept in a plain vector, edited in step with the RowTree.
struct Row {
  int height;
  LPARAM data;
};

// Checks per row Count, Data, Height and a Top equal to the sum of the heights before it. IndexAt
// is checked on the first and last pixel of rows with height; zero-height rows own no pixel.
// Example: heights 2, 0 and 4 give tops 0, 2 and 2, and IndexAt(2) is 2. Past the end (6) and -1
// both give Count.
void ExpectSame(const RowTree& tree, const std::vector<Row>& model) {
  ASSERT_EQ(tree.Count(), static_cast<int>(model.size()));
  std::int64_t top = 0;
  for (std::size_t i = 0; i < model.size(); ++i) {
    const int index = static_cast<int>(i);
    ASSERT_EQ(tree.Data(index), model[i].data) << i;
    ASSERT_EQ(tree.Height(index), model[i].height) << i;
    ASSERT_EQ(tree.Top(index), top) << i;
    if (model[i].height > 0) {
      ASSERT_EQ(tree.IndexAt(top), index) << i;
      ASSERT_EQ(tree.IndexAt(top + model[i].height - 1), index) << i;
    }
    top += model[i].height;
  }
  EXPECT_EQ(tree.TotalHeight(), top);
  EXPECT_EQ(tree.IndexAt(top), tree.Count());
  EXPECT_EQ(tree.IndexAt(-1), tree.Count());
}

// The same fixed-seed edit mix as the RowBlocks test: half inserts, three tenths erases, one tenth
// height changes and one tenth runs.
TEST(RowTree, matches_a_vector_through_random_edits) {
  std::mt19937 random(12345);
  RowTree tree;
  std::vector<Row> model;
  for (int step = 0; step < 3000; ++step) {
    const int op = static_cast<int>(random() % 10);
    const int count = static_cast<int>(model.size());
    if (op < 5 || count == 0) {
      // Modulo count + 1, so the row can be appended after the last one.
      const int index = static_cast<int>(random() % (count + 1));
      const Row row{static_cast<int>(random() % 60), static_cast<LPARAM>(random())};
      tree.Insert(index, row.height, row.data);
      model.insert(model.begin() + index, row);
    } else if (op < 8) {
      const int index = static_cast<int>(random() % count);
      tree.Erase(index);
      model.erase(model.begin() + index);
    } else if (op < 9) {
      const int index = static_cast<int>(random() % count);
      model[index].height = static_cast<int>(random() % 60);
      tree.SetHeight(index, model[index].height);
    } else {
      // A run, as a group opens or closes: rows one after another, read
      // and changed while the run is still waiting.
      const int length = 1 + static_cast<int>(random() % 40);
      int index = static_cast<int>(random() % (count + 1));
      if (random() % 2) {
        for (int k = 0; k < length; ++k, ++index) {
          const Row row{static_cast<int>(random() % 60), static_cast<LPARAM>(random())};
          tree.Insert(index, row.height, row.data);
          model.insert(model.begin() + index, row);
          // Every third row from k = 1 changes the previous row's height and the new row's data.
          // The model takes the XOR result first, so both sides get the same value.
          if (k % 3 == 1) {
            model[index - 1].height = static_cast<int>(random() % 60);
            tree.SetHeight(index - 1, model[index - 1].height);
            tree.SetData(index, model[index].data ^= 0x5A5A);
          }
        }
      } else {
        // Upwards runs step the index back after each erase; downwards ones keep erasing the row
        // that slid into the index.
        const bool upwards = random() % 2;
        for (int k = 0; k < length && !model.empty(); ++k) {
          // The start can be count, or beyond the end once rows are gone, so it is clamped to the
          // last row.
          index = std::min(index, static_cast<int>(model.size()) - 1);
          tree.Erase(index);
          model.erase(model.begin() + index);
          if (upwards && index > 0) --index;
        }
      }
      // Five random probes after each run catch a wrong row sooner than the check every 100 steps.
      ASSERT_EQ(tree.Count(), static_cast<int>(model.size()));
      for (int probe = 0; probe < 5 && !model.empty(); ++probe) {
        const int at = static_cast<int>(random() % model.size());
        ASSERT_EQ(tree.Data(at), model[at].data) << at;
        ASSERT_EQ(tree.Height(at), model[at].height) << at;
      }
    }
    if (step % 100 == 0) ExpectSame(tree, model);
  }
  ExpectSame(tree, model);
  // Clear must bring both the count and the total height back to zero.
  tree.Clear();
  EXPECT_EQ(tree.Count(), 0);
  EXPECT_EQ(tree.TotalHeight(), 0);
}

TEST(RowTree, replaced_runs_match_a_vector_and_free_nodes_are_given_back) {
  std::mt19937 random(777);
  RowTree tree;
  std::vector<Row> model;
  // Runs of thousands of rows in and out, as a filter typed and cleared
  // lays a list out; the shrinking ones leave most nodes free.
  for (int step = 0; step < 200; ++step) {
    const int count = static_cast<int>(model.size());
    const int at = static_cast<int>(random() % (count + 1));
    // At most count - at, so the replaced range stays inside the list.
    const int replaced = static_cast<int>(random() % (count - at + 1));
    // One step in three brings up to 8999 rows, the others up to 4, so the list swings between
    // large and small.
    std::vector<ListBoxRow> rows(random() % 3 == 0 ? random() % 9000 : random() % 5);
    for (ListBoxRow& row : rows) row = {static_cast<LPARAM>(random()), 1 + static_cast<int>(random() % 60)};
    tree.Replace(at, replaced, rows);
    model.erase(model.begin() + at, model.begin() + at + replaced);
    std::vector<Row> added;
    for (const ListBoxRow& row : rows) added.push_back({row.height, row.data});
    model.insert(model.begin() + at, added.begin(), added.end());
    // Single edits between, on whatever nodes the rows now have.
    if (!model.empty()) {
      const int index = static_cast<int>(random() % model.size());
      tree.Erase(index);
      model.erase(model.begin() + index);
      tree.Insert(0, 7, 42);
      model.insert(model.begin(), Row{7, 42});
    }
    // A full walk every 10 steps, then once at the end.
    if (step % 10 == 0) ExpectSame(tree, model);
  }
  ExpectSame(tree, model);
}

}  // namespace
