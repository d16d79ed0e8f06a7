// GDI: device contexts, bitmaps, brushes, pens, fonts, text and blits.
//
// Our own implementation of the Win32 drawing calls the control needs,
// with their names, constants and signatures.
//
//   [SECTION] Constants
//   [SECTION] Structures
//   [SECTION] Device contexts
//   [SECTION] Objects: bitmaps, brushes, pens, fonts
//   [SECTION] Drawing: rectangles, rounded rectangles, pixels
//   [SECTION] Blits: BitBlt, StretchBlt, TransparentBlt
//   [SECTION] Text
//   [SECTION] Beyond Win32: live counts, pixels in and out
//
// Conventions, as on Windows:
// - Every bitmap is 32 bits per pixel (there are no monochrome or palette
//   bitmaps); pixels are kept as 0x00RRGGBB, COLORREF values as 0x00BBGGRR.
// - Rectangles are half-open: RECT{0, 0, 10, 10} covers pixels 0..9.
// - The display is 96 DPI.
// - Handles are small positive integers, never reused while their object
//   lives. An object is deleted with DeleteObject (DeleteDC for a DC);
//   deleting an object that is still selected into a DC is deferred until
//   it is deselected or the DC is deleted, so a DC never draws with freed
//   memory.
// - The calls may be made from any thread; a DC and the objects selected
//   into it should be used by one thread at a time.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/win/WinDef.h"

// [SECTION] Constants

// Raster operations.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Stretch modes. COLORONCOLOR picks the nearest source pixel; HALFTONE
// averages the source area that each destination pixel covers.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// GetObjectType results.
constexpr DWORD OBJ_PEN = 1;
constexpr DWORD OBJ_BRUSH = 2;
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_FONT = 6;
constexpr DWORD OBJ_BITMAP = 7;
constexpr DWORD OBJ_MEMDC = 10;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// GetDeviceCaps indexes.
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// Font weights, charsets, precisions, qualities, pitch and family.
constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_SEMIBOLD = 600;
constexpr int FW_BOLD = 700;
constexpr DWORD ANSI_CHARSET = 0;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD GB2312_CHARSET = 134;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD OUT_CHARACTER_PRECIS = 2;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD CLIP_CHARACTER_PRECIS = 1;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD NONANTIALIASED_QUALITY = 3;
constexpr DWORD ANTIALIASED_QUALITY = 4;
constexpr DWORD CLEARTYPE_QUALITY = 5;
constexpr DWORD DEFAULT_PITCH = 0;
constexpr DWORD FF_DONTCARE = 0x00;
constexpr DWORD FF_MODERN = 0x30;

// DrawTextA formats.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

constexpr int LF_FACESIZE = 32;

// System colours (GetSysColor). A class or FillRect brush may also be
// given as (HBRUSH)(COLOR_xxx + 1).
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;

// [SECTION] Structures

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmCharSet;
};

// [SECTION] Device contexts
// A display DC comes from the window system: GetDC and ReleaseDC are
// declared in platform/win/WinUser.h.

// A memory DC starts with a 1 x 1 bitmap selected; select a bitmap of
// your own before drawing, and the original back before DeleteDC.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);

int GetDeviceCaps(HDC hdc, int index);

// Returns the previously selected object of the same kind, or NULL on
// failure (a bitmap can be selected into one memory DC at a time).
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);

int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous);

// [SECTION] Objects: bitmaps, brushes, pens, fonts

// The classic Windows colour scheme.
COLORREF GetSysColor(int index);

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HBRUSH CreateSolidBrush(COLORREF color);
HPEN CreatePen(int style, int width, COLORREF color);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                  DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName);
HFONT CreateFontIndirectA(const LOGFONTA* font);
HGDIOBJ GetStockObject(int index);

// Deleting a stock object does nothing and succeeds.
BOOL DeleteObject(HGDIOBJ object);

// Copies the object's description (BITMAP, LOGFONTA) into `buffer`, at most
// `size` bytes, and returns the number of bytes written; 0 for a handle of
// another kind.
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
DWORD GetObjectType(HGDIOBJ object);

// [SECTION] Drawing: rectangles, rounded rectangles, pixels

int FillRect(HDC hdc, const RECT* rc, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush);
// Outline with the selected pen, inside with the selected brush; the
// corners are quarter ellipses of ellipseWidth x ellipseHeight.
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int ellipseWidth,
               int ellipseHeight);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);

// [SECTION] Blits: BitBlt, StretchBlt, TransparentBlt

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
            DWORD rop);
// Sizes must be positive (no mirroring).
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                int srcWidth, int srcHeight, DWORD rop);
// Copies, stretched to the nearest pixel, every source pixel that is not
// `transparent`; key pixels leave the destination as it was.
BOOL TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                    int srcWidth, int srcHeight, UINT transparent);

// [SECTION] Text
// Texts are GBK bytes for the A calls and UTF-8 for the Utf8 calls (broken
// UTF-8 draws as U+FFFD); both go the same way once decoded. Every script
// is drawn: characters the font lacks come from fontconfig's fallback
// faces (colour ones for emoji), text that needs it is shaped, and right
// to left text reads right to left inside the same rectangle, a line
// taking the direction of its first strong character. The alignment
// flags place the line as a whole whatever its direction.
// DrawText clips to its rectangle unless DT_NOCLIP;
// without DT_NOPREFIX an "&" underlines the next character and "&&" draws
// one "&". DT_VCENTER and DT_BOTTOM need DT_SINGLELINE. Returns the height
// of the text (for DT_VCENTER and DT_BOTTOM, the offset of its bottom from
// the rectangle's top); DT_CALCRECT measures into `rc` and draws nothing.
// DT_END_ELLIPSIS shortens each line wider than the rectangle to whole
// characters followed by the font's "…" (three dots in a font without
// one; a right-to-left line loses its logical end, on the left, and the
// "…" stands there), the whole no wider than the rectangle; a rectangle
// narrower than
// the "…" keeps the characters that fit and no mark. Measuring with
// DT_CALCRECT gives the shortened width.

int DrawTextA(HDC hdc, LPCSTR text, int count, RECT* rc, UINT format);
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count);
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, SIZE* size);
int DrawTextUtf8(HDC hdc, const char* text, int count, RECT* rc, UINT format);
BOOL TextOutUtf8(HDC hdc, int x, int y, const char* text, int count);
BOOL GetTextExtentPoint32Utf8(HDC hdc, const char* text, int count, SIZE* size);
BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* metrics);

// [SECTION] Beyond Win32: live counts, pixels in and out

// Objects alive now, by kind, stock objects not counted. Tests compare
// these before and after to find leaks.
struct GdiLiveCounts {
  int dcs;
  int bitmaps;
  int brushes;
  int pens;
  int fonts;
  bool operator==(const GdiLiveCounts&) const = default;
};
GdiLiveCounts GetGdiLiveCounts();

// A bitmap of `width` x `height` from top-down 0x00RRGGBB pixels; NULL for
// a non-positive or absurd size.
HBITMAP CreateBitmapFromPixels(int width, int height, const std::uint32_t* pixels);
// Copies a bitmap's top-down 0x00RRGGBB pixels out (width * height of them).
BOOL GetBitmapPixels(HBITMAP bitmap, std::uint32_t* pixels, std::size_t count);

// Bitmaps made by CreateBitmapFromPixels from equal pixels share one
// buffer, which none of them writes (a bitmap drawn into copies it first).
// Held apart from any bitmap, the buffer outlives them, so that a program
// making many bitmaps of one picture (a list of 100,000 channels with one
// avatar) makes each next one without copying or comparing a pixel.
namespace gdi {
struct PixelBuffer;  // opaque
}
struct SharedBitmapPixels {
  int width = 0;
  int height = 0;
  std::shared_ptr<gdi::PixelBuffer> buffer;  // empty: no pixels
};
// The buffer a bitmap shares; empty for a bitmap with pixels of its own
// (made by CreateCompatibleBitmap, or drawn into).
SharedBitmapPixels GetSharedBitmapPixels(HBITMAP bitmap);
// A new bitmap over the shared buffer, copying nothing; NULL when the
// buffer is empty or does not hold width * height pixels.
HBITMAP CreateBitmapFromSharedPixels(const SharedBitmapPixels& pixels);
