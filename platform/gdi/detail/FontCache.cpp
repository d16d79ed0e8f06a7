#include "platform/gdi/detail/FontCache.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>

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

FT_Face OpenFace(const std::optional<FaceFile>& file, int pixels) {
  FT_Face face = nullptr;
  if (!file || !TheLibrary().Get()) return nullptr;
  if (FT_New_Face(TheLibrary().Get(), file->file.c_str(), file->index, &face)) return nullptr;
  FT_Set_Pixel_Sizes(face, 0, pixels);
  return face;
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

}  // namespace

struct FontInstance::Impl {
  FT_Face primary = nullptr;
  FT_Face fallback = nullptr;  // draws what the primary face lacks (Chinese, mostly)
  int pixels = 12;
  bool antialiased = false;
  bool fakeBold = false;
  bool fakeItalic = false;

  ~Impl() {
    if (primary) FT_Done_Face(primary);
    if (fallback) FT_Done_Face(fallback);
  }

  bool Has(char32_t c) const {
    return (primary && FT_Get_Char_Index(primary, c)) || (fallback && FT_Get_Char_Index(fallback, c));
  }

  Glyph Render(char32_t c) const {
    Glyph g;
    FT_Face face = primary;
    if (!face || !FT_Get_Char_Index(face, c))
      face = fallback && FT_Get_Char_Index(fallback, c) ? fallback : primary;
    if (!face) {
      g.advance = pixels / 2;
      return g;
    }
    // Monochrome rendering lets FreeType use a face's own hand-tuned
    // bitmaps at small sizes: the crisp look of Song text on Windows.
    const FT_Int32 flags = antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT | flags)) return g;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO))
      return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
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
    if (fakeBold) Embolden(g);
    if (fakeItalic) Oblique(g);
    return g;
  }
};

FontInstance::FontInstance(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  const int pixels = impl_->pixels;
  // Chinese text starts on the cell's top row: the baseline lies as far
  // down as 中 reaches up, whatever the font's reported metrics say (they
  // would push the ink down and cut Latin descenders off). Faces without
  // Chinese split the cell as their ascender and descender do.
  FT_Face han = impl_->primary && FT_Get_Char_Index(impl_->primary, kZhong) ? impl_->primary
                : impl_->fallback && FT_Get_Char_Index(impl_->fallback, kZhong) ? impl_->fallback
                                                                               : nullptr;
  if (han) {
    ascent_ = std::clamp(impl_->Render(kZhong).top, 1, pixels);
  } else if (impl_->primary && impl_->primary->ascender - impl_->primary->descender > 0) {
    const FT_Face f = impl_->primary;
    ascent_ = static_cast<int>(std::lround(double(pixels) * f->ascender / (f->ascender - f->descender)));
  } else {
    ascent_ = pixels - pixels / 6;
  }
  descent_ = std::max(0, pixels - ascent_);
}

FontInstance::~FontInstance() = default;

const Glyph& FontInstance::GlyphFor(char32_t c) const {
  auto it = glyphs_.find(c);
  if (it == glyphs_.end()) it = glyphs_.emplace(c, impl_->Render(c)).first;
  return it->second;
}

bool FontInstance::HasGlyph(char32_t c) const { return impl_->Has(c); }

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
  std::optional<FaceFile> primary = FindFace(key.face, key.bold, key.italic);
  impl->primary = OpenFace(primary, key.pixels);
  if (!IsSongAlias(key.face)) impl->fallback = OpenFace(FindSong(key.bold, key.italic), key.pixels);
  impl->fakeBold = key.bold && primary && !primary->bold;
  impl->fakeItalic = key.italic && primary && !primary->italic;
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
