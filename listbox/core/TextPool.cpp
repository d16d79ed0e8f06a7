/*
 * Stores each distinct text once and counts its holders. Hold finds an existing number through the
 * hash set, or takes a freed or new number and copies the bytes in with Place. Release drops a
 * hold; when the last one goes, it frees the number and counts its bytes as dead. Once dead bytes
 * reach both the compaction floor and half of all bytes, MoveLiveTextsTogether rebuilds the blocks
 * from the live texts alone.
 */
#include "listbox/core/TextPool.h"

#include <absl/hash/hash.h>

#include <algorithm>

namespace {

// A block doubles as it fills, from the smallest size up to the largest.
constexpr std::size_t kSmallestBlockSize = 4096;
// A text longer than a quarter of this, 256 KiB, gets a block of its own.
constexpr std::size_t kBlockSize = 1 << 20;
// Below this, bytes left behind are not worth moving the others for.
constexpr std::size_t kSmallestCompaction = 64 * 1024;

}  // namespace

TextPool::TextPool() : entries_(0, Hash{}, Equal{this}) {}

std::uint32_t TextPool::HashOf(std::string_view text) {
  return static_cast<std::uint32_t>(absl::Hash<std::string_view>()(text));
}

std::uint32_t TextPool::Hold(std::string_view text) {
  const Probe probe{text, HashOf(text)};
  if (const auto found = entries_.find(probe); found != entries_.end()) {
    ++texts_[found->number].holders;
    return found->number;
  }
  std::uint32_t number;
  if (!freeNumbers_.empty()) {
    number = freeNumbers_.back();
    freeNumbers_.pop_back();
  } else {
    number = static_cast<std::uint32_t>(texts_.size());
    texts_.emplace_back();
  }
  Place(texts_[number], text);
  texts_[number].holders = 1;
  entries_.insert({number, probe.hash});
  return number;
}

void TextPool::Release(std::uint32_t number) {
  Text& text = texts_[number];
  if (--text.holders > 0) return;
  // The entry is erased while the bytes are still readable, since its hash is recomputed from
  // View.
  entries_.erase(Entry{number, HashOf(View(number))});
  freeNumbers_.push_back(number);
  deadBytes_ += text.length;
  text.length = 0;
  // With 100 KiB dead out of 180 KiB in all, 200 KiB >= 180 KiB, so the live texts are moved.
  if (deadBytes_ >= kSmallestCompaction && deadBytes_ * 2 >= bytes_) MoveLiveTextsTogether();
}

void TextPool::Place(Text& text, std::string_view bytes) {
  text.length = static_cast<std::uint32_t>(bytes.size());
  bytes_ += bytes.size();
  // A long text has a block of its own; the one being filled stays so.
  const bool own = bytes.size() > kBlockSize / 4;
  if (own || filling_ == kNoBlock || blocks_[filling_].size() + bytes.size() > kBlockSize) {
    blocks_.emplace_back();
    if (!own) filling_ = static_cast<std::uint32_t>(blocks_.size() - 1);
  }
  std::vector<char>& block = own ? blocks_.back() : blocks_[filling_];
  text.block = own ? static_cast<std::uint32_t>(blocks_.size() - 1) : filling_;
  text.at = static_cast<std::uint32_t>(block.size());
  const std::size_t needed = block.size() + bytes.size();
  if (needed > block.capacity())
    block.reserve(own ? needed : std::clamp(2 * block.capacity(), std::max(needed, kSmallestBlockSize), kBlockSize));
  block.insert(block.end(), bytes.begin(), bytes.end());
}

void TextPool::MoveLiveTextsTogether() {
  // The old blocks stay alive through the loop because Place copies out of them; each text keeps
  // its number.
  std::vector<std::vector<char>> old = std::move(blocks_);
  blocks_.clear();
  filling_ = kNoBlock;
  bytes_ = 0;
  deadBytes_ = 0;
  for (Text& text : texts_)
    if (text.holders > 0) Place(text, {old[text.block].data() + text.at, text.length});
}
