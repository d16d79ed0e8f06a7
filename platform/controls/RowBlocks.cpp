/*
 * Keeps list-box rows in order in a vector of blocks, each with parallel vectors of data, one-byte
 * heights and optional texts, plus the sum of its heights. Locate maps a row to a block and an
 * offset by binary search over the blocks' first rows. Those starts are filled in lazily by
 * SumBlocks and stay valid only for blocks before summed_. Every change calls Unsum from the first
 * block whose start may have moved. Changes split blocks that grow past kMax and join neighbours
 * that fit in kFill together.
 */
#include "platform/controls/detail/RowBlocks.h"

#include <algorithm>
#include <numeric>

namespace {

// Appends from[at, end) to `to` by move and truncates `from`; with at == 0 it moves everything,
// which is how joins use it.
template <class T>
void MoveTail(std::vector<T>& from, std::size_t at, std::vector<T>& to) {
  to.insert(to.end(), std::make_move_iterator(from.begin() + static_cast<std::ptrdiff_t>(at)),
            std::make_move_iterator(from.end()));
  from.erase(from.begin() + static_cast<std::ptrdiff_t>(at), from.end());
}

}  // namespace

void RowBlocks::SumBlocks() const {
  if (summed_ == blocks_.size()) return;
  // The first block always starts at row 0 and y 0, and each later start builds on the one before.
  // For example, blocks of 512 and 300 rows give the third block first == 812.
  if (summed_ == 0) {
    blocks_[0].first = 0;
    blocks_[0].top = 0;
    summed_ = 1;
  }
  for (; summed_ < blocks_.size(); ++summed_) {
    const Block& before = blocks_[summed_ - 1];
    blocks_[summed_].first = before.first + before.size();
    blocks_[summed_].top = before.top + before.height;
  }
}

RowBlocks::Place RowBlocks::Locate(int index) const {
  // Needs at least one block; Count() maps to one past the last row of the last block.
  if (index >= count_) return {blocks_.size() - 1, blocks_.back().size()};
  // Rows in the blocks that know where they start are found without
  // summing the rest.
  std::size_t end = summed_;
  // Only a row past the end of the last summed block forces summing. For example, with summed_ ==
  // 2 and two blocks of 512, row 1000 is searched in those two blocks alone.
  if (end == 0 || index >= blocks_[end - 1].first + blocks_[end - 1].size()) {
    SumBlocks();
    end = blocks_.size();
  }
  // The block before the first one that starts after `index` holds it.
  const auto after = std::upper_bound(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(end), index,
                                      [](int row, const Block& block) { return row < block.first; });
  const auto block = static_cast<std::size_t>(after - blocks_.begin() - 1);
  return {block, index - blocks_[block].first};
}

// The tail's height is summed from its own heights and taken off the block it left, so both block
// sums stay exact.
void RowBlocks::SplitBlock(std::size_t block, int at) {
  Block tail;
  MoveTail(blocks_[block].data, static_cast<std::size_t>(at), tail.data);
  MoveTail(blocks_[block].heights, static_cast<std::size_t>(at), tail.heights);
  if (keepsTexts_) MoveTail(blocks_[block].texts, static_cast<std::size_t>(at), tail.texts);
  tail.height = std::accumulate(tail.heights.begin(), tail.heights.end(), std::int64_t{0});
  blocks_[block].height -= tail.height;
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block) + 1, std::move(tail));
  Unsum(block + 1);
}

void RowBlocks::JoinSmallBlocks(std::size_t from, std::size_t to) {
  // `to` is inclusive and shrinks with each join, because the blocks after shift down. `b` stays
  // put so the grown block can take its next neighbour too.
  for (std::size_t b = from; b < to && b + 1 < blocks_.size();) {
    Block& block = blocks_[b];
    Block& next = blocks_[b + 1];
    // With kFill 512, blocks of 300 and 200 join, but 300 and 300 do not.
    if (block.size() + next.size() > kFill) {
      ++b;
      continue;
    }
    MoveTail(next.data, 0, block.data);
    MoveTail(next.heights, 0, block.heights);
    if (keepsTexts_) MoveTail(next.texts, 0, block.texts);
    block.height += next.height;
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1);
    Unsum(b + 1);
    --to;
  }
}

std::size_t RowBlocks::StartBlockAt(int index) {
  // Answers one past the last block, a place for inserting after everything.
  if (index == count_) return blocks_.size();
  const Place place = Locate(index);
  // A block already starts at this row, so nothing splits.
  if (place.row == 0) return place.block;
  SplitBlock(place.block, place.row);
  return place.block + 1;
}

void RowBlocks::Insert(int index, int height, LPARAM data) {
  if (blocks_.empty()) {
    blocks_.emplace_back();
    summed_ = 0;
  }
  // A row goes in the block of the row before it, so rows inserted one
  // after another stay in one block, which knows where it starts, until
  // it splits.
  Place place = index > 0 ? Locate(index - 1) : Place{0, -1};
  ++place.row;
  Block& block = blocks_[place.block];
  block.data.insert(block.data.begin() + place.row, data);
  block.heights.insert(block.heights.begin() + place.row, static_cast<std::uint8_t>(height));
  if (keepsTexts_) block.texts.insert(block.texts.begin() + place.row, nullptr);
  block.height += height;
  ++count_;
  // The block's own start is unchanged; only the blocks after it shift by one row.
  Unsum(place.block + 1);
  // A block reaching 1025 rows splits at row 512.
  if (block.size() > kMax) SplitBlock(place.block, block.size() / 2);
}

void RowBlocks::Erase(int index) {
  const Place place = Locate(index);
  Block& block = blocks_[place.block];
  block.height -= block.heights[place.row];
  block.data.erase(block.data.begin() + place.row);
  block.heights.erase(block.heights.begin() + place.row);
  if (keepsTexts_) block.texts.erase(block.texts.begin() + place.row);
  --count_;
  // An emptied block is removed so that no block is empty.
  if (block.size() == 0) {
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(place.block));
    Unsum(place.block);
  } else {
    Unsum(place.block + 1);
  }
  // The changed block may now fit with either neighbour.
  JoinSmallBlocks(place.block > 0 ? place.block - 1 : 0, place.block + 1);
}

void RowBlocks::Replace(int at, int count, std::span<const ListBoxRow> rows, int sameHeight) {
  const std::size_t from = StartBlockAt(at);
  // Splitting here only inserts blocks at or after `from`, so `from` stays valid.
  const std::size_t to = StartBlockAt(at + count);
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(from), blocks_.begin() + static_cast<std::ptrdiff_t>(to));
  // Rounds up: 1200 rows make blocks of 512, 512 and 176.
  std::vector<Block> added((rows.size() + kFill - 1) / kFill);
  for (std::size_t b = 0; b < added.size(); ++b) {
    const std::span<const ListBoxRow> part = rows.subspan(b * kFill, std::min<std::size_t>(kFill, rows.size() - b * kFill));
    Block& block = added[b];
    block.data.resize(part.size());
    block.heights.resize(part.size());
    for (std::size_t row = 0; row < part.size(); ++row) {
      block.data[row] = part[row].data;
      block.heights[row] =
          static_cast<std::uint8_t>(sameHeight ? sameHeight : std::clamp(part[row].height, 1, kMaxListBoxItemHeight));
      block.height += block.heights[row];
    }
    if (keepsTexts_) block.texts.resize(part.size());
  }
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(from), std::make_move_iterator(added.begin()),
                 std::make_move_iterator(added.end()));
  count_ += static_cast<int>(rows.size()) - count;
  Unsum(from);
  // Only the blocks at either edge can be small: the parts of those split.
  JoinSmallBlocks(from > 0 ? from - 1 : 0, from + added.size());
}

void RowBlocks::Clear() {
  blocks_.clear();
  count_ = 0;
  summed_ = 0;
}

void RowBlocks::SetHeight(int index, int height) {
  const Place place = Locate(index);
  Block& block = blocks_[place.block];
  // Adjusts the block sum by the difference instead of summing it again.
  block.height += height - block.heights[place.row];
  block.heights[place.row] = static_cast<std::uint8_t>(height);
  Unsum(place.block + 1);
}

void RowBlocks::SetAllHeights(int height) {
  for (Block& block : blocks_) {
    std::fill(block.heights.begin(), block.heights.end(), static_cast<std::uint8_t>(height));
    block.height = std::int64_t{height} * block.size();
  }
  // Every block's top may change.
  Unsum(0);
}

const std::string* RowBlocks::Text(int index) const {
  if (!keepsTexts_) return nullptr;
  const Place place = Locate(index);
  return blocks_[place.block].texts[place.row].get();
}

void RowBlocks::SetText(int index, std::string text) {
  if (!keepsTexts_) {
    keepsTexts_ = true;
    // Gives every existing row an empty text slot, so texts stay parallel to data.
    for (Block& block : blocks_) block.texts.resize(block.data.size());
  }
  const Place place = Locate(index);
  blocks_[place.block].texts[place.row] = std::make_unique<std::string>(std::move(text));
}

std::int64_t RowBlocks::Top(int index) const {
  if (index >= count_) return TotalHeight();
  const Place place = Locate(index);
  const Block& block = blocks_[place.block];
  // The block's top plus the heights of the rows before this one in the block.
  return block.top + std::accumulate(block.heights.begin(), block.heights.begin() + place.row, std::int64_t{0});
}

std::int64_t RowBlocks::TotalHeight() const {
  if (blocks_.empty()) return 0;
  SumBlocks();
  return blocks_.back().top + blocks_.back().height;
}

int RowBlocks::IndexAt(std::int64_t y) const {
  // TotalHeight sums every block, so the search below may read all tops.
  if (y < 0 || y >= TotalHeight()) return count_;
  // The last block starting at or above y holds it: any after starts below.
  const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), y,
                                      [](std::int64_t at, const Block& block) { return at < block.top; });
  const Block& block = *(after - 1);
  y -= block.top;
  // Walks at most one block's rows, taking off each height until y falls inside one.
  for (int row = 0; row < block.size(); ++row) {
    if (y < block.heights[row]) return block.first + row;
    y -= block.heights[row];
  }
  return count_;
}
