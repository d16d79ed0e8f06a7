#include "platform/gdi/detail/Objects.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace gdi {
namespace {

// A handle is a place in the table and that place's generation. A freed
// place goes to the next new object under its next generation, so a
// handle never names two objects at once, and a deleted object's handle
// stays invalid until its place has been taken 2,047 times more. Finding
// an object is an index, and each live object costs ten bytes here.
// Generations start at 1, so every handle is at least 2^20: the small
// values stay free, because Win32 code names system colour brushes as
// (HBRUSH)(COLOR_WINDOW + 1), and every handle stays below 2^31.
constexpr std::uint32_t kFirstHandle = 32;
constexpr int kPlaceBits = 20;
constexpr std::uint32_t kPlaces = 1u << kPlaceBits;  // live objects at most
constexpr std::uint16_t kGenerations = 2047;
constexpr std::uint32_t kLastHandle = 0x7FFFFFFF;

struct Table {
  std::mutex mutex;
  std::vector<std::unique_ptr<Object>> objects;  // by place
  std::vector<std::uint16_t> generations;        // by place
  std::vector<std::uint32_t> freePlaces;
  std::array<int, 5> live{};
  std::array<HGDIOBJ, 18> stock{};

  Table() {
    auto add = [&](int index, std::unique_ptr<Object> o) {
      o->stock = true;
      stock[index] = Insert(std::move(o));
    };
    add(WHITE_BRUSH, std::make_unique<Brush>(RGB(255, 255, 255), false));
    add(LTGRAY_BRUSH, std::make_unique<Brush>(RGB(192, 192, 192), false));
    add(GRAY_BRUSH, std::make_unique<Brush>(RGB(128, 128, 128), false));
    add(DKGRAY_BRUSH, std::make_unique<Brush>(RGB(64, 64, 64), false));
    add(BLACK_BRUSH, std::make_unique<Brush>(RGB(0, 0, 0), false));
    add(NULL_BRUSH, std::make_unique<Brush>(RGB(0, 0, 0), true));
    add(WHITE_PEN, std::make_unique<Pen>(PS_SOLID, 1, RGB(255, 255, 255)));
    add(BLACK_PEN, std::make_unique<Pen>(PS_SOLID, 1, RGB(0, 0, 0)));
    add(NULL_PEN, std::make_unique<Pen>(PS_NULL, 1, RGB(0, 0, 0)));
    // A Chinese desktop's GUI font: the 12-pixel Song face.
    LOGFONTA gui{};
    gui.lfHeight = 12;
    gui.lfWeight = FW_NORMAL;
    gui.lfCharSet = DEFAULT_CHARSET;
    const char song[] = "\xCB\xCE\xCC\xE5";  // 宋体 in GBK
    std::copy(std::begin(song), std::end(song), gui.lfFaceName);
    add(SYSTEM_FONT, std::make_unique<Font>(gui));
    add(DEFAULT_GUI_FONT, std::make_unique<Font>(gui));
    auto bitmap = std::make_unique<Bitmap>(1, 1);
    bitmap->stock = true;
    defaultBitmap = Insert(std::move(bitmap));
  }

  HGDIOBJ defaultBitmap = nullptr;

  HGDIOBJ Insert(std::unique_ptr<Object> o) {
    std::uint32_t place;
    if (!freePlaces.empty()) {
      place = freePlaces.back();
      freePlaces.pop_back();
    } else if (objects.size() < kPlaces) {
      place = static_cast<std::uint32_t>(objects.size());
      objects.emplace_back();
      generations.push_back(1);
    } else {
      return nullptr;  // a million live objects
    }
    if (!o->stock) ++live[static_cast<int>(o->kind)];
    objects[place] = std::move(o);
    const std::uint32_t handle = std::uint32_t(generations[place]) << kPlaceBits | place;
    return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(handle));
  }

  // The place of a live object's handle, or kPlaces.
  std::uint32_t PlaceOf(const void* handle) const {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value > kLastHandle) return kPlaces;
    const auto place = static_cast<std::uint32_t>(value & (kPlaces - 1));
    const auto generation = static_cast<std::uint32_t>(value >> kPlaceBits);
    if (place >= objects.size() || !objects[place] || generations[place] != generation) return kPlaces;
    return place;
  }
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(TheTable().mutex); }

HGDIOBJ Add(std::unique_ptr<Object> object) { return TheTable().Insert(std::move(object)); }

Object* Find(const void* handle) {
  const Table& t = TheTable();
  const std::uint32_t place = t.PlaceOf(handle);
  return place == kPlaces ? nullptr : t.objects[place].get();
}

Brush* FindBrush(const void* handle) {
  const auto value = reinterpret_cast<std::uintptr_t>(handle);
  if (value >= 1 && value < kFirstHandle) {
    static Brush* system = [] {
      static std::vector<Brush> brushes;
      for (std::uint32_t i = 1; i < kFirstHandle; ++i) {
        brushes.emplace_back(GetSysColor(static_cast<int>(i - 1)), false);
        brushes.back().stock = true;
      }
      return brushes.data();
    }();
    return &system[value - 1];
  }
  return Find<Brush>(handle, Kind::Brush);
}

void Erase(const void* handle) {
  Table& t = TheTable();
  const std::uint32_t place = t.PlaceOf(handle);
  if (place == kPlaces || t.objects[place]->stock) return;
  --t.live[static_cast<int>(t.objects[place]->kind)];
  // Out of the table before it goes, in case its going touches the table.
  std::unique_ptr<Object> object = std::move(t.objects[place]);
  t.generations[place] = t.generations[place] % kGenerations + 1;
  t.freePlaces.push_back(place);
}

void Deselect(const void* handle) {
  Object* o = Find(handle);
  if (!o) return;
  if (o->selections > 0) --o->selections;
  if (o->kind == Kind::Bitmap && o->selections == 0) static_cast<Bitmap*>(o)->selectedInto = 0;
  if (o->selections == 0 && o->deletePending) Erase(handle);
}

HGDIOBJ Stock(int index) {
  Table& t = TheTable();
  if (index < 0 || index >= static_cast<int>(t.stock.size())) return nullptr;
  return t.stock[index];
}

HGDIOBJ DefaultBitmap() { return TheTable().defaultBitmap; }

GdiLiveCounts LiveCounts() {
  const auto& l = TheTable().live;
  return {l[int(Kind::DC)], l[int(Kind::Bitmap)], l[int(Kind::Brush)], l[int(Kind::Pen)],
          l[int(Kind::Font)]};
}

namespace {
WindowSurfaceProvider windowSurfaceProvider = nullptr;
}  // namespace

void SetWindowSurfaceProvider(WindowSurfaceProvider provider) {
  // Under the lock every drawing call holds, so a DC drawing on another
  // thread sees the provider whole.
  auto lock = Lock();
  windowSurfaceProvider = provider;
}

HDC NewDC(bool memory, HWND window, const RECT* paintClip) {
  auto dc = std::make_unique<DeviceContext>(memory);
  dc->window = window;
  if (paintClip) {
    dc->hasPaintClip = true;
    dc->paintClip = *paintClip;
  }
  dc->bitmap = static_cast<HBITMAP>(DefaultBitmap());
  dc->brush = static_cast<HBRUSH>(Stock(WHITE_BRUSH));
  dc->pen = static_cast<HPEN>(Stock(BLACK_PEN));
  dc->font = static_cast<HFONT>(Stock(SYSTEM_FONT));
  for (const void* h : {static_cast<const void*>(dc->bitmap), static_cast<const void*>(dc->brush),
                        static_cast<const void*>(dc->pen), static_cast<const void*>(dc->font)})
    ++Find(h)->selections;
  return static_cast<HDC>(Add(std::move(dc)));
}

void NoteDrawn(DeviceContext& dc, const Surface& s, RECT r) {
  if (dc.memory || !IntersectRect(&r, &r, &s.clip)) return;
  if (IsRectEmpty(&dc.drawn)) {
    dc.drawn = r;
    return;
  }
  dc.drawn = {std::min(dc.drawn.left, r.left), std::min(dc.drawn.top, r.top), std::max(dc.drawn.right, r.right),
              std::max(dc.drawn.bottom, r.bottom)};
}

std::shared_ptr<PixelBuffer> SharedPixels(int width, int height, const std::uint32_t* pixels) {
  // Buffers by content hash; a buffer lives as long as a bitmap holds it.
  static std::unordered_multimap<std::size_t, std::weak_ptr<PixelBuffer>> store;
  const std::size_t count = std::size_t(width) * height;
  std::vector<std::uint32_t> data(pixels, pixels + count);
  for (std::uint32_t& p : data) p &= 0xFFFFFF;
  // The size goes into the hash, so equal bytes of other shapes differ.
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size() * sizeof(std::uint32_t));
  const std::size_t hash = std::hash<std::string_view>()(bytes) ^ (std::size_t(width) << 32 | std::size_t(height));
  auto [first, last] = store.equal_range(hash);
  for (auto it = first; it != last;) {
    if (auto buffer = it->second.lock()) {
      if (buffer->data == data) return buffer;
      ++it;
    } else {
      it = store.erase(it);
    }
  }
  auto buffer = std::make_shared<PixelBuffer>();
  buffer->data = std::move(data);
  buffer->hash = hash;
  buffer->shared = true;
  store.emplace(hash, buffer);
  return buffer;
}

Surface SurfaceOf(const DeviceContext& dc, Access access) {
  Surface s;
  if (!dc.memory) {
    if (!dc.window || !windowSurfaceProvider) return s;
    s = windowSurfaceProvider(dc.window);
    if (dc.hasPaintClip) {
      RECT paint = dc.paintClip;
      OffsetRect(&paint, s.origin.x, s.origin.y);
      IntersectRect(&s.clip, &s.clip, &paint);
    }
    return s;
  }
  Bitmap* b = FindBitmap(dc.bitmap);
  if (!b) return s;
  s.pixels = access == Access::Write ? b->Write() : const_cast<std::uint32_t*>(b->Read());
  s.width = b->width;
  s.height = b->height;
  s.clip = {0, 0, b->width, b->height};
  return s;
}

}  // namespace gdi
