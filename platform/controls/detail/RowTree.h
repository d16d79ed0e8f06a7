// The rows of a list box: item data, height and text per row, in an
// implicit treap (a balanced tree ordered by position, each node knowing
// the number of rows and the sum of heights below it).
//
// Every operation is O(log n): inserting and deleting anywhere, reading
// and changing a row, the y of a row and the row at a y. A list box of
// 100,000 rows answers a hit test as fast as one of 100. Runs of rows
// inserted or erased one after another cost O(1) each, and O(run + log n)
// together when the tree next needs them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/controls/ListBox.h"

class RowTree {
 public:
  int Count() const { return Size(root_) + static_cast<int>(inserted_.size()) - erased_; }
  void Insert(int index, int height, LPARAM data);  // 0 <= index <= Count()
  void Erase(int index);
  // Rows [at, at + count) give way to `rows`, in linear time in their
  // number and O(log n) in the rest; each takes its own height (within
  // 1 ... kMaxListBoxItemHeight), or `sameHeight` when that is not 0.
  void Replace(int at, int count, std::span<const ListBoxRow> rows, int sameHeight = 0);
  void Clear();

  LPARAM Data(int index) const { return nodes_[Find(index)].data; }
  void SetData(int index, LPARAM data) { nodes_[Find(index)].data = data; }
  int Height(int index) const { return nodes_[Find(index)].height; }
  void SetHeight(int index, int height);
  // Texts are kept only for lists that ask for them.
  const std::string* Text(int index) const { return nodes_[Find(index)].text.get(); }
  void SetText(int index, std::string text) {
    keepsTexts_ = true;
    nodes_[Find(index)].text = std::make_unique<std::string>(std::move(text));
  }

  // The sum of the heights of the rows before `index` (index may be Count()).
  std::int64_t Top(int index) const;
  std::int64_t TotalHeight() const {
    Settle();
    return Sum(root_);
  }
  // The row that covers `y` (0 <= y < TotalHeight()), else Count().
  int IndexAt(std::int64_t y) const;

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  struct Node {
    std::uint32_t left = kNone;
    std::uint32_t right = kNone;
    std::uint32_t priority = 0;
    int size = 1;
    std::int64_t sum = 0;
    int height = 0;
    LPARAM data = 0;
    std::unique_ptr<std::string> text;
  };

  int Size(std::uint32_t n) const { return n == kNone ? 0 : nodes_[n].size; }
  std::int64_t Sum(std::uint32_t n) const { return n == kNone ? 0 : nodes_[n].sum; }
  void Update(std::uint32_t n);
  std::uint32_t At(int index) const;  // in the tree
  std::uint32_t Find(int index) const;  // in the list as it is, runs included
  // Splits `n` into the first `count` rows and the rest.
  void Split(std::uint32_t n, int count, std::uint32_t& left, std::uint32_t& right);
  std::uint32_t Merge(std::uint32_t left, std::uint32_t right);
  std::uint32_t NewNode(int height, LPARAM data);
  std::uint32_t NextPriority();
  // Puts a waiting run into the tree. Reading may need that, so the tree
  // changes under const methods; what they answer never does.
  void Settle() const {
    if (!inserted_.empty() || erased_ > 0) const_cast<RowTree*>(this)->SettleRun();
  }
  void SettleRun();
  std::uint32_t Build(const std::vector<std::uint32_t>& run);
  void PushLeftSpine(std::uint32_t n);
  // Once most nodes are free (a list of 200,000 rows filtered down to a
  // few), the rows left move to nodes of their own and the rest is given
  // back.
  void CompactWhenMostlyFree();
  void DropTexts(std::uint32_t n);  // of a subtree that left the tree

  std::vector<Node> nodes_;
  std::vector<std::uint32_t> free_;  // an in-order walk of subtrees that left the tree
  bool keepsTexts_ = false;
  std::uint32_t root_ = kNone;
  // Rows inserted one after another at consecutive places (a group
  // opening) wait in `inserted_`, and rows erased one after another at
  // one place (a group closing) wait as a range of the tree; each run
  // goes into the tree at once, in linear time, when something needs the
  // tree itself. Only one run waits at a time.
  int insertAt_ = 0;
  std::vector<std::uint32_t> inserted_;
  int eraseAt_ = 0;  // the tree's rows [eraseAt_, eraseAt_ + erased_)
  int erased_ = 0;
  std::vector<std::uint32_t> path_;  // SetHeight's way down and Build's spine, kept to save allocating them
  std::uint32_t seed_ = 0x9E3779B9u;
};
