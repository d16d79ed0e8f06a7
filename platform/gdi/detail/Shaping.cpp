#include "platform/gdi/detail/Shaping.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

namespace gdi {

bool NeedsShaping(char32_t c) {
  if (c < 0x0300) return false;  // Latin, and the marks' own block next
  if (c < 0x0370) return true;
  if (c < 0x0590) return c >= 0x0483 && c <= 0x0489;  // Greek, Cyrillic, Armenian
  if (c < 0x1D00) return true;  // Hebrew, Arabic, the scripts of India and South-East Asia, jamo...
  if (c < 0x1DC0) return false;
  if (c < 0x1E00) return true;
  if (c < 0x2000) return false;
  if (c < 0x2070) return (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || c >= 0x2060;
  if (c < 0x20D0) return false;
  if (c < 0x2100) return true;
  if (c < 0x2E80) return (c >= 0x2CEF && c <= 0x2CF1) || c == 0x2D7F || (c >= 0x2DE0 && c <= 0x2DFF);
  if (c < 0xA000) return (c >= 0x302A && c <= 0x302F) || c == 0x3099 || c == 0x309A;  // CJK, kana
  if (c < 0xAC00) return true;
  if (c < 0xD7B0) return false;  // Hangul syllables
  if (c < 0xE000) return true;
  if (c < 0xFB1D) return false;  // private use, compatibility ideographs, Latin ligatures
  if (c < 0xFB50) return true;   // Hebrew presentation forms
  if (c < 0xFE00) return true;   // Arabic presentation forms
  if (c < 0xFE10) return true;   // variation selectors
  if (c < 0xFE20) return false;
  if (c < 0xFE30) return true;
  if (c < 0xFE70) return false;
  if (c < 0xFF00) return true;   // Arabic presentation forms, the byte order mark
  if (c < 0x10000) return false;  // full and half width forms, specials
  return c < 0x20000 || c >= 0x40000;  // the ideographs beyond the first plane need none
}

namespace {

bool IsEmoji(char32_t c) { return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF); }

// Joiners and variation selectors: they draw nothing themselves.
bool IsInvisibleJoiner(char32_t c) {
  return c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0000 && c <= 0xE01EF);
}

// Characters that belong to the glyph before them: they are shaped with
// its face wherever that face has them, or cannot draw them anyway.
bool JoinsPrevious(char32_t c) {
  const bool skinTone = c >= 0x1F3FB && c <= 0x1F3FF;
  if (IsInvisibleJoiner(c) || skinTone) return true;
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}

ShapedLine PlaceEachCharacter(const FontInstance& font, std::u32string_view text) {
  ShapedLine line;
  line.glyphs.reserve(text.size());
  line.advances.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    // Control characters take no room and draw nothing.
    const Glyph* glyph = c < 0x20 ? nullptr : &font.GlyphFor(c);
    const int advance = glyph ? glyph->advance : 0;
    if (glyph) line.glyphs.push_back({glyph, line.width, 0, advance, i});
    line.advances.push_back(advance);
    line.width += advance;
  }
  return line;
}

// A stretch of a line with one embedding level, script and face.
struct Run {
  std::size_t start = 0;
  std::size_t length = 0;
  FriBidiLevel level = 0;
  hb_script_t script = HB_SCRIPT_COMMON;
  int face = 0;
};

std::vector<FriBidiLevel> EmbeddingLevels(std::u32string_view text) {
  const auto n = static_cast<FriBidiStrIndex>(text.size());
  const auto* chars = reinterpret_cast<const FriBidiChar*>(text.data());
  std::vector<FriBidiCharType> types(text.size());
  std::vector<FriBidiBracketType> brackets(text.size());
  std::vector<FriBidiLevel> levels(text.size());
  fribidi_get_bidi_types(chars, n, types.data());
  fribidi_get_bracket_types(chars, n, types.data(), brackets.data());
  // The paragraph takes the direction of its first strong character, as
  // a name alone on its line reads to its writer.
  FriBidiParType direction = FRIBIDI_PAR_ON;
  if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()))
    std::fill(levels.begin(), levels.end(), 0);
  return levels;
}

// Each character's script; common and inherited ones (spaces, digits,
// marks) take their neighbours', so that they stay in the run around them.
std::vector<hb_script_t> Scripts(std::u32string_view text) {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  std::vector<hb_script_t> scripts(text.size());
  hb_script_t last = HB_SCRIPT_COMMON;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const hb_script_t s = hb_unicode_script(unicode, text[i]);
    if (s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN) last = s;
    scripts[i] = last;
  }
  const auto first = std::find_if(scripts.begin(), scripts.end(), [](hb_script_t s) { return s != HB_SCRIPT_COMMON; });
  if (first != scripts.end()) std::fill(scripts.begin(), first, *first);
  return scripts;
}

// The rest of the word that starts at `i`: the characters up to the next
// space or change of script.
std::u32string_view WordAt(std::u32string_view text, const std::vector<hb_script_t>& scripts, std::size_t i) {
  std::size_t end = i;
  while (end < text.size() && scripts[end] == scripts[i] && text[end] != U' ') ++end;
  return text.substr(i, end - i);
}

// Each character's face. A fallback face goes on through the word it was
// chosen for, and marks and joiners stay with the letter they belong to.
std::vector<int> Faces(const FontInstance& font, std::u32string_view text, const std::vector<hb_script_t>& scripts) {
  std::vector<int> faces(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (i > 0 && JoinsPrevious(c) && (IsInvisibleJoiner(c) || font.FaceHas(faces[i - 1], c))) {
      faces[i] = faces[i - 1];
      continue;
    }
    if (i > 0 && !font.IsOwnFace(faces[i - 1]) && scripts[i] == scripts[i - 1] && c != U' ' &&
        font.FaceHas(faces[i - 1], c)) {
      faces[i] = faces[i - 1];
      continue;
    }
    const bool emoji = IsEmoji(c) ? !(i + 1 < text.size() && text[i + 1] == 0xFE0E)
                                  : i + 1 < text.size() && text[i + 1] == 0xFE0F;
    faces[i] = font.FaceFor(c, emoji, WordAt(text, scripts, i));
  }
  return faces;
}

std::vector<Run> Itemize(const FontInstance& font, std::u32string_view text) {
  const std::vector<FriBidiLevel> levels = EmbeddingLevels(text);
  const std::vector<hb_script_t> scripts = Scripts(text);
  const std::vector<int> faces = Faces(font, text, scripts);
  std::vector<Run> runs;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (runs.empty() || levels[i] != runs.back().level || scripts[i] != runs.back().script ||
        faces[i] != runs.back().face)
      runs.push_back({i, 0, levels[i], scripts[i], faces[i]});
    ++runs.back().length;
  }
  return runs;
}

// Runs from left to right: from the highest level down to the lowest odd
// one, every stretch of runs at that level or above is reversed.
void OrderVisually(std::vector<Run>& runs) {
  if (runs.empty()) return;
  FriBidiLevel highest = 0, lowestOdd = 255;
  for (const Run& r : runs) {
    highest = std::max(highest, r.level);
    if (r.level % 2) lowestOdd = std::min(lowestOdd, r.level);
  }
  for (int level = highest; level >= lowestOdd && level > 0; --level)
    for (std::size_t i = 0; i < runs.size();) {
      if (runs[i].level < level) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < runs.size() && runs[end].level >= level) ++end;
      std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i), runs.begin() + static_cast<std::ptrdiff_t>(end));
      i = end;
    }
}

ShapedLine ShapeRuns(const FontInstance& font, std::u32string_view text) {
  ShapedLine line;
  line.advances.assign(text.size(), 0);
  std::vector<Run> runs = Itemize(font, text);
  OrderVisually(runs);
  hb_buffer_t* buffer = hb_buffer_create();
  double pen = 0;  // pixels, kept unrounded so that small errors do not add up
  for (const Run& run : runs) {
    const ShapingFace face = font.ShapingFaceOf(run.face);
    if (!face.font) continue;
    hb_buffer_clear_contents(buffer);
    // The whole line goes in as context, so that letters join across runs.
    hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()), static_cast<int>(text.size()),
                        static_cast<unsigned>(run.start), static_cast<int>(run.length));
    hb_buffer_set_direction(buffer, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, run.script);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face.font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    for (unsigned g = 0; g < count; ++g) {
      const Glyph& glyph = font.GlyphOf(run.face, infos[g].codepoint);
      const double advance = positions[g].x_advance * face.scale / 64 + (positions[g].x_advance ? face.extraAdvance : 0);
      const int left = static_cast<int>(std::lround(pen));
      const int right = static_cast<int>(std::lround(pen + advance));
      line.glyphs.push_back({&glyph, static_cast<int>(std::lround(pen + positions[g].x_offset * face.scale / 64)),
                             static_cast<int>(std::lround(positions[g].y_offset * face.scale / 64)), right - left,
                             infos[g].cluster});
      line.advances[infos[g].cluster] += right - left;
      pen += advance;
    }
  }
  hb_buffer_destroy(buffer);
  line.width = static_cast<int>(std::lround(pen));
  return line;
}

// Shaped lines by font and text. Names are drawn again on every repaint
// and there are seldom more on screen than this holds.
constexpr std::size_t kKeptLines = 4096;

std::unordered_map<std::u32string, ShapedLine>& KeptLines(const FontInstance& font) {
  static std::unordered_map<const FontInstance*, std::unordered_map<std::u32string, ShapedLine>> kept;
  return kept[&font];
}

}  // namespace

ShapedLine ShapeLine(const FontInstance& font, std::u32string_view text) {
  if (std::none_of(text.begin(), text.end(), NeedsShaping)) return PlaceEachCharacter(font, text);
  auto& kept = KeptLines(font);
  if (auto it = kept.find(std::u32string(text)); it != kept.end()) return it->second;
  if (kept.size() >= kKeptLines) kept.clear();
  return kept.emplace(std::u32string(text), ShapeRuns(font, text)).first->second;
}

}  // namespace gdi
