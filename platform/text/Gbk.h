/// \file
/// GBK text: the code page of a GBK list's texts, and of the platform's
/// "A" text calls (DrawTextA, TextOutA) and font names.
///
/// Conversions go through glibc iconv, one converter per thread, so any
/// thread may use them. They never fail and never drop input silently:
/// GBK that cannot be decoded becomes U+FFFD, UTF-8 that GBK cannot hold
/// (or that is broken) becomes "?". An ASCII byte is never swallowed by a
/// broken double-byte sequence in front of it. Only a C library without
/// iconv's GBK and GB18030 converters makes them throw std::runtime_error.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// True for the first byte of a double-byte GBK character (0x81 to 0xFE).
constexpr bool IsGbkLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
/// True for a byte that may follow a lead byte (0x40 to 0x7E, 0x80 to 0xFE).
constexpr bool IsGbkTrailByte(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
}

/// Bytes of the character that starts at `pos` (1 or 2; 0 at the end).
std::size_t GbkCharLength(std::string_view text, std::size_t pos);

/// GBK as UTF-8; what cannot be decoded becomes U+FFFD.
std::string GbkToUtf8(std::string_view gbk);
/// GBK as UTF-32, likewise.
std::u32string GbkToUtf32(std::string_view gbk);
/// UTF-8 as GBK; a character GBK cannot hold, or a broken sequence,
/// becomes "?".
std::string Utf8ToGbk(std::string_view utf8);
/// GB18030 (GBK's superset, which reaches every character) as UTF-8; none
/// when any of it is not GB18030, so a caller guessing a file's encoding
/// learns that the guess was wrong instead of getting replacement characters.
std::optional<std::string> Gb18030ToUtf8(std::string_view gb18030);

/// Finds `needle` in `text` at or after byte `from`, matching only where a
/// character starts: the second byte of a double-byte character is never
/// the start of a match. `from` must itself be a character boundary (0, or a
/// position a previous search returned). Returns std::string_view::npos
/// when there is no match; an empty needle matches at `from`.
std::size_t GbkFind(std::string_view text, std::string_view needle, std::size_t from = 0);

/// The program's own Chinese texts are written once, in UTF-8 source, and
/// used as GBK bytes: "宋体"_gbk.
std::string operator""_gbk(const char* utf8, std::size_t length);
