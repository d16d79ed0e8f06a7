// Reading text line by line, as playlists of every kind are written.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// `s` without the spaces and tabs around it.
inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Each item of a comma-separated list (guide addresses), trimmed; empty
// ones are passed over.
template <class Each>
void ForEachListed(std::string_view list, Each each) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view one = Trim(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (!one.empty()) each(one);
  }
}

// Lines end at LF, CR LF or a lone CR. The next of each is remembered, so
// that a file with only one kind is not searched to its end for the other
// on every line.
class LineSplitter {
 public:
  explicit LineSplitter(std::string_view text)
      : text_(text), nextLf_(Find('\n', 0)), nextCr_(Find('\r', 0)) {}

  // The next line, without its end; false after the last.
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    if (nextLf_ < pos_) nextLf_ = Find('\n', pos_);
    if (nextCr_ < pos_) nextCr_ = Find('\r', pos_);
    const std::size_t end = std::min(nextLf_, nextCr_);
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    if (end == nextCr_ && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    return true;
  }

 private:
  std::size_t Find(char c, std::size_t from) const {
    const void* at = std::memchr(text_.data() + from, c, text_.size() - from);
    return at ? static_cast<const char*>(at) - text_.data() : text_.size();
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t nextLf_;
  std::size_t nextCr_;
};
