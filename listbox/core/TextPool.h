// The texts of an item document, each kept once however many values hold
// it. A list of 200,000 channels holds some 600,000 different texts (names,
// addresses, logos), so what each one costs beyond its bytes decides much
// of the list's memory and of the time to fill it:
//  - the bytes of the texts lie one after another in blocks of up to a
//    mebibyte (a text is found by its block and place in it, so a block
//    may move as it grows), the whole never copied as the pool grows;
//  - a text is found again by its content through a hash set of entries
//    that carry the text's number and hash, so that growing the set never
//    reads the texts again;
//  - a text nobody holds leaves its bytes behind (its number is reused),
//    until such bytes are half of all, when the live texts are moved
//    together. Numbers never change; only where their bytes lie does.
#pragma once

#include <absl/container/flat_hash_set.h>

#include <cstdint>
#include <string_view>
#include <vector>

class TextPool {
 public:
  TextPool();
  // The set's comparison reads the pool, so it stays where it is.
  TextPool(const TextPool&) = delete;
  TextPool& operator=(const TextPool&) = delete;

  // The number of `text`, held once more; the text is added when new.
  std::uint32_t Hold(std::string_view text);
  void HoldAgain(std::uint32_t number) { ++texts_[number].holders; }
  // Lets go of one hold; the last one frees the number.
  void Release(std::uint32_t number);
  // Valid until the next text is released.
  std::string_view View(std::uint32_t number) const {
    const Text& text = texts_[number];
    return {blocks_[text.block].data() + text.at, text.length};
  }

 private:
  struct Text {
    std::uint32_t block = 0;
    std::uint32_t at = 0;
    std::uint32_t length = 0;
    std::uint32_t holders = 0;
  };
  struct Entry {
    std::uint32_t number;
    std::uint32_t hash;
  };
  // A text being looked for, hashed once.
  struct Probe {
    std::string_view text;
    std::uint32_t hash;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(Probe probe) const { return Spread(probe.hash); }
    std::size_t operator()(Entry entry) const { return Spread(entry.hash); }
    // The set places by the high bits and tells apart by the low ones.
    static std::size_t Spread(std::uint32_t hash) {
      return (std::uint64_t{hash} << 32 | hash) * 0x9E3779B97F4A7C15ull ^ hash;
    }
  };
  struct Equal {
    using is_transparent = void;
    const TextPool* pool;
    bool operator()(Entry a, Entry b) const { return a.number == b.number; }
    bool operator()(Probe probe, Entry entry) const { return pool->View(entry.number) == probe.text; }
    bool operator()(Entry entry, Probe probe) const { return (*this)(probe, entry); }
  };

  static std::uint32_t HashOf(std::string_view text);
  // Copies `bytes` into the blocks and notes in `text` where they went.
  void Place(Text& text, std::string_view bytes);
  void MoveLiveTextsTogether();

  static constexpr std::uint32_t kNoBlock = 0xFFFFFFFF;
  std::vector<std::vector<char>> blocks_;
  std::uint32_t filling_ = kNoBlock;  // the block short texts go into
  std::size_t bytes_ = 0;        // of all texts, live or left behind
  std::size_t deadBytes_ = 0;
  std::vector<Text> texts_;
  std::vector<std::uint32_t> freeNumbers_;
  absl::flat_hash_set<Entry, Hash, Equal> entries_;
};
