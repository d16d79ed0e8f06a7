#include "platform/controls/detail/RowTree.h"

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
  std::uint32_t left, right;
  Split(root_, index, left, right);
  root_ = Merge(Merge(left, NewNode(height, data)), right);
}

void RowTree::Erase(int index) {
  std::uint32_t left, middle, right;
  Split(root_, index, left, right);
  Split(right, 1, middle, right);
  if (middle != kNone) {
    nodes_[middle].text.reset();
    free_.push_back(middle);
  }
  root_ = Merge(left, right);
}

void RowTree::Clear() {
  nodes_.clear();
  free_.clear();
  root_ = kNone;
}

void RowTree::SetHeight(int index, int height) {
  // Walk down to the row, then fix the sums on the way back up.
  std::vector<std::uint32_t> path;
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
