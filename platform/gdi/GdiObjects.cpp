// Bitmaps, brushes, pens and fonts: creation, description and deletion.
#include <algorithm>
#include <cstring>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/detail/Objects.h"

using namespace gdi;

namespace {

// Larger bitmaps are refused rather than risking a huge allocation.
constexpr int kMaxBitmapSide = 16384;

// Both sides must lie in 1..kMaxBitmapSide, so 16384 x 16384 passes while 16385 x 1, 0 x 5 or a
// negative side fails.
bool SaneSize(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide;
}

}  // namespace

// The DC must exist, but the new bitmap does not depend on it. A zero in either side makes both
// sides 1, so 0 x 50 becomes 1 x 1. Negative sides still fail SaneSize.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  auto lock = Lock();
  if (!FindDC(hdc)) return nullptr;
  // Windows answers a zero size with its 1 x 1 stock bitmap; a real
  // object is more useful to callers that delete what they create.
  if (width == 0 || height == 0) width = height = 1;
  if (!SaneSize(width, height)) return nullptr;
  return static_cast<HBITMAP>(Add(std::make_unique<Bitmap>(width, height)));
}

HBITMAP CreateBitmapFromPixels(int width, int height, const std::uint32_t* pixels) {
  // Size and pointer are checked before taking the lock, since they touch no shared state.
  if (!SaneSize(width, height) || !pixels) return nullptr;
  auto lock = Lock();
  return static_cast<HBITMAP>(Add(std::make_unique<Bitmap>(width, height, SharedPixels(width, height, pixels))));
}

SharedBitmapPixels GetSharedBitmapPixels(HBITMAP handle) {
  auto lock = Lock();
  const Bitmap* bitmap = FindBitmap(handle);
  // Gives an empty value when the handle is not a bitmap or its pixel buffer is not marked shared.
  // Otherwise the same buffer pointer is handed out, so CreateBitmapFromSharedPixels can build
  // another bitmap over it.
  if (!bitmap || !bitmap->pixels->shared) return {};
  return {bitmap->width, bitmap->height, bitmap->pixels};
}

HBITMAP CreateBitmapFromSharedPixels(const SharedBitmapPixels& pixels) {
  // The buffer must hold exactly width * height pixels. The product is taken in std::size_t, so
  // 16384 * 16384 is computed without int overflow.
  if (!pixels.buffer || !SaneSize(pixels.width, pixels.height) ||
      pixels.buffer->data.size() != std::size_t(pixels.width) * pixels.height)
    return nullptr;
  auto lock = Lock();
  return static_cast<HBITMAP>(Add(std::make_unique<Bitmap>(pixels.width, pixels.height, pixels.buffer)));
}

BOOL GetBitmapPixels(HBITMAP handle, std::uint32_t* pixels, std::size_t count) {
  auto lock = Lock();
  Bitmap* bitmap = FindBitmap(handle);
  // A missing bitmap gives a size of 0 here, and the check below then returns FALSE. Otherwise
  // `count` must be at least width * height.
  const std::size_t size = std::size_t(bitmap ? bitmap->width : 0) * (bitmap ? bitmap->height : 0);
  if (!bitmap || !pixels || count < size) return FALSE;
  std::copy(bitmap->Read(), bitmap->Read() + size, pixels);
  return TRUE;
}

// A fixed palette, with no lock needed; any index not listed gives black.
COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_SCROLLBAR: return RGB(212, 208, 200);
    case COLOR_BACKGROUND: return RGB(58, 110, 165);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(0, 0, 0);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(10, 36, 106);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(212, 208, 200);
    case COLOR_BTNSHADOW: return RGB(128, 128, 128);
    case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(64, 64, 64);
    case COLOR_3DLIGHT: return RGB(212, 208, 200);
    default: return RGB(0, 0, 0);
  }
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto lock = Lock();
  // The mask keeps only the low 24 RGB bits of the colour and drops the top byte.
  return static_cast<HBRUSH>(Add(std::make_unique<Brush>(color & 0xFFFFFF, false)));
}

HPEN CreatePen(int style, int width, COLORREF color) {
  // Only solid and null pens are made. A width of 0 or below becomes 1.
  if (style != PS_SOLID && style != PS_NULL) return nullptr;
  auto lock = Lock();
  return static_cast<HPEN>(Add(std::make_unique<Pen>(style, std::max(width, 1), color & 0xFFFFFF)));
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) return nullptr;
  LOGFONTA log = *font;
  // Works on a copy, so the caller's struct is untouched. The last byte of the face name is forced
  // to a terminator.
  log.lfFaceName[LF_FACESIZE - 1] = '\0';
  auto lock = Lock();
  return static_cast<HFONT>(Add(std::make_unique<Font>(log)));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                  DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName) {
  // Zero-initialising leaves every unset field 0 and the face name empty when `faceName` is null.
  LOGFONTA log{};
  log.lfHeight = height;
  log.lfWidth = width;
  log.lfEscapement = escapement;
  log.lfOrientation = orientation;
  log.lfWeight = weight;
  // Any nonzero flag is stored as 1.
  log.lfItalic = italic ? 1 : 0;
  log.lfUnderline = underline ? 1 : 0;
  log.lfStrikeOut = strikeOut ? 1 : 0;
  log.lfCharSet = static_cast<BYTE>(charSet);
  log.lfOutPrecision = static_cast<BYTE>(outPrecision);
  log.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  log.lfQuality = static_cast<BYTE>(quality);
  log.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // At most LF_FACESIZE - 1 bytes are copied, and the zeroed last byte keeps the name terminated.
  if (faceName) std::strncpy(log.lfFaceName, faceName, LF_FACESIZE - 1);
  // CreateFontIndirectA takes the lock itself, so none is taken here.
  return CreateFontIndirectA(&log);
}

HGDIOBJ GetStockObject(int index) {
  auto lock = Lock();
  return Stock(index);
}

BOOL DeleteObject(HGDIOBJ handle) {
  auto lock = Lock();
  Object* o = Find(handle);
  // DCs cannot be deleted through this call.
  if (!o || o->kind == Kind::DC) return FALSE;
  // Stock objects report success but stay alive.
  if (o->stock) return TRUE;
  // An object still selected into a DC keeps its handle and is only flagged deletePending.
  if (o->selections > 0)
    o->deletePending = true;
  else
    Erase(handle);
  return TRUE;
}

int GetObjectA(HGDIOBJ handle, int size, LPVOID buffer) {
  auto lock = Lock();
  Object* o = Find(handle);
  if (!o) return 0;
  // With a null buffer this returns the full description size. Otherwise it copies min(size,
  // sizeof) bytes, with a negative size treated as 0. For example, a size of 8 copies only the
  // first 8 bytes.
  auto copy = [&](const auto& description) {
    int n = static_cast<int>(sizeof description);
    if (!buffer) return n;
    n = std::min(n, std::max(size, 0));
    std::memcpy(buffer, &description, n);
    return n;
  };
  if (o->kind == Kind::Bitmap) {
    auto* b = static_cast<Bitmap*>(o);
    // Bitmaps are described as one plane of 32 bits per pixel, with rows of width * 4 bytes (a
    // width of 10 gives 40) and no bits pointer.
    BITMAP bm{0, b->width, b->height, b->width * 4, 1, 32, nullptr};
    return copy(bm);
  }
  if (o->kind == Kind::Font) return copy(static_cast<Font*>(o)->log);
  // Brushes, pens and DCs have no description here and give 0.
  return 0;
}

DWORD GetObjectType(HGDIOBJ handle) {
  auto lock = Lock();
  Object* o = Find(handle);
  if (!o) return 0;
  switch (o->kind) {
    case Kind::DC:
      return static_cast<DeviceContext*>(o)->memory ? OBJ_MEMDC : OBJ_DC;
    case Kind::Bitmap:
      return OBJ_BITMAP;
    case Kind::Brush:
      return OBJ_BRUSH;
    case Kind::Pen:
      return OBJ_PEN;
    case Kind::Font:
      return OBJ_FONT;
  }
  // Reached only for a kind outside the listed values.
  return 0;
}

GdiLiveCounts GetGdiLiveCounts() {
  auto lock = Lock();
  return LiveCounts();
}
