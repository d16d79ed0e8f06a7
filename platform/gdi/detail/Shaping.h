// A line of text turned into glyphs placed left to right.
//
// Most text the control draws (Latin, Chinese, Cyrillic, kana, Hangul
// syllables) needs no shaping: each character is one glyph of the first
// face that has it, drawn in order, exactly as GDI draws it. Text with
// any character that does (joining scripts, marks, reordering, right to
// left, emoji sequences) is split into runs of one direction, script and
// face, ordered by FriBidi and shaped by HarfBuzz; such lines are kept, as
// the same names are drawn again on every repaint.
#pragma once

#include <string_view>
#include <vector>

#include "platform/gdi/detail/FontCache.h"

namespace gdi {

struct PlacedGlyph {
  const Glyph* glyph = nullptr;
  int x = 0;           // pen position from the line's left edge
  int rise = 0;        // pixels above the baseline (marks)
  int advance = 0;     // the room the glyph takes on the line
  std::size_t character = 0;  // the first character of its cluster
};

struct ShapedLine {
  std::vector<PlacedGlyph> glyphs;  // in visual order
  // The room each character takes, in logical order: a cluster's room
  // falls on its first character, so a line cut before a character with
  // room never splits a cluster.
  std::vector<int> advances;
  int width = 0;
};

// Whether a character needs shaping, bidirectional ordering or a
// sequence's context to be drawn right.
bool NeedsShaping(char32_t c);

ShapedLine ShapeLine(const FontInstance& font, std::u32string_view text);

}  // namespace gdi
