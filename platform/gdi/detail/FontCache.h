// Fonts as the text calls use them: a face found through fontconfig,
// glyphs rendered by FreeType, everything cached for the program's run.
//
// Looking a face up costs a fraction of a millisecond and rendering a
// glyph several microseconds, while the control creates a font and draws
// a few words for every row it paints; so faces are resolved once per
// distinct LOGFONTA and glyphs once per character (or, for shaped text,
// once per face and glyph number).
//
// A font draws with a list of faces: the one asked for, the Song face for
// Chinese, then, opened when first needed, fontconfig's fallback faces for
// every other script and for emoji.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gdi/Gdi.h"

struct hb_font_t;

namespace gdi {

struct Glyph {
  int left = 0;  // ink offset from the pen position
  int top = 0;   // ink rows above the baseline
  int width = 0;
  int height = 0;
  int advance = 0;
  std::vector<std::uint8_t> coverage;  // width * height, 0..255
  // A colour glyph (emoji) instead: width * height premultiplied
  // 0xAARRGGBB pixels, drawn as they are whatever the text colour.
  std::vector<std::uint32_t> colour;
};

// A face of a font as shaping sees it.
struct ShapingFace {
  hb_font_t* font = nullptr;
  // Positions HarfBuzz gives (26.6 pixels) times this: below 1 for a
  // colour emoji face that has only large bitmaps.
  double scale = 1.0;
  int extraAdvance = 0;  // 1 where bold is simulated
};

class FontInstance {
 public:
  struct Impl;
  explicit FontInstance(std::unique_ptr<Impl> impl);
  ~FontInstance();

  int Height() const { return ascent_ + descent_; }
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }

  // The glyph of a character drawn on its own, from the first face that
  // has it: the path of text that needs no shaping.
  const Glyph& GlyphFor(char32_t c) const;
  // Whether the face or its fallback draws `c` itself: GlyphFor gives
  // every character something, an empty box at worst.
  bool HasGlyph(char32_t c) const;

  // For shaped text: the number of the first face that has `c` (colour
  // emoji faces first when `emoji`); of fallback faces, the first that
  // has all of `word` as well, so that a word is not split between faces
  // that each know part of its script. Then whether face `face` has `c`,
  // whether it is the font's own, the face for HarfBuzz, and a glyph by
  // its number in a face.
  int FaceFor(char32_t c, bool emoji, std::u32string_view word = {}) const;
  bool IsOwnFace(int face) const;
  bool FaceHas(int face, char32_t c) const;
  ShapingFace ShapingFaceOf(int face) const;
  const Glyph& GlyphOf(int face, unsigned glyphNumber) const;

 private:
  std::unique_ptr<Impl> impl_;
  int ascent_ = 0;
  int descent_ = 0;
  mutable std::unordered_map<char32_t, Glyph> glyphs_;
  mutable std::unordered_map<std::uint64_t, Glyph> shapedGlyphs_;
  mutable std::unordered_map<std::uint32_t, int> facesFor_;
  mutable std::unordered_map<std::u32string, int> facesForWords_;
};

// The face behind a LOGFONTA, at its pixel size, weight and slant. The
// result lives until the program exits.
const FontInstance& ResolveFont(const LOGFONTA& log);

// The family a face name resolves to, for tests and diagnostics.
std::string ResolvedFamily(const LOGFONTA& log);

}  // namespace gdi
