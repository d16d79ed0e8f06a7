// Text: DrawText, TextOut and measuring, for GBK and UTF-8 alike: both
// become code points first and are laid out, shaped and drawn the same way.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/detail/FontCache.h"
#include "platform/gdi/detail/Objects.h"
#include "platform/gdi/detail/Raster.h"
#include "platform/gdi/detail/Shaping.h"
#include "platform/text/Gbk.h"
#include "platform/text/Utf8.h"

using namespace gdi;

namespace {

// One line of text as it will be drawn: its characters and, for each,
// whether an "&" prefix asked for it to be underlined; once laid out, its
// glyphs.
struct Line {
  std::u32string chars;
  std::vector<bool> marked;
  ShapedLine shaped;
};

// The DC's font with its face resolved (once per font object).
Font& SelectedFont(DeviceContext& dc) {
  Font* font = FindFont(dc.font);
  if (!font->instance) font->instance = &ResolveFont(font->log);
  return *font;
}

std::string_view Bytes(LPCSTR text, int count) {
  if (!text) return {};
  return count < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(count));
}

int Width(const FontInstance& font, std::u32string_view chars) { return ShapeLine(font, chars).width; }

// "&x" marks x, "&&" is one "&", a lone "&" at the end goes.
Line StripPrefixes(std::u32string_view text, bool keepPrefixes) {
  Line line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool marked = false;
    if (!keepPrefixes && text[i] == U'&') {
      if (++i == text.size()) break;
      marked = text[i] != U'&';
    }
    line.chars.push_back(text[i]);
    line.marked.push_back(marked);
  }
  return line;
}

Line Slice(const Line& line, std::size_t from, std::size_t to) {
  Line part;
  part.chars = line.chars.substr(from, to - from);
  part.marked.assign(line.marked.begin() + from, line.marked.begin() + to);
  return part;
}

bool IsWide(char32_t c) { return c >= 0x2E80; }

// Breaks a line to fit `width`: after a space, or between two wide
// (Chinese) characters, or, when a word alone is too wide, inside it.
std::vector<Line> Wrap(const FontInstance& font, const Line& line, int width) {
  const std::vector<int> advances = ShapeLine(font, line.chars).advances;
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < line.chars.size()) {
    int used = 0;
    std::size_t end = start, lastBreak = std::string::npos;
    for (; end < line.chars.size(); ++end) {
      const char32_t c = line.chars[end];
      if (c == U' ') lastBreak = end + 1;
      else if (end > start && (IsWide(c) || IsWide(line.chars[end - 1]))) lastBreak = end;
      used += advances[end];
      if (used > width && c != U' ') break;
    }
    if (end < line.chars.size())
      end = lastBreak != std::string::npos && lastBreak > start ? lastBreak : std::max(end, start + 1);
    Line part = Slice(line, start, end);
    while (!part.chars.empty() && part.chars.back() == U' ') {
      part.chars.pop_back();
      part.marked.pop_back();
    }
    lines.push_back(std::move(part));
    start = end;
    while (start < line.chars.size() && line.chars[start] == U' ') ++start;
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

// The mark of a shortened line: the font's own "…" (GBK A1AD), or three
// dots where the font cannot draw it.
std::u32string EllipsisOf(const FontInstance& font) {
  return font.HasGlyph(U'\u2026') ? std::u32string(U"\u2026") : std::u32string(U"...");
}

// How many leading characters fit in `width` pixels. The count stops
// before a character with room, so never inside a cluster.
std::size_t CharactersThatFit(const std::vector<int>& advances, int width) {
  std::size_t count = 0;
  for (int used = 0; count < advances.size(); ++count) {
    used += advances[count];
    if (used > width) break;
  }
  return count;
}

void Append(Line& line, std::u32string_view chars) {
  line.chars += chars;
  line.marked.insert(line.marked.end(), chars.size(), false);
}

// Shortens a line (already shaped) that does not fit: whole characters
// (never half of a double-byte one, as the text is cut after decoding,
// nor part of a cluster) come off its logical end until the rest and the
// ellipsis fit; in right-to-left text that end, and the ellipsis, are on
// the left. Where not even the ellipsis fits, the characters that fit stay
// without it, so a line is never wider than its rectangle.
void EndEllipsis(const FontInstance& font, Line& line, int width) {
  if (line.shaped.width <= width) return;
  const std::vector<int> advances = std::move(line.shaped.advances);
  const std::u32string ellipsis = EllipsisOf(font);
  const int room = width - Width(font, ellipsis);
  std::size_t keep = CharactersThatFit(advances, room >= 0 ? room : width);
  for (;;) {
    Line cut = Slice(line, 0, keep);
    if (room >= 0) Append(cut, ellipsis);
    cut.shaped = ShapeLine(font, cut.chars);
    // Shaped anew, joining letters take another form at the cut and may
    // need a little more room: then one more cluster goes.
    if (keep == 0 || cut.shaped.width <= width) {
      line = std::move(cut);
      return;
    }
    do --keep;
    while (keep > 0 && advances[keep] == 0);
  }
}

std::vector<Line> Layout(const FontInstance& font, std::u32string_view text, UINT format, int width) {
  std::vector<Line> lines;
  auto add = [&](std::u32string_view piece) {
    Line line = StripPrefixes(piece, format & DT_NOPREFIX);
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
      for (Line& part : Wrap(font, line, width)) lines.push_back(std::move(part));
    } else {
      lines.push_back(std::move(line));
    }
  };
  if (format & DT_SINGLELINE) {
    add(text);
  } else {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == U'\n') {
        std::size_t end = i;
        if (end > start && text[end - 1] == U'\r') --end;
        add(std::u32string_view(text).substr(start, end - start));
        start = i + 1;
      }
    }
  }
  for (Line& line : lines) {
    line.shaped = ShapeLine(font, line.chars);
    if (format & DT_END_ELLIPSIS) EndEllipsis(font, line, width);
  }
  return lines;
}

// Colour glyph pixels are premultiplied: each channel is the glyph's own
// plus what the surface has where the glyph lets it through.
void BlendColourPixel(const Surface& s, int x, int y, std::uint32_t pixel) {
  const unsigned alpha = pixel >> 24;
  if (alpha == 0 || !s.Writable(x, y)) return;
  std::uint32_t* p = s.At(x, y);
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned under = (*p >> shift) & 0xFF, over = (pixel >> shift) & 0xFF;
    out |= std::min(255u, over + (under * (255 - alpha) + 127) / 255) << shift;
  }
  *p = out;
}

// Only the part of the glyph inside the clip is visited, and where the
// clip has no holes (children of a window) its pixels are written without
// asking about each.
void DrawGlyph(const Surface& s, const Glyph& g, int left, int top, std::uint32_t color) {
  const int firstRow = std::max(0, static_cast<int>(s.clip.top) - top);
  const int endRow = std::min(g.height, static_cast<int>(s.clip.bottom) - top);
  const int firstCol = std::max(0, static_cast<int>(s.clip.left) - left);
  const int endCol = std::min(g.width, static_cast<int>(s.clip.right) - left);
  for (int row = firstRow; row < endRow; ++row) {
    const std::size_t at = std::size_t(row) * g.width;
    if (!g.colour.empty()) {
      for (int col = firstCol; col < endCol; ++col) BlendColourPixel(s, left + col, top + row, g.colour[at + col]);
    } else if (!s.excluded.empty()) {
      for (int col = firstCol; col < endCol; ++col) BlendPixel(s, left + col, top + row, color, g.coverage[at + col]);
    } else {
      std::uint32_t* pixel = s.At(left + firstCol, top + row);
      for (int col = firstCol; col < endCol; ++col, ++pixel) {
        const unsigned coverage = g.coverage[at + col];
        if (coverage >= 255) *pixel = color;
        else if (coverage > 0) *pixel = Blend(*pixel, color, coverage);
      }
    }
  }
}

// Draws one line with its top-left at (x, top), device coordinates.
void DrawLine(const Surface& s, const FontInstance& font, const LOGFONTA& log, const Line& line, int x,
              int top, std::uint32_t color) {
  const int baseline = top + font.Ascent();
  const int underlineRow = top + font.Height() - 1;
  for (const PlacedGlyph& placed : line.shaped.glyphs) {
    const Glyph& g = *placed.glyph;
    DrawGlyph(s, g, x + placed.x + g.left, baseline - placed.rise - g.top, color);
    if (line.marked[placed.character])
      FillSpan(s, underlineRow, x + placed.x, x + placed.x + placed.advance, color);
  }
  const int end = x + line.shaped.width;
  if (log.lfUnderline) FillSpan(s, underlineRow, x, end, color);
  if (log.lfStrikeOut) FillSpan(s, baseline - font.Ascent() * 2 / 5, x, end, color);
}

Surface Clipped(Surface s, const RECT& deviceClip) {
  IntersectRect(&s.clip, &s.clip, &deviceClip);
  return s;
}

int DrawCodePoints(HDC hdc, std::u32string_view text, RECT* rc, UINT format) {
  auto lock = Lock();
  DeviceContext* dc = FindDC(hdc);
  if (!dc || !rc) return 0;
  const Font& selected = SelectedFont(*dc);
  const FontInstance& font = *selected.instance;
  const int rectWidth = rc->right - rc->left;
  const std::vector<Line> lines = Layout(font, text, format, rectWidth);
  const int lineHeight = font.Height();
  const int textHeight = lineHeight * static_cast<int>(lines.size());

  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& line : lines) widest = std::max(widest, line.shaped.width);
    rc->right = rc->left + widest;
    rc->bottom = rc->top + textHeight;
    return textHeight;
  }

  int top = rc->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      top = rc->top + (rc->bottom - rc->top - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      top = rc->bottom - lineHeight;
  }

  Surface s = SurfaceOf(*dc);
  RECT device = *rc;
  OffsetRect(&device, s.origin.x, s.origin.y);
  const Surface target = (format & DT_NOCLIP) ? s : Clipped(s, device);
  NoteDrawn(*dc, target, target.clip);
  const std::uint32_t color = ToPixel(dc->textColor);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    const int lineWidth = line.shaped.width;
    int x = rc->left;
    if (format & DT_CENTER)
      x = rc->left + (rectWidth - lineWidth) / 2;
    else if (format & DT_RIGHT)
      x = rc->right - lineWidth;
    const int y = top + static_cast<int>(i) * lineHeight;
    if (target.pixels && dc->bkMode == OPAQUE)
      FillDeviceRect(target, {x + s.origin.x, y + s.origin.y, x + s.origin.x + lineWidth, y + s.origin.y + lineHeight},
                     ToPixel(dc->bkColor));
    if (target.pixels) DrawLine(target, font, selected.log, line, x + s.origin.x, y + s.origin.y, color);
  }
  if (format & DT_SINGLELINE && format & (DT_VCENTER | DT_BOTTOM)) return top - rc->top + lineHeight;
  return textHeight;
}

BOOL TextOutCodePoints(HDC hdc, int x, int y, std::u32string_view text) {
  auto lock = Lock();
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return FALSE;
  const Font& selected = SelectedFont(*dc);
  const FontInstance& font = *selected.instance;
  Line line = StripPrefixes(text, true);
  line.shaped = ShapeLine(font, line.chars);
  const int width = line.shaped.width;
  Surface s = SurfaceOf(*dc);
  if (!s.pixels) return TRUE;
  const int dx = x + s.origin.x, dy = y + s.origin.y;
  // Glyph ink may overhang the advance (an oblique face): allow a cell's width.
  NoteDrawn(*dc, s, {dx, dy, dx + width + font.Height(), dy + font.Height()});
  if (dc->bkMode == OPAQUE)
    FillDeviceRect(s, {dx, dy, dx + width, dy + font.Height()}, ToPixel(dc->bkColor));
  DrawLine(s, font, selected.log, line, dx, dy, ToPixel(dc->textColor));
  return TRUE;
}

BOOL MeasureCodePoints(HDC hdc, std::u32string_view text, SIZE* size) {
  auto lock = Lock();
  DeviceContext* dc = FindDC(hdc);
  if (!dc || !size) return FALSE;
  const FontInstance& font = *SelectedFont(*dc).instance;
  size->cx = Width(font, text);
  size->cy = font.Height();
  return TRUE;
}

}  // namespace

int DrawTextA(HDC hdc, LPCSTR text, int count, RECT* rc, UINT format) {
  return text ? DrawCodePoints(hdc, GbkToUtf32(Bytes(text, count)), rc, format) : 0;
}
int DrawTextUtf8(HDC hdc, const char* text, int count, RECT* rc, UINT format) {
  return text ? DrawCodePoints(hdc, Utf8ToUtf32(Bytes(text, count)), rc, format) : 0;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
  return text && TextOutCodePoints(hdc, x, y, GbkToUtf32(Bytes(text, count)));
}
BOOL TextOutUtf8(HDC hdc, int x, int y, const char* text, int count) {
  return text && TextOutCodePoints(hdc, x, y, Utf8ToUtf32(Bytes(text, count)));
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, SIZE* size) {
  if (!text && count != 0) return FALSE;
  return MeasureCodePoints(hdc, GbkToUtf32(Bytes(text ? text : "", count)), size);
}
BOOL GetTextExtentPoint32Utf8(HDC hdc, const char* text, int count, SIZE* size) {
  if (!text && count != 0) return FALSE;
  return MeasureCodePoints(hdc, Utf8ToUtf32(Bytes(text ? text : "", count)), size);
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* metrics) {
  auto lock = Lock();
  DeviceContext* dc = FindDC(hdc);
  if (!dc || !metrics) return FALSE;
  const Font& selected = SelectedFont(*dc);
  const FontInstance& font = *selected.instance;
  const LOGFONTA& log = selected.log;
  *metrics = {};
  metrics->tmHeight = font.Height();
  metrics->tmAscent = font.Ascent();
  metrics->tmDescent = font.Descent();
  metrics->tmAveCharWidth = font.GlyphFor(U'x').advance;
  metrics->tmMaxCharWidth = std::max(font.GlyphFor(U'W').advance, font.GlyphFor(U'\u4E2D').advance);
  metrics->tmWeight = log.lfWeight == 0 ? FW_NORMAL : log.lfWeight;
  metrics->tmItalic = log.lfItalic;
  metrics->tmUnderlined = log.lfUnderline;
  metrics->tmStruckOut = log.lfStrikeOut;
  metrics->tmCharSet = log.lfCharSet;
  return TRUE;
}
