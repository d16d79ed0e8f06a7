// UTF-8 text: decoding with replacement, repairing, encoding.
//
// Decoding never fails and never drops input silently: every byte that is
// not part of a well-formed character becomes U+FFFD, one for each maximal
// broken sequence (as browsers do), and the text after it is kept whole.
// Overlong forms, surrogates and values beyond U+10FFFF are broken
// sequences too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

std::u32string Utf8ToUtf32(std::string_view utf8);
// The text itself when it is well-formed, else with its broken sequences
// replaced.
std::string RepairUtf8(std::string_view utf8);
bool IsValidUtf8(std::string_view utf8);

void AppendUtf8(std::string& out, char32_t c);
std::string Utf32ToUtf8(std::u32string_view text);

// Bytes of the well-formed character that starts at `pos` (1 to 4); 1 for
// a byte that starts none, 0 at the end.
std::size_t Utf8CharLength(std::string_view text, std::size_t pos);
