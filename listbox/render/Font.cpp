/*
 * Creates a GDI font from size, angle, style flags and a face name: weight 600 when bold, else
 * 400, with character-precision output and clipping.
 */
#include "listbox/render/Font.h"

HFONT MakeFont(int height, int width, int escapement, int orientation, bool bold, bool italic, bool underline,
               bool strikeOut, const std::string& faceName) {
  return CreateFontA(height, width, escapement, orientation, bold ? 600 : 400, italic, underline, strikeOut,
                     DEFAULT_CHARSET, OUT_CHARACTER_PRECIS, CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY,
                     FF_MODERN | DEFAULT_PITCH, faceName.c_str());
}
