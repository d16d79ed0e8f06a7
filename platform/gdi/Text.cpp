// Text: DrawTextA, TextOutA and measuring, over the cached fonts.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/detail/FontCache.h"
#include "platform/gdi/detail/Objects.h"
#include "platform/gdi/detail/Raster.h"
#include "platform/text/Gbk.h"

using namespace gdi;

namespace {

// One line of text as it will be drawn: its characters and, for each,
// whether an "&" prefix asked for it to be underlined.
struct Line {
  std::u32string chars;
  std::vector<bool> marked;
  int width = 0;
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

// Control characters take no room and draw nothing.
int Advance(const FontInstance& font, char32_t c) {
  return c < 0x20 ? 0 : font.GlyphFor(c).advance;
}

int Width(const FontInstance& font, std::u32string_view chars) {
  int width = 0;
  for (char32_t c : chars) width += Advance(font, c);
  return width;
}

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
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < line.chars.size()) {
    int used = 0;
    std::size_t end = start, lastBreak = std::string::npos;
    for (; end < line.chars.size(); ++end) {
      const char32_t c = line.chars[end];
      if (c == U' ') lastBreak = end + 1;
      else if (end > start && (IsWide(c) || IsWide(line.chars[end - 1]))) lastBreak = end;
      used += Advance(font, c);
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

// How many leading characters fit in `width` pixels.
std::size_t CharactersThatFit(const FontInstance& font, std::u32string_view chars, int width) {
  std::size_t count = 0;
  for (int used = 0; count < chars.size(); ++count) {
    used += Advance(font, chars[count]);
    if (used > width) break;
  }
  return count;
}

void Append(Line& line, std::u32string_view chars) {
  line.chars += chars;
  line.marked.insert(line.marked.end(), chars.size(), false);
}

// Shortens a line that does not fit: whole characters (never half of a
// double-byte one, as the text is cut after decoding) come off its end
// until the rest and the ellipsis fit. Where not even the ellipsis fits,
// the characters that fit stay without it, so a line is never wider
// than its rectangle.
void EndEllipsis(const FontInstance& font, Line& line, int width) {
  if (Width(font, line.chars) <= width) return;
  const std::u32string ellipsis = EllipsisOf(font);
  const int room = width - Width(font, ellipsis);
  line = Slice(line, 0, CharactersThatFit(font, line.chars, room >= 0 ? room : width));
  if (room >= 0) Append(line, ellipsis);
}

std::vector<Line> Layout(const FontInstance& font, std::string_view bytes, UINT format, int width) {
  const std::u32string text = GbkToUtf32(bytes);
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
    if (format & DT_END_ELLIPSIS) EndEllipsis(font, line, width);
    line.width = Width(font, line.chars);
  }
  return lines;
}

// Draws one line with its top-left at (x, top), device coordinates.
void DrawLine(const Surface& s, const FontInstance& font, const LOGFONTA& log, const Line& line, int x,
              int top, std::uint32_t color) {
  const int baseline = top + font.Ascent();
  const int underlineRow = top + font.Height() - 1;
  int pen = x;
  for (std::size_t i = 0; i < line.chars.size(); ++i) {
    const char32_t c = line.chars[i];
    const int advance = Advance(font, c);
    if (c >= 0x20) {
      const Glyph& g = font.GlyphFor(c);
      for (int row = 0; row < g.height; ++row)
        for (int col = 0; col < g.width; ++col)
          BlendPixel(s, pen + g.left + col, baseline - g.top + row, color,
                     g.coverage[std::size_t(row) * g.width + col]);
    }
    if (line.marked[i]) FillSpan(s, underlineRow, pen, pen + advance, color);
    pen += advance;
  }
  if (log.lfUnderline) FillSpan(s, underlineRow, x, pen, color);
  if (log.lfStrikeOut) FillSpan(s, baseline - font.Ascent() * 2 / 5, x, pen, color);
}

Surface Clipped(Surface s, const RECT& deviceClip) {
  IntersectRect(&s.clip, &s.clip, &deviceClip);
  return s;
}

}  // namespace

int DrawTextA(HDC hdc, LPCSTR text, int count, RECT* rc, UINT format) {
  auto lock = Lock();
  DeviceContext* dc = FindDC(hdc);
  if (!dc || !text || !rc) return 0;
  const Font& selected = SelectedFont(*dc);
  const FontInstance& font = *selected.instance;
  const int rectWidth = rc->right - rc->left;
  const std::vector<Line> lines = Layout(font, Bytes(text, count), format, rectWidth);
  const int lineHeight = font.Height();
  const int textHeight = lineHeight * static_cast<int>(lines.size());

  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& line : lines) widest = std::max(widest, line.width);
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
    int x = rc->left;
    if (format & DT_CENTER)
      x = rc->left + (rectWidth - line.width) / 2;
    else if (format & DT_RIGHT)
      x = rc->right - line.width;
    const int y = top + static_cast<int>(i) * lineHeight;
    if (target.pixels && dc->bkMode == OPAQUE)
      FillDeviceRect(target, {x + s.origin.x, y + s.origin.y, x + s.origin.x + line.width, y + s.origin.y + lineHeight},
                     ToPixel(dc->bkColor));
    if (target.pixels) DrawLine(target, font, selected.log, line, x + s.origin.x, y + s.origin.y, color);
  }
  if (format & DT_SINGLELINE && format & (DT_VCENTER | DT_BOTTOM)) return top - rc->top + lineHeight;
  return textHeight;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
  auto lock = Lock();
  DeviceContext* dc = FindDC(hdc);
  if (!dc || !text) return FALSE;
  const Font& selected = SelectedFont(*dc);
  const FontInstance& font = *selected.instance;
  Line line = StripPrefixes(GbkToUtf32(Bytes(text, count)), true);
  line.width = Width(font, line.chars);
  Surface s = SurfaceOf(*dc);
  if (!s.pixels) return TRUE;
  const int dx = x + s.origin.x, dy = y + s.origin.y;
  // Glyph ink may overhang the advance (an oblique face): allow a cell's width.
  NoteDrawn(*dc, s, {dx, dy, dx + line.width + font.Height(), dy + font.Height()});
  if (dc->bkMode == OPAQUE)
    FillDeviceRect(s, {dx, dy, dx + line.width, dy + font.Height()}, ToPixel(dc->bkColor));
  DrawLine(s, font, selected.log, line, dx, dy, ToPixel(dc->textColor));
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, SIZE* size) {
  auto lock = Lock();
  DeviceContext* dc = FindDC(hdc);
  if (!dc || !size || (!text && count != 0)) return FALSE;
  const FontInstance& font = *SelectedFont(*dc).instance;
  size->cx = Width(font, GbkToUtf32(Bytes(text ? text : "", count)));
  size->cy = font.Height();
  return TRUE;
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
