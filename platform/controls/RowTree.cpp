#include "platform/controls/detail/RowTree.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

void RowTree::Update(std::uint32_t n) {
  Node& node = nodes_[n];
  node.size = 1 + Size(node.left) + Size(node.right);
  node.sum = node.height + Sum(node.left) + Sum(node.right);
}

std::uint32_t RowTree::At(int index) const {
  std::uint32_t n = root_;
  for (;;) {
    const int leftSize = Size(nodes_[n].left);
    if (index < leftSize) {
      n = nodes_[n].left;
    } else if (index == leftSize) {
      return n;
    } else {
      index -= leftSize + 1;
      n = nodes_[n].right;
    }
  }
}

std::uint32_t RowTree::Find(int index) const {
  if (!inserted_.empty()) {
    const int inserted = static_cast<int>(inserted_.size());
    if (index >= insertAt_ && index < insertAt_ + inserted) return inserted_[index - insertAt_];
    if (index >= insertAt_ + inserted) index -= inserted;
  } else if (erased_ > 0 && index >= eraseAt_) {
    index += erased_;
  }
  return At(index);
}

void RowTree::Split(std::uint32_t n, int count, std::uint32_t& left, std::uint32_t& right) {
  if (n == kNone) {
    left = right = kNone;
    return;
  }
  const int leftSize = Size(nodes_[n].left);
  if (count <= leftSize) {
    std::uint32_t l, r;
    Split(nodes_[n].left, count, l, r);
    nodes_[n].left = r;
    Update(n);
    left = l;
    right = n;
  } else {
    std::uint32_t l, r;
    Split(nodes_[n].right, count - leftSize - 1, l, r);
    nodes_[n].right = l;
    Update(n);
    left = n;
    right = r;
  }
}

std::uint32_t RowTree::Merge(std::uint32_t left, std::uint32_t right) {
  if (left == kNone) return right;
  if (right == kNone) return left;
  if (nodes_[left].priority > nodes_[right].priority) {
    nodes_[left].right = Merge(nodes_[left].right, right);
    Update(left);
    return left;
  }
  nodes_[right].left = Merge(left, nodes_[right].left);
  Update(right);
  return right;
}

std::uint32_t RowTree::NextPriority() {
  // xorshift32: cheap, and random enough to keep the treap balanced.
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  return seed_;
}

std::uint32_t RowTree::NewNode(int height, LPARAM data) {
  std::uint32_t n;
  if (!free_.empty()) {
    n = free_.back();
    free_.pop_back();
    PushLeftSpine(nodes_[n].right);
    nodes_[n] = Node{};
  } else {
    n = static_cast<std::uint32_t>(nodes_.size());
    nodes_.emplace_back();
  }
  Node& node = nodes_[n];
  node.priority = NextPriority();
  node.height = height;
  node.sum = height;
  node.data = data;
  return n;
}

void RowTree::Insert(int index, int height, LPARAM data) {
  if (inserted_.empty() || index != insertAt_ + static_cast<int>(inserted_.size())) {
    Settle();
    insertAt_ = index;
  }
  inserted_.push_back(NewNode(height, data));
}

void RowTree::Erase(int index) {
  // Erasing upwards from a run, or again at its place, widens it.
  if (erased_ > 0 && index == eraseAt_ - 1) {
    --eraseAt_;
  } else if (erased_ == 0 || index != eraseAt_) {
    Settle();
    eraseAt_ = index;
  }
  ++erased_;
}

namespace {

// Hundreds of thousands of rows laid out at once take megabytes of new
// memory, which the kernel hands over a 4 KB page at a time, each with a
// fault; asked for in 2 MB pages it takes a few.
void AskForLargePages(void* memory, std::size_t size) {
  constexpr std::uintptr_t kLargePage = 2u << 20;
  if (size < 2 * kLargePage) return;
  const auto start = (reinterpret_cast<std::uintptr_t>(memory) + kLargePage - 1) & ~(kLargePage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(memory) + size) & ~(kLargePage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace

void RowTree::Replace(int at, int count, std::span<const ListBoxRow> rows, int sameHeight) {
  Settle();
  // Room for the rows beyond the nodes that will be free, and no more: a
  // list of 200,000 rows would otherwise grow its nodes to twice that.
  const std::size_t needed = static_cast<std::size_t>(Count() - count) + rows.size();
  if (needed > nodes_.capacity()) {
    nodes_.reserve(needed);
    AskForLargePages(nodes_.data(), nodes_.capacity() * sizeof(Node));
  }
  std::uint32_t left, middle, right;
  Split(root_, at, left, right);
  Split(right, count, middle, right);
  if (keepsTexts_) DropTexts(middle);
  PushLeftSpine(middle);
  std::vector<std::uint32_t> run;
  run.reserve(rows.size());
  for (const ListBoxRow& row : rows)
    run.push_back(NewNode(sameHeight ? sameHeight : std::clamp(row.height, 1, kMaxListBoxItemHeight), row.data));
  root_ = Merge(Merge(left, run.empty() ? kNone : Build(run)), right);
  CompactWhenMostlyFree();
}

void RowTree::CompactWhenMostlyFree() {
  constexpr std::size_t kSmallest = 4096;
  const std::size_t count = static_cast<std::size_t>(Size(root_));
  if (nodes_.size() < kSmallest || count * 4 > nodes_.size() || !inserted_.empty() || erased_ > 0) return;
  std::vector<Node> kept;
  kept.reserve(count);
  std::vector<std::uint32_t>& stack = path_;
  stack.clear();
  for (std::uint32_t n = root_; n != kNone || !stack.empty();) {
    for (; n != kNone; n = nodes_[n].left) stack.push_back(n);
    n = stack.back();
    stack.pop_back();
    kept.push_back(std::move(nodes_[n]));
    n = kept.back().right;
  }
  nodes_ = std::move(kept);
  free_ = {};
  std::vector<std::uint32_t> run(count);
  for (std::uint32_t i = 0; i < count; ++i) run[i] = i;
  root_ = count == 0 ? kNone : Build(run);
}

void RowTree::SettleRun() {
  std::uint32_t left, right;
  if (!inserted_.empty()) {
    Split(root_, insertAt_, left, right);
    root_ = Merge(Merge(left, Build(inserted_)), right);
    inserted_.clear();
  } else {
    std::uint32_t middle;
    Split(root_, eraseAt_, left, right);
    Split(right, erased_, middle, right);
    if (keepsTexts_) DropTexts(middle);
    PushLeftSpine(middle);
    root_ = Merge(left, right);
    erased_ = 0;
    CompactWhenMostlyFree();
  }
}

// A treap of the run's nodes in their order, in linear time: each node
// takes the nodes of lower priority just before it as its left subtree
// and hangs as the right child of the last node of higher priority. A
// node leaves the spine with its subtree complete, and is summed then.
std::uint32_t RowTree::Build(const std::vector<std::uint32_t>& run) {
  std::vector<std::uint32_t>& spine = path_;
  spine.clear();
  for (std::uint32_t n : run) {
    std::uint32_t below = kNone;
    while (!spine.empty() && nodes_[spine.back()].priority < nodes_[n].priority) {
      below = spine.back();
      spine.pop_back();
      Update(below);
    }
    nodes_[n].left = below;
    nodes_[n].right = kNone;
    if (!spine.empty()) nodes_[spine.back()].right = n;
    spine.push_back(n);
  }
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) Update(*it);
  return spine.front();
}

// Erased rows wait in free_ as an in-order walk of the subtrees they left
// in, so erasing many at once costs nothing until their nodes are wanted,
// and the top of free_ is always the next such node in row order: a run
// reused is laid out in memory as it was, and reading it stays quick.
void RowTree::PushLeftSpine(std::uint32_t n) {
  for (; n != kNone; n = nodes_[n].left) free_.push_back(n);
}

void RowTree::DropTexts(std::uint32_t n) {
  if (n == kNone) return;
  nodes_[n].text.reset();
  DropTexts(nodes_[n].left);
  DropTexts(nodes_[n].right);
}

void RowTree::Clear() {
  nodes_.clear();
  free_.clear();
  root_ = kNone;
  inserted_.clear();
  erased_ = 0;
}

void RowTree::SetHeight(int index, int height) {
  // A waiting row is not in the tree yet: its sums come when it goes in.
  if (!inserted_.empty() && index >= insertAt_ && index < insertAt_ + static_cast<int>(inserted_.size())) {
    nodes_[inserted_[index - insertAt_]].height = height;
    return;
  }
  Settle();
  // Walk down to the row, then fix the sums on the way back up.
  std::vector<std::uint32_t>& path = path_;
  path.clear();
  std::uint32_t n = root_;
  for (;;) {
    path.push_back(n);
    const int leftSize = Size(nodes_[n].left);
    if (index < leftSize) {
      n = nodes_[n].left;
    } else if (index == leftSize) {
      break;
    } else {
      index -= leftSize + 1;
      n = nodes_[n].right;
    }
  }
  nodes_[n].height = height;
  for (auto it = path.rbegin(); it != path.rend(); ++it) Update(*it);
}

std::int64_t RowTree::Top(int index) const {
  Settle();
  std::int64_t top = 0;
  std::uint32_t n = root_;
  while (n != kNone) {
    const int leftSize = Size(nodes_[n].left);
    if (index <= leftSize) {
      n = nodes_[n].left;
    } else {
      top += Sum(nodes_[n].left) + nodes_[n].height;
      index -= leftSize + 1;
      n = nodes_[n].right;
    }
  }
  return top;
}

int RowTree::IndexAt(std::int64_t y) const {
  Settle();
  if (y < 0 || y >= TotalHeight()) return Count();
  int index = 0;
  std::uint32_t n = root_;
  while (n != kNone) {
    const std::int64_t leftSum = Sum(nodes_[n].left);
    if (y < leftSum) {
      n = nodes_[n].left;
    } else if (y < leftSum + nodes_[n].height) {
      return index + Size(nodes_[n].left);
    } else {
      y -= leftSum + nodes_[n].height;
      index += Size(nodes_[n].left) + 1;
      n = nodes_[n].right;
    }
  }
  return Count();
}
