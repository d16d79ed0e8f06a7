/// \file
/// UTF-8 text: decoding with replacement, repairing, encoding.
///
/// Decoding never fails and never drops input silently: every byte that is
/// not part of a well-formed character becomes U+FFFD, one for each maximal
/// broken sequence (as browsers do), and the text after it is kept whole.
/// Overlong forms, surrogates and values beyond U+10FFFF are broken
/// sequences too. A UTF-8 list repairs its texts so (RepairUtf8).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// U+FFFD, which stands for each broken sequence.
inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

/// The characters of `utf8`, U+FFFD for each broken sequence.
std::u32string Utf8ToUtf32(std::string_view utf8);
/// The text itself when it is well-formed, else with its broken sequences
/// replaced.
std::string RepairUtf8(std::string_view utf8);
/// True when the text holds no broken sequence.
bool IsValidUtf8(std::string_view utf8);

/// Appends the UTF-8 of `c`; a surrogate or a value beyond U+10FFFF goes
/// out as U+FFFD.
void AppendUtf8(std::string& out, char32_t c);
/// The UTF-8 of every character, as AppendUtf8 writes each.
std::string Utf32ToUtf8(std::u32string_view text);

/// A C0 control character or DEL: what no address or file name may hold,
/// and what text written to a terminal must not pass on as it is.
constexpr bool IsControlCharacter(unsigned char c) { return c < 0x20 || c == 0x7F; }
/// True when any byte of `text` is one.
bool HasControlCharacter(std::string_view text);

/// Bytes of the well-formed character that starts at `pos` (1 to 4); 1 for
/// a byte that starts none, 0 at the end.
std::size_t Utf8CharLength(std::string_view text, std::size_t pos);
