#include "listbox/core/TextPool.h"

namespace {

// Below this, bytes left behind are not worth moving the others for.
constexpr std::size_t kSmallestCompaction = 64 * 1024;

}  // namespace

TextPool::TextPool() : numbers_(0, Hash{this}, Equal{this}) {}

std::uint32_t TextPool::Hold(std::string_view text) {
  if (const auto found = numbers_.find(text); found != numbers_.end()) {
    ++texts_[*found].holders;
    return *found;
  }
  std::uint32_t number;
  if (!freeNumbers_.empty()) {
    number = freeNumbers_.back();
    freeNumbers_.pop_back();
  } else {
    number = static_cast<std::uint32_t>(texts_.size());
    texts_.emplace_back();
  }
  texts_[number] = {bytes_.size(), static_cast<std::uint32_t>(text.size()), 1};
  bytes_.append(text);
  numbers_.insert(number);
  return number;
}

void TextPool::Release(std::uint32_t number) {
  Text& text = texts_[number];
  if (--text.holders > 0) return;
  numbers_.erase(number);
  freeNumbers_.push_back(number);
  deadBytes_ += text.length;
  text.length = 0;
  if (deadBytes_ >= kSmallestCompaction && deadBytes_ * 2 >= bytes_.size()) MoveLiveTextsTogether();
}

void TextPool::MoveLiveTextsTogether() {
  std::string live;
  live.reserve(bytes_.size() - deadBytes_);
  for (Text& text : texts_) {
    if (text.holders == 0) continue;
    const std::size_t at = live.size();
    live.append(bytes_, text.at, text.length);
    text.at = at;
  }
  bytes_ = std::move(live);
  deadBytes_ = 0;
}
