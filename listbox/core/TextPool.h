// The texts of an item document, each kept once however many values hold
// it. A list of 200,000 channels holds some 600,000 different texts (names,
// addresses, logos), so what each one costs beyond its bytes decides much
// of the list's memory and of the time to fill it:
//  - the bytes of all texts lie one after another in one block;
//  - a text is found again by its content through a hash set of text
//    numbers, which reads the bytes from the block;
//  - a text nobody holds leaves its bytes behind (its number is reused),
//    until such bytes are half of the block and the live texts are moved
//    together. Numbers never change; only where their bytes lie does.
#pragma once

#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TextPool {
 public:
  TextPool();
  // The set's hash and comparison read the pool, so it stays where it is.
  TextPool(const TextPool&) = delete;
  TextPool& operator=(const TextPool&) = delete;

  // The number of `text`, held once more; the text is added when new.
  std::uint32_t Hold(std::string_view text);
  void HoldAgain(std::uint32_t number) { ++texts_[number].holders; }
  // Lets go of one hold; the last one frees the number.
  void Release(std::uint32_t number);
  // Valid until the next text is added or released.
  std::string_view View(std::uint32_t number) const {
    const Text& text = texts_[number];
    return {bytes_.data() + text.at, text.length};
  }

 private:
  struct Text {
    std::size_t at = 0;
    std::uint32_t length = 0;
    std::uint32_t holders = 0;
  };
  struct Hash {
    using is_transparent = void;
    const TextPool* pool;
    std::size_t operator()(std::string_view text) const { return absl::Hash<std::string_view>()(text); }
    std::size_t operator()(std::uint32_t number) const { return (*this)(pool->View(number)); }
  };
  struct Equal {
    using is_transparent = void;
    const TextPool* pool;
    std::string_view Of(std::string_view text) const { return text; }
    std::string_view Of(std::uint32_t number) const { return pool->View(number); }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return Of(a) == Of(b);
    }
  };

  void MoveLiveTextsTogether();

  std::string bytes_;
  std::size_t deadBytes_ = 0;
  std::vector<Text> texts_;
  std::vector<std::uint32_t> freeNumbers_;
  absl::flat_hash_set<std::uint32_t, Hash, Equal> numbers_;
};
