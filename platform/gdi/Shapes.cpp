// Filled and framed rectangles, rounded rectangles and single pixels.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/detail/Objects.h"
#include "platform/gdi/detail/Raster.h"

using namespace gdi;

namespace {

// The left edge of a rounded rectangle's top-left corner, row by row: for
// row j below the top, the x offsets (from the left side) of the outline
// pixels there. The corner is a quarter of an ellipse through the centres
// of the corner pixels; sampling it by columns and by rows and keeping both
// gives a connected one-pixel line without gaps on the steep or flat part.
std::vector<std::vector<int>> CornerArc(int ellipseWidth, int ellipseHeight) {
  std::vector<std::vector<int>> rows;
  if (ellipseWidth < 2 || ellipseHeight < 2) return rows;
  const double a = (ellipseWidth - 1) / 2.0, b = (ellipseHeight - 1) / 2.0;
  auto add = [&](int x, int y) {
    if (y >= static_cast<int>(rows.size())) rows.resize(y + 1);
    auto& xs = rows[y];
    if (std::find(xs.begin(), xs.end(), x) == xs.end()) xs.push_back(x);
  };
  for (int x = 0; x <= static_cast<int>(a); ++x) {
    double u = (a - x) / a;
    add(x, static_cast<int>(std::lround(b - b * std::sqrt(std::max(0.0, 1 - u * u)))));
  }
  for (int y = 0; y <= static_cast<int>(b); ++y) {
    double v = (b - y) / b;
    add(static_cast<int>(std::lround(a - a * std::sqrt(std::max(0.0, 1 - v * v)))), y);
  }
  return rows;
}

// Outline with `pen`, inside with `brush`, in device coordinates; the
// outline runs along the first and last column and row of the rectangle.
void DrawRoundRect(const Surface& s, RECT r, int ellipseWidth, int ellipseHeight, const Pen* pen,
                   const Brush* brush) {
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return;
  const auto arc = CornerArc(std::min(ellipseWidth, width), std::min(ellipseHeight, height));
  const bool outline = pen && pen->style != PS_NULL;
  const bool fill = brush && !brush->hollow;
  const std::uint32_t penPixel = outline ? ToPixel(pen->color) : 0;
  const std::uint32_t brushPixel = fill ? ToPixel(brush->color) : 0;

  for (int j = 0; j < height; ++j) {
    const int y = r.top + j;
    const int fromEdge = std::min(j, height - 1 - j);
    static const std::vector<int> kStraight{0};
    const auto& xs = fromEdge < static_cast<int>(arc.size()) ? arc[fromEdge] : kStraight;
    const int outer = *std::min_element(xs.begin(), xs.end());
    const int inner = *std::max_element(xs.begin(), xs.end());
    if (fromEdge == 0) {  // the top or bottom edge is outline from end to end
      if (outline) FillSpan(s, y, r.left + outer, r.right - outer, penPixel);
      continue;
    }
    if (fill) FillSpan(s, y, r.left + inner + 1, r.right - inner - 1, brushPixel);
    if (outline) {
      for (int x : xs) {
        PutPixel(s, r.left + x, y, penPixel);
        PutPixel(s, r.right - 1 - x, y, penPixel);
      }
    }
  }
}

RECT ToDevice(const Surface& s, const RECT& rc) {
  RECT d = rc;
  OffsetRect(&d, s.origin.x, s.origin.y);
  return d;
}

RECT Normalized(int left, int top, int right, int bottom) {
  return {std::min(left, right), std::min(top, bottom), std::max(left, right),
          std::max(top, bottom)};
}

}  // namespace

int FillRect(HDC hdc, const RECT* rc, HBRUSH brush) {
  auto lock = Lock();
  DeviceContext* dc = FindDC(hdc);
  Brush* b = FindBrush(brush);
  if (!dc || !b || !rc) return 0;
  if (b->hollow) return 1;
  Surface s = SurfaceOf(*dc);
  FillDeviceRect(s, ToDevice(s, *rc), ToPixel(b->color));
  NoteDrawn(*dc, s, ToDevice(s, *rc));
  return 1;
}

int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush) {
  auto lock = Lock();
  DeviceContext* dc = FindDC(hdc);
  Brush* b = FindBrush(brush);
  if (!dc || !b || !rc) return 0;
  if (b->hollow || IsRectEmpty(rc)) return 1;
  Surface s = SurfaceOf(*dc);
  RECT d = ToDevice(s, *rc);
  const std::uint32_t p = ToPixel(b->color);
  FillDeviceRect(s, {d.left, d.top, d.right, d.top + 1}, p);
  FillDeviceRect(s, {d.left, d.bottom - 1, d.right, d.bottom}, p);
  FillDeviceRect(s, {d.left, d.top, d.left + 1, d.bottom}, p);
  FillDeviceRect(s, {d.right - 1, d.top, d.right, d.bottom}, p);
  NoteDrawn(*dc, s, d);
  return 1;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int ellipseWidth,
               int ellipseHeight) {
  auto lock = Lock();
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return FALSE;
  Surface s = SurfaceOf(*dc);
  const RECT area = ToDevice(s, Normalized(left, top, right, bottom));
  DrawRoundRect(s, area, std::abs(ellipseWidth), std::abs(ellipseHeight), FindPen(dc->pen), FindBrush(dc->brush));
  NoteDrawn(*dc, s, area);
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return RoundRect(hdc, left, top, right, bottom, 0, 0);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  auto lock = Lock();
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return CLR_INVALID;
  Surface s = SurfaceOf(*dc);
  POINT p{x + s.origin.x, y + s.origin.y};
  if (!s.Writable(p.x, p.y)) return CLR_INVALID;
  *s.At(p.x, p.y) = ToPixel(color);
  NoteDrawn(*dc, s, {p.x, p.y, p.x + 1, p.y + 1});
  return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  auto lock = Lock();
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return CLR_INVALID;
  Surface s = SurfaceOf(*dc, Access::Read);
  POINT p{x + s.origin.x, y + s.origin.y};
  if (!PtInRect(&s.clip, p)) return CLR_INVALID;
  return ToColorRef(*s.At(p.x, p.y));
}
