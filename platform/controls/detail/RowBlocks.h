// The rows of a list box: item data, height and text per row, kept in
// blocks of up to a thousand rows in their order. Each block knows the
// sum of its heights, and where it starts (its first row and its top) is
// summed over the blocks before it when a reading needs it.
//
// A row costs nine bytes (its data and a one-byte height), so laying out
// 200,000 rows at once writes under two megabytes, in order. Reading a
// row, its top, or the row at a y is a binary search over the blocks and
// a step into one. Inserting or erasing a row moves at most a block's
// rows; the blocks after it are summed again when next needed, and rows
// inserted or erased one after another in one block (a group opening or
// closing) need no summing between them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/controls/ListBox.h"

class RowBlocks {
 public:
  int Count() const { return count_; }
  void Insert(int index, int height, LPARAM data);  // 0 <= index <= Count()
  void Erase(int index);
  // Rows [at, at + count) give way to `rows`, in time linear in their
  // number and in the blocks; each takes its own height (within
  // 1 ... kMaxListBoxItemHeight), or `sameHeight` when that is not 0.
  void Replace(int at, int count, std::span<const ListBoxRow> rows, int sameHeight = 0);
  void Clear();

  LPARAM Data(int index) const {
    const Place place = Locate(index);
    return blocks_[place.block].data[place.row];
  }
  void SetData(int index, LPARAM data) {
    const Place place = Locate(index);
    blocks_[place.block].data[place.row] = data;
  }
  int Height(int index) const {
    const Place place = Locate(index);
    return blocks_[place.block].heights[place.row];
  }
  void SetHeight(int index, int height);  // 0 ... kMaxListBoxItemHeight
  void SetAllHeights(int height);
  // Texts are kept only for lists that ask for them.
  const std::string* Text(int index) const;
  void SetText(int index, std::string text);

  // The sum of the heights of the rows before `index` (index may be Count()).
  std::int64_t Top(int index) const;
  std::int64_t TotalHeight() const;
  // The row that covers `y` (0 <= y < TotalHeight()), else Count().
  int IndexAt(std::int64_t y) const;

 private:
  // Rows are laid out in blocks of kFill; a block that grows past kMax
  // splits in two, and two neighbours that together hold no more than
  // kFill become one, so there are at most two blocks for every kFill
  // rows.
  static constexpr int kFill = 512;
  static constexpr int kMax = 2 * kFill;

  struct Block {
    std::vector<LPARAM> data;
    std::vector<std::uint8_t> heights;
    std::vector<std::unique_ptr<std::string>> texts;  // empty unless the list keeps texts
    std::int64_t height = 0;  // the sum of `heights`
    // The rows before the block and the sum of their heights: kept for
    // the blocks before summed_ only.
    mutable int first = 0;
    mutable std::int64_t top = 0;
    int size() const { return static_cast<int>(data.size()); }
  };
  struct Place {
    std::size_t block;
    int row;  // in the block
  };

  // The block that holds `index` and where in it; Count() is placed at
  // the end of the last block. Sums the blocks when it must, so the
  // blocks' starts change under const methods; what they answer never does.
  Place Locate(int index) const;
  void SumBlocks() const;
  // The blocks from `block` on have moved or changed size.
  void Unsum(std::size_t block) {
    if (summed_ > block) summed_ = block;
  }
  // Makes a block start at row `index` (splitting the one it lies in)
  // and answers that block; Count() answers the number of blocks.
  std::size_t StartBlockAt(int index);
  void SplitBlock(std::size_t block, int at);
  // Joins neighbours in [from, to] that fit in kFill together.
  void JoinSmallBlocks(std::size_t from, std::size_t to);

  std::vector<Block> blocks_;
  int count_ = 0;
  bool keepsTexts_ = false;
  mutable std::size_t summed_ = 0;  // blocks [0, summed_) know where they start
};
