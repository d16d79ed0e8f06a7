// The GDI object table: what a handle stands for, and how long it lives.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace gdi {

class FontInstance;

enum class Kind : std::uint8_t { DC, Bitmap, Brush, Pen, Font };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
  bool deletePending = false;  // DeleteObject came while it was selected
  int selections = 0;          // DCs it is selected into now
};

// A bitmap's pixels, top-down 0x00RRGGBB. Pictures made from the same
// pixels (100,000 channels with one avatar) share one buffer; a bitmap
// that is drawn into gets a copy of its own first.
struct PixelBuffer {
  std::vector<std::uint32_t> data;
  std::size_t hash = 0;
  bool shared = false;  // in the store of shareable buffers: never written
};

struct Bitmap : Object {
  Bitmap(int w, int h)
      : Object(Kind::Bitmap), width(Side(w)), height(Side(h)), pixels(std::make_shared<PixelBuffer>()) {
    pixels->data.assign(std::size_t(w) * h, 0);
  }
  Bitmap(int w, int h, std::shared_ptr<PixelBuffer> buffer)
      : Object(Kind::Bitmap), width(Side(w)), height(Side(h)), pixels(std::move(buffer)) {}
  // A list of 100,000 channels holds 100,000 bitmaps, so a bitmap is kept
  // small: no side is longer than 16 bits hold (creation refuses larger
  // ones), and the DC it is selected into is kept as its handle's number.
  static std::int16_t Side(int n) { return static_cast<std::int16_t>(n); }
  std::int16_t width;
  std::int16_t height;
  std::uint32_t selectedInto = 0;  // 0 when in no DC
  std::shared_ptr<PixelBuffer> pixels;

  const std::uint32_t* Read() const { return pixels->data.data(); }
  // Pixels that may be written: a shared buffer is copied first.
  std::uint32_t* Write() {
    if (pixels->shared) {
      auto own = std::make_shared<PixelBuffer>();
      own->data = pixels->data;
      pixels = std::move(own);
    }
    return pixels->data.data();
  }
};

static_assert(sizeof(Bitmap) <= 40, "a bitmap fits a 48-byte heap block");

// A handle as the number it is; handles never pass 32 bits.
inline std::uint32_t HandleNumber(const void* handle) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
}

// A buffer holding these pixels, shared with every other bitmap made
// from the same pixels while any of them lives.
std::shared_ptr<PixelBuffer> SharedPixels(int width, int height, const std::uint32_t* pixels);

struct Brush : Object {
  Brush(COLORREF c, bool h) : Object(Kind::Brush), color(c), hollow(h) {}
  COLORREF color;
  bool hollow;
};

struct Pen : Object {
  Pen(int s, int w, COLORREF c) : Object(Kind::Pen), style(s), width(w), color(c) {}
  int style;
  int width;
  COLORREF color;
};

struct Font : Object {
  explicit Font(const LOGFONTA& l) : Object(Kind::Font), log(l) {}
  LOGFONTA log;
  const FontInstance* instance = nullptr;  // resolved at first use
};

struct DeviceContext : Object {
  explicit DeviceContext(bool isMemory) : Object(Kind::DC), memory(isMemory) {}
  bool memory;
  // A display DC draws into a window's client area (the screen when
  // `window` is NULL), further limited to `paintClip` while painting.
  HWND window = nullptr;
  bool hasPaintClip = false;
  RECT paintClip{0, 0, 0, 0};
  // What drawing has touched since the DC was made, in device (surface)
  // coordinates: a host repaints just that when the DC is released.
  RECT drawn{0, 0, 0, 0};
  HBITMAP bitmap = nullptr;
  HBRUSH brush = nullptr;
  HPEN pen = nullptr;
  HFONT font = nullptr;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int stretchMode = BLACKONWHITE;
  POINT brushOrigin{0, 0};
};

// Where a DC's drawing lands: pixels addressed in device coordinates, the
// offset of logical (0, 0), the rectangle that drawing may touch and, for
// a window, the rectangles of its children, which its drawing leaves alone.
struct Surface {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  POINT origin{0, 0};
  RECT clip{0, 0, 0, 0};
  std::vector<RECT> excluded;

  std::uint32_t* At(int x, int y) const { return pixels + std::size_t(y) * width + x; }
  bool Writable(int x, int y) const {
    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return false;
    for (const RECT& r : excluded)
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return false;
    return true;
  }
};

// The window system tells GDI where a window's client area lies in the
// pixels of its top-level window; GDI itself knows nothing of windows.
using WindowSurfaceProvider = Surface (*)(HWND window);
void SetWindowSurfaceProvider(WindowSurfaceProvider provider);
// A new DC with the default objects selected: a memory DC, or a display DC
// of a window's client area (the screen's when `window` is NULL).
HDC NewDC(bool memory, HWND window = nullptr, const RECT* paintClip = nullptr);

// COLORREF (0x00BBGGRR) <-> pixel (0x00RRGGBB).
constexpr std::uint32_t ToPixel(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF ToColorRef(std::uint32_t p) { return ToPixel(p); }

// Every GDI call holds this lock for its whole run, so objects cannot be
// deleted from under a call made on another thread.
std::unique_lock<std::mutex> Lock();

HGDIOBJ Add(std::unique_ptr<Object> object);
Object* Find(const void* handle);
template <class T>
T* Find(const void* handle, Kind kind) {
  Object* o = Find(handle);
  return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
inline DeviceContext* FindDC(HDC h) { return Find<DeviceContext>(h, Kind::DC); }
inline Bitmap* FindBitmap(const void* h) { return Find<Bitmap>(h, Kind::Bitmap); }
// Also answers (HBRUSH)(COLOR_xxx + 1) with that system colour.
Brush* FindBrush(const void* h);
inline Pen* FindPen(const void* h) { return Find<Pen>(h, Kind::Pen); }
inline Font* FindFont(const void* h) { return Find<Font>(h, Kind::Font); }

// Frees the object now; the caller has checked that nothing selects it.
void Erase(const void* handle);
// Ends one selection of the object, freeing it when a deferred delete
// was waiting for that.
void Deselect(const void* handle);

HGDIOBJ Stock(int index);
// The 1 x 1 bitmap that a new memory DC starts with.
HGDIOBJ DefaultBitmap();
GdiLiveCounts LiveCounts();

// The drawing surface of a DC (empty for the screen DC). A surface only
// read from (a blit's source) leaves shared pixels shared.
enum class Access { Read, Write };
Surface SurfaceOf(const DeviceContext& dc, Access access = Access::Write);
// Records that a display DC drew into `deviceRect` (clipped to the surface).
void NoteDrawn(DeviceContext& dc, const Surface& s, RECT deviceRect);

}  // namespace gdi
