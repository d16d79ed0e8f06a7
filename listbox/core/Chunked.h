// A growing array kept in chunks of a fixed size: growing never moves or
// copies what is there, so a large document is never held twice while it
// grows, and a place once handed out stays where it is.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

template <class T, std::size_t kChunkBits>
class Chunked {
 public:
  static constexpr std::size_t kChunk = std::size_t(1) << kChunkBits;

  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }
  const T& operator[](std::size_t i) const { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }

  // Room for `count` (at most kChunk) more in one unbroken run; answers
  // where the run starts. A run never straddles two chunks: the rest of a
  // chunk too short for it is left unused.
  std::size_t Extend(std::size_t count) {
    const std::size_t used = size_ & (kChunk - 1);
    if (size_ == chunks_.size() * kChunk || used + count > kChunk) {
      size_ = chunks_.size() * kChunk;
      chunks_.push_back(std::make_unique<T[]>(kChunk));
    }
    const std::size_t at = size_;
    size_ += count;
    return at;
  }

 private:
  std::vector<std::unique_ptr<T[]>> chunks_;
  std::size_t size_ = 0;
};
