// Fonts as the text calls use them: a face found through fontconfig,
// glyphs rendered by FreeType, everything cached for the program's run.
//
// Looking a face up costs a fraction of a millisecond and rendering a
// glyph several microseconds, while the control creates a font and draws
// a few words for every row it paints; so faces are resolved once per
// distinct LOGFONTA and glyphs once per character.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace gdi {

struct Glyph {
  int left = 0;  // ink offset from the pen position
  int top = 0;   // ink rows above the baseline
  int width = 0;
  int height = 0;
  int advance = 0;
  std::vector<std::uint8_t> coverage;  // width * height, 0..255
};

class FontInstance {
 public:
  struct Impl;
  explicit FontInstance(std::unique_ptr<Impl> impl);
  ~FontInstance();

  int Height() const { return ascent_ + descent_; }
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  const Glyph& GlyphFor(char32_t c) const;
  // Whether the face or its fallback draws `c` itself: GlyphFor gives
  // every character something, an empty box at worst.
  bool HasGlyph(char32_t c) const;

 private:
  std::unique_ptr<Impl> impl_;
  int ascent_ = 0;
  int descent_ = 0;
  mutable std::unordered_map<char32_t, Glyph> glyphs_;
};

// The face behind a LOGFONTA, at its pixel size, weight and slant. The
// result lives until the program exits.
const FontInstance& ResolveFont(const LOGFONTA& log);

// The family a face name resolves to, for tests and diagnostics.
std::string ResolvedFamily(const LOGFONTA& log);

}  // namespace gdi
