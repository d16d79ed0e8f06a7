#include "platform/gdi/detail/FontCache.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>

#include "platform/gdi/detail/Shaping.h"
#include "platform/text/Gbk.h"

namespace gdi {
namespace {

// The Song faces of a Chinese Windows desktop have no Linux package;
// these are the closest in look, best first, each accepted only when
// fontconfig really has it and it can draw Chinese.
const char* const kSongAliases[] = {"宋体", "SimSun", "NSimSun", "新宋体"};
const char* const kSongStandIns[] = {"WenQuanYi Zen Hei Sharp", "WenQuanYi Bitmap Song",
                                     "AR PL UMing CN", "Noto Serif CJK SC"};
constexpr FcChar32 kZhong = 0x4E2D;  // 中

// Synthetic italic leans one pixel right for every four rows of height.
constexpr int kObliqueRowsPerPixel = 4;

struct FaceFile {
  std::string file;
  int index = 0;
  std::string family;
  bool bold = false;
  bool italic = false;
};

struct Key {
  std::string face;
  int pixels;
  bool bold;
  bool italic;
  bool antialiased;
  auto operator<=>(const Key&) const = default;
};

bool IsSongAlias(const std::string& face) {
  if (face.empty()) return true;
  return std::any_of(std::begin(kSongAliases), std::end(kSongAliases),
                     [&](const char* alias) { return face == alias; });
}

// Asks fontconfig for `pattern`; with `exactFamily` the match must carry
// that family name (fontconfig otherwise substitutes something), with
// `needHan` it must be able to draw 中.
std::optional<FaceFile> Match(FcPattern* pattern, const char* exactFamily, bool needHan) {
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return std::nullopt;
  std::optional<FaceFile> face;
  FcChar8* file = nullptr;
  FcCharSet* charset = nullptr;
  bool familyOk = !exactFamily;
  FcChar8* family = nullptr;
  for (int i = 0; exactFamily && FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i)
    if (FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(exactFamily)) == 0) familyOk = true;
  bool hanOk = !needHan || (FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch &&
                            FcCharSetHasChar(charset, kZhong));
  if (familyOk && hanOk && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    face.emplace();
    face->file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &face->index);
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
      face->family = reinterpret_cast<const char*>(family);
    // fontconfig answers a request for a style the face lacks by saying
    // the style is there and asking for emboldening or a slanting matrix;
    // those we do ourselves.
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcBool embolden = FcFalse;
    FcMatrix* matrix = nullptr;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
    FcPatternGetMatrix(match, FC_MATRIX, 0, &matrix);
    face->bold = weight >= FC_WEIGHT_DEMIBOLD && !embolden;
    face->italic = slant != FC_SLANT_ROMAN && !matrix;
  }
  FcPatternDestroy(match);
  return face;
}

FcPattern* Styled(FcPattern* pattern, bool bold, bool italic) {
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  return pattern;
}

FcPattern* FamilyPattern(const char* family, bool bold, bool italic) {
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  return Styled(p, bold, italic);
}

std::optional<FaceFile> FindSong(bool bold, bool italic) {
  for (const char* family : kSongStandIns)
    if (auto face = Match(FamilyPattern(family, bold, italic), family, true)) return face;
  return Match(Styled(FcNameParse(reinterpret_cast<const FcChar8*>("serif:lang=zh-cn")), bold, italic),
               nullptr, true);
}

std::optional<FaceFile> FindFace(const std::string& name, bool bold, bool italic) {
  if (IsSongAlias(name)) return FindSong(bold, italic);
  if (auto face = Match(FamilyPattern(name.c_str(), bold, italic), name.c_str(), false)) return face;
  return Match(FamilyPattern(name.c_str(), bold, italic), nullptr, false);
}

class Library {
 public:
  Library() {
    FcInit();
    if (FT_Init_FreeType(&library_)) library_ = nullptr;
  }
  ~Library() {
    cache.clear();
    if (library_) FT_Done_FreeType(library_);
  }
  FT_Library Get() const { return library_; }

  // Declared after the FreeType handle, so that faces go first at exit.
  std::map<Key, std::unique_ptr<FontInstance>> cache;

 private:
  FT_Library library_ = nullptr;
};

Library& TheLibrary() {
  static Library library;
  return library;
}

// Makes a glyph bold by overprinting it one pixel to the right, as
// Windows' simulated bold does, widening its advance by one.
void Embolden(Glyph& g) {
  std::vector<std::uint8_t> wide(std::size_t(g.width + 1) * g.height, 0);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x <= g.width; ++x) {
      std::uint8_t here = x < g.width ? g.coverage[std::size_t(y) * g.width + x] : 0;
      std::uint8_t left = x > 0 ? g.coverage[std::size_t(y) * g.width + x - 1] : 0;
      wide[std::size_t(y) * (g.width + 1) + x] = std::max(here, left);
    }
  g.coverage = std::move(wide);
  g.width += 1;
  g.advance += 1;
}

// Leans a glyph to the right around its baseline.
void Oblique(Glyph& g) {
  if (g.height == 0) return;
  auto shift = [&](int row) {
    int above = g.top - row;  // rows above the baseline
    return above >= 0 ? above / kObliqueRowsPerPixel : -((-above + kObliqueRowsPerPixel - 1) / kObliqueRowsPerPixel);
  };
  const int low = shift(g.height - 1), high = shift(0);
  const int width = g.width + high - low;
  std::vector<std::uint8_t> leaned(std::size_t(width) * g.height, 0);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      leaned[std::size_t(y) * width + x + shift(y) - low] = g.coverage[std::size_t(y) * g.width + x];
  g.coverage = std::move(leaned);
  g.width = width;
  g.left += low;
}

// Glyphs of the colour emoji faces come as bitmaps of about 128 pixels;
// each pixel of the small glyph averages the square of them it covers.
void ScaleColourBitmap(const FT_Bitmap& bm, double scale, Glyph& g) {
  const int width = static_cast<int>(bm.width), rows = static_cast<int>(bm.rows);
  g.width = std::max(1, static_cast<int>(std::lround(width * scale)));
  g.height = std::max(1, static_cast<int>(std::lround(rows * scale)));
  g.colour.assign(std::size_t(g.width) * g.height, 0);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const int x0 = x * width / g.width, x1 = std::max(x0 + 1, (x + 1) * width / g.width);
      const int y0 = y * rows / g.height, y1 = std::max(y0 + 1, (y + 1) * rows / g.height);
      std::uint32_t sum[4] = {};
      for (int sy = y0; sy < y1; ++sy) {
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(sy) * bm.pitch;
        for (int sx = x0; sx < x1; ++sx)
          for (int k = 0; k < 4; ++k) sum[k] += row[sx * 4 + k];  // B, G, R, A, premultiplied
      }
      const std::uint32_t n = std::uint32_t(x1 - x0) * std::uint32_t(y1 - y0);
      g.colour[std::size_t(y) * g.width + x] =
          (sum[3] / n) << 24 | (sum[2] / n) << 16 | (sum[1] / n) << 8 | sum[0] / n;
    }
}

void CopyCoverage(const FT_Bitmap& bm, Glyph& g) {
  g.width = static_cast<int>(bm.width);
  g.height = static_cast<int>(bm.rows);
  g.coverage.assign(std::size_t(g.width) * g.height, 0);
  for (int y = 0; y < g.height; ++y) {
    const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
    for (int x = 0; x < g.width; ++x) {
      std::uint8_t v = 0;
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
        v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
        v = bm.num_grays > 1 ? static_cast<std::uint8_t>(row[x] * 255 / (bm.num_grays - 1)) : row[x];
      g.coverage[std::size_t(y) * g.width + x] = v;
    }
  }
}

// A face a font draws with, and how its glyphs are made.
struct LoadedFace {
  FT_Face face = nullptr;
  mutable hb_font_t* shaping = nullptr;  // made when first shaped with
  bool antialiased = false;
  bool fakeBold = false;
  bool fakeItalic = false;
  bool colour = false;  // bitmaps only, scaled to the font's size
  double scale = 1.0;

  FT_Int32 LoadFlags() const {
    if (colour) return FT_LOAD_COLOR;
    // Monochrome rendering lets FreeType use a face's own hand-tuned
    // bitmaps at small sizes: the crisp look of Song text on Windows.
    return FT_LOAD_DEFAULT | (antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  }
};

// Opens a face at `pixels`: an outline face at that size, a face with
// bitmaps only (colour emoji) at its nearest size, scaled later.
bool OpenAt(const std::string& file, int index, int pixels, LoadedFace& loaded) {
  if (!TheLibrary().Get() || FT_New_Face(TheLibrary().Get(), file.c_str(), index, &loaded.face)) return false;
  FT_Face face = loaded.face;
  if (FT_IS_SCALABLE(face)) {
    FT_Set_Pixel_Sizes(face, 0, pixels);
    return true;
  }
  if (face->num_fixed_sizes == 0) return true;
  int best = 0;
  for (int i = 1; i < face->num_fixed_sizes; ++i)
    if (std::abs(face->available_sizes[i].height - pixels) < std::abs(face->available_sizes[best].height - pixels))
      best = i;
  FT_Select_Size(face, best);
  loaded.colour = FT_HAS_COLOR(face);
  if (loaded.colour) loaded.scale = double(pixels) / std::max<int>(1, face->available_sizes[best].height);
  return true;
}

}  // namespace

struct FontInstance::Impl {
  // The face asked for first (it may be missing), then the Song face when
  // another was asked for; fallback faces follow as they are opened.
  std::vector<LoadedFace> faces;
  std::size_t ownFaces = 0;
  std::size_t songFace = 0;
  int pixels = 12;
  bool antialiased = false;
  bool bold = false;
  bool italic = false;

  // fontconfig's faces in order of preference, for text and for emoji,
  // sorted when first needed; the fallback faces opened, by file.
  FcFontSet* textFallbacks = nullptr;
  FcFontSet* emojiFallbacks = nullptr;
  std::map<std::pair<std::string, int>, int> opened;

  ~Impl() {
    for (LoadedFace& f : faces) {
      if (f.shaping) hb_font_destroy(f.shaping);
      if (f.face) FT_Done_Face(f.face);
    }
    if (textFallbacks) FcFontSetDestroy(textFallbacks);
    if (emojiFallbacks) FcFontSetDestroy(emojiFallbacks);
  }

  FT_Face Primary() const { return faces.empty() ? nullptr : faces[0].face; }

  bool Has(std::size_t face, char32_t c) const {
    return face < faces.size() && faces[face].face && FT_Get_Char_Index(faces[face].face, c);
  }

  // The face asked for or the Song face: the faces text was always drawn
  // with, and its metrics come from.
  std::optional<int> OwnFaceFor(char32_t c) const {
    for (std::size_t i = 0; i < ownFaces; ++i)
      if (Has(i, c) && (i != songFace || SongDrawsWell(c))) return static_cast<int>(i);
    return std::nullopt;
  }

  // The Song stand-ins are for Chinese and what Chinese text quotes. They
  // carry Greek and Cyrillic only as full-width cells, Hangul in
  // twelve-pixel bitmaps that drop strokes, and a few letters of scripts
  // that need shaping without the rules to shape them; words in those
  // scripts read right in the faces made for them.
  static bool SongDrawsWell(char32_t c) {
    const bool greekOrCyrillic = c >= 0x0370 && c <= 0x052F;
    const bool hangul = (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7AF);
    return !greekOrCyrillic && !hangul && !NeedsShaping(c);
  }

  FcFontSet* Sorted(bool emoji) {
    FcFontSet*& set = emoji ? emojiFallbacks : textFallbacks;
    if (set) return set;
    FcPattern* pattern = Styled(FcNameParse(reinterpret_cast<const FcChar8*>(emoji ? "emoji" : "sans-serif")),
                                bold, italic);
    if (emoji) FcPatternAddBool(pattern, FC_COLOR, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!set) set = FcFontSetCreate();
    return set;
  }

  // The first of fontconfig's faces that has `c` and every character of
  // `word`, else the first that has `c`, opened; -1 for none.
  int FallbackFor(char32_t c, bool emoji, std::u32string_view word = {}) {
    if (!word.empty()) {
      const int whole = FallbackFor(c, emoji, [word](FcCharSet* charset) {
        return std::all_of(word.begin(), word.end(), [charset](char32_t w) { return FcCharSetHasChar(charset, w); });
      });
      if (whole >= 0) return whole;
    }
    return FallbackFor(c, emoji, [](FcCharSet*) { return true; });
  }

  template <class Accept>
  int FallbackFor(char32_t c, bool emoji, Accept accept) {
    FcFontSet* set = Sorted(emoji);
    for (int i = 0; i < set->nfont; ++i) {
      FcCharSet* charset = nullptr;
      FcChar8* file = nullptr;
      int index = 0;
      if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
          !FcCharSetHasChar(charset, c) || !accept(charset) ||
          FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
        continue;
      FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
      const auto key = std::make_pair(std::string(reinterpret_cast<const char*>(file)), index);
      if (auto it = opened.find(key); it != opened.end()) return it->second;
      LoadedFace loaded;
      if (!OpenAt(key.first, index, pixels, loaded)) continue;
      // A fallback face rarely has bitmaps for this size, and monochrome
      // outlines of twelve pixels lose the strokes of most scripts.
      loaded.antialiased = true;
      loaded.fakeBold = bold && !(loaded.face->style_flags & FT_STYLE_FLAG_BOLD) && !loaded.colour;
      loaded.fakeItalic = italic && !(loaded.face->style_flags & FT_STYLE_FLAG_ITALIC) && !loaded.colour;
      faces.push_back(loaded);
      return opened[key] = static_cast<int>(faces.size() - 1);
    }
    return -1;
  }

  Glyph Render(std::size_t faceNumber, unsigned glyphNumber) const {
    Glyph g;
    const LoadedFace* loaded = faceNumber < faces.size() ? &faces[faceNumber] : nullptr;
    if (!loaded || !loaded->face) {
      g.advance = pixels / 2;
      return g;
    }
    FT_Face face = loaded->face;
    if (FT_Load_Glyph(face, glyphNumber, loaded->LoadFlags())) return g;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, loaded->antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO))
      return g;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode == FT_PIXEL_MODE_BGRA) {
      ScaleColourBitmap(bm, loaded->scale, g);
      g.left = static_cast<int>(std::lround(slot->bitmap_left * loaded->scale));
      g.top = static_cast<int>(std::lround(slot->bitmap_top * loaded->scale));
      g.advance = static_cast<int>(std::lround(slot->advance.x * loaded->scale / 64));
      return g;
    }
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    CopyCoverage(bm, g);
    if (loaded->fakeBold) Embolden(g);
    if (loaded->fakeItalic) Oblique(g);
    return g;
  }

  // What a character drawn on its own is drawn with: the face asked for,
  // the Song face, a fallback face, or the first face's empty box.
  int FaceOfCharacter(char32_t c) {
    if (auto own = OwnFaceFor(c)) return *own;
    const int fallback = FallbackFor(c, false);
    return fallback >= 0 ? fallback : 0;
  }

  Glyph RenderCharacter(char32_t c) {
    const int face = FaceOfCharacter(c);
    const FT_Face ft = face < static_cast<int>(faces.size()) ? faces[face].face : nullptr;
    return Render(face, ft ? FT_Get_Char_Index(ft, c) : 0);
  }
};

FontInstance::FontInstance(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  const int pixels = impl_->pixels;
  // Chinese text starts on the cell's top row: the baseline lies as far
  // down as 中 reaches up, whatever the font's reported metrics say (they
  // would push the ink down and cut Latin descenders off). Faces without
  // Chinese split the cell as their ascender and descender do.
  if (const auto han = impl_->OwnFaceFor(kZhong)) {
    ascent_ = std::clamp(impl_->Render(*han, FT_Get_Char_Index(impl_->faces[*han].face, kZhong)).top, 1, pixels);
  } else if (impl_->Primary() && impl_->Primary()->ascender - impl_->Primary()->descender > 0) {
    const FT_Face f = impl_->Primary();
    ascent_ = static_cast<int>(std::lround(double(pixels) * f->ascender / (f->ascender - f->descender)));
  } else {
    ascent_ = pixels - pixels / 6;
  }
  descent_ = std::max(0, pixels - ascent_);
}

FontInstance::~FontInstance() = default;

const Glyph& FontInstance::GlyphFor(char32_t c) const {
  auto it = glyphs_.find(c);
  if (it == glyphs_.end()) it = glyphs_.emplace(c, impl_->RenderCharacter(c)).first;
  return it->second;
}

bool FontInstance::HasGlyph(char32_t c) const { return impl_->OwnFaceFor(c).has_value(); }

int FontInstance::FaceFor(char32_t c, bool emoji, std::u32string_view word) const {
  if (word.size() > 1 && !emoji && !impl_->OwnFaceFor(c)) {
    const std::u32string key(word);
    if (auto it = facesForWords_.find(key); it != facesForWords_.end()) return it->second;
    int face = impl_->FallbackFor(c, false, word);
    if (face < 0) face = 0;
    return facesForWords_.emplace(key, face).first->second;
  }
  const std::uint32_t key = c | (emoji ? 0x80000000u : 0u);
  if (auto it = facesFor_.find(key); it != facesFor_.end()) return it->second;
  int face = -1;
  if (emoji) face = impl_->FallbackFor(c, true);
  if (face < 0) face = impl_->FaceOfCharacter(c);
  facesFor_.emplace(key, face);
  return face;
}

bool FontInstance::IsOwnFace(int face) const { return face >= 0 && static_cast<std::size_t>(face) < impl_->ownFaces; }

bool FontInstance::FaceHas(int face, char32_t c) const { return impl_->Has(static_cast<std::size_t>(face), c); }

ShapingFace FontInstance::ShapingFaceOf(int face) const {
  const LoadedFace& loaded = impl_->faces.at(static_cast<std::size_t>(face));
  if (!loaded.face) return {};
  if (!loaded.shaping) {
    loaded.shaping = hb_ft_font_create_referenced(loaded.face);
    hb_ft_font_set_load_flags(loaded.shaping, loaded.LoadFlags());
  }
  return {loaded.shaping, loaded.scale, loaded.fakeBold ? 1 : 0};
}

const Glyph& FontInstance::GlyphOf(int face, unsigned glyphNumber) const {
  const std::uint64_t key = std::uint64_t(static_cast<std::uint32_t>(face)) << 32 | glyphNumber;
  auto it = shapedGlyphs_.find(key);
  if (it == shapedGlyphs_.end()) it = shapedGlyphs_.emplace(key, impl_->Render(face, glyphNumber)).first;
  return it->second;
}

namespace {

Key KeyOf(const LOGFONTA& log) {
  Key key;
  key.face = GbkToUtf8(std::string_view(log.lfFaceName, strnlen(log.lfFaceName, LF_FACESIZE)));
  // Pixel size from the height, either sign: the Song faces this control
  // is drawn with fill their em square, so cell and character height agree.
  key.pixels = log.lfHeight == 0 ? 12 : std::min(std::abs(log.lfHeight), 1024);
  key.bold = log.lfWeight >= FW_SEMIBOLD;
  key.italic = log.lfItalic != 0;
  key.antialiased = log.lfQuality == ANTIALIASED_QUALITY || log.lfQuality == CLEARTYPE_QUALITY;
  return key;
}

}  // namespace

const FontInstance& ResolveFont(const LOGFONTA& log) {
  Library& library = TheLibrary();
  Key key = KeyOf(log);
  auto it = library.cache.find(key);
  if (it != library.cache.end()) return *it->second;

  auto impl = std::make_unique<FontInstance::Impl>();
  impl->pixels = key.pixels;
  impl->antialiased = key.antialiased;
  impl->bold = key.bold;
  impl->italic = key.italic;
  const std::optional<FaceFile> primary = FindFace(key.face, key.bold, key.italic);
  std::vector<std::optional<FaceFile>> own{primary};
  if (!IsSongAlias(key.face)) own.push_back(FindSong(key.bold, key.italic));
  for (const std::optional<FaceFile>& file : own) {
    LoadedFace loaded;
    if (file) OpenAt(file->file, file->index, key.pixels, loaded);
    loaded.antialiased = key.antialiased;
    // Both faces lean and thicken as the face asked for needs.
    loaded.fakeBold = key.bold && primary && !primary->bold;
    loaded.fakeItalic = key.italic && primary && !primary->italic;
    impl->faces.push_back(loaded);
  }
  impl->ownFaces = impl->faces.size();
  impl->songFace = impl->ownFaces - 1;
  auto instance = std::make_unique<FontInstance>(std::move(impl));
  return *library.cache.emplace(std::move(key), std::move(instance)).first->second;
}

std::string ResolvedFamily(const LOGFONTA& log) {
  Key key = KeyOf(log);
  TheLibrary();
  auto face = FindFace(key.face, key.bold, key.italic);
  return face ? face->family : std::string();
}

}  // namespace gdi
