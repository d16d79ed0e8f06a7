// Device contexts: creation, selection and drawing attributes.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/detail/Objects.h"

using namespace gdi;

namespace {

// Replaces the DC's slot with `object`, keeping the selection counts.
template <class H>
HGDIOBJ Swap(H& slot, HGDIOBJ object) {
  // Selecting the object the slot already holds returns at once, so its selection count is not
  // raised and then dropped again.
  H previous = slot;
  if (previous == object) return previous;
  // Find is not checked here because SelectObject has already confirmed the object exists and is
  // not waiting to be deleted.
  ++Find(object)->selections;
  // The slot names the new object before Deselect runs on the previous one, so a deferred delete
  // of the previous one never leaves the DC naming it.
  slot = static_cast<H>(object);
  Deselect(previous);
  return previous;
}

}  // namespace

HDC CreateCompatibleDC(HDC hdc) {
  auto lock = Lock();
  // A null hdc is accepted; only a non-null handle that names no DC fails.
  if (hdc && !FindDC(hdc)) return nullptr;
  return NewDC(true);
}

BOOL DeleteDC(HDC hdc) {
  auto lock = Lock();
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return FALSE;
  // The four handles are copied out before Erase removes the DC, and only then deselected, so a
  // deferred delete of any of them can finish once the DC is gone.
  const void* selected[] = {dc->bitmap, dc->brush, dc->pen, dc->font};
  Erase(hdc);
  for (const void* h : selected) Deselect(h);
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  auto lock = Lock();
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return 0;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    case HORZRES:
    case VERTRES: {
      // A memory DC reports the size of its selected bitmap, which is 1 x 1 until one is chosen;
      // any other DC reports a fixed 1920 x 1080.
      if (dc->memory) {
        Surface s = SurfaceOf(*dc, Access::Read);
        return index == HORZRES ? s.width : s.height;
      }
      return index == HORZRES ? 1920 : 1080;
    }
    default:
      return 0;
  }
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  auto lock = Lock();
  DeviceContext* dc = FindDC(hdc);
  Object* o = Find(object);
  if (!dc || !o || o->deletePending) return nullptr;
  switch (o->kind) {
    case Kind::Bitmap: {
      auto* bitmap = static_cast<Bitmap*>(o);
      // Bitmaps go only into memory DCs; a display DC refuses them with NULL.
      if (!dc->memory) return nullptr;
      // A bitmap is drawn into by one DC at a time.
      if (!bitmap->stock && bitmap->selectedInto && bitmap->selectedInto != HandleNumber(hdc)) return nullptr;
      HGDIOBJ previous = Swap(dc->bitmap, object);
      // Stock bitmaps are never marked, so one stock bitmap can sit in many DCs at once.
      if (!bitmap->stock) bitmap->selectedInto = HandleNumber(hdc);
      return previous;
    }
    case Kind::Brush:
      return Swap(dc->brush, object);
    case Kind::Pen:
      return Swap(dc->pen, object);
    case Kind::Font:
      return Swap(dc->font, object);
    // A DC handle cannot be selected into another DC.
    case Kind::DC:
      return nullptr;
  }
  return nullptr;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  auto lock = Lock();
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_BITMAP:
      return dc->bitmap;
    case OBJ_BRUSH:
      return dc->brush;
    case OBJ_PEN:
      return dc->pen;
    case OBJ_FONT:
      return dc->font;
    default:
      return nullptr;
  }
}

namespace {

// Sets one attribute of a DC and answers the previous value, or `failure`
// when the handle is not a DC.
template <class T>
T Exchange(HDC hdc, T DeviceContext::*field, T value, T failure) {
  // Takes the lock itself, so the public setters below call it without holding one.
  auto lock = Lock();
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return failure;
  T previous = dc->*field;
  dc->*field = value;
  return previous;
}

template <class T>
T Read(HDC hdc, T DeviceContext::*field, T failure) {
  auto lock = Lock();
  DeviceContext* dc = FindDC(hdc);
  return dc ? dc->*field : failure;
}

}  // namespace

int SetBkMode(HDC hdc, int mode) {
  // Any other mode is refused with 0 and the DC keeps its mode.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return Exchange(hdc, &DeviceContext::bkMode, mode, 0);
}
int GetBkMode(HDC hdc) { return Read(hdc, &DeviceContext::bkMode, 0); }

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  // Only the low 24 bits are stored, so 0xFF0000FF becomes 0x000000FF; CLR_INVALID tells a bad
  // handle apart from any stored colour.
  return Exchange(hdc, &DeviceContext::bkColor, color & 0xFFFFFF, CLR_INVALID);
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  return Exchange(hdc, &DeviceContext::textColor, color & 0xFFFFFF, CLR_INVALID);
}
COLORREF GetTextColor(HDC hdc) { return Read(hdc, &DeviceContext::textColor, CLR_INVALID); }

int SetStretchBltMode(HDC hdc, int mode) {
  // Only modes 1 through 4 are accepted; StretchBlt averages for HALFTONE and picks the nearest
  // pixel for every other mode.
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return Exchange(hdc, &DeviceContext::stretchMode, mode, 0);
}
int GetStretchBltMode(HDC hdc) { return Read(hdc, &DeviceContext::stretchMode, 0); }

BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous) {
  auto lock = Lock();
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return FALSE;
  // The old origin is copied out only when the caller passes somewhere to put it.
  if (previous) *previous = dc->brushOrigin;
  dc->brushOrigin = {x, y};
  return TRUE;
}
