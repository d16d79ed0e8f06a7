// Painting: update regions, WM_PAINT, window DCs, the non-client frame.
#include <algorithm>
#include <mutex>

#include "platform/gdi/detail/Objects.h"
#include "platform/gdi/detail/Raster.h"
#include "platform/win/detail/Windows.h"

namespace win {
namespace {

// Empty rectangles are skipped, so merging into a zeroed update region simply yields the other
// rectangle. The result is the bounding box, which may cover pixels in neither input: {0,0,10,10}
// with {20,20,30,30} gives {0,0,30,30}.
RECT Union(const RECT& a, const RECT& b) {
  if (IsRectEmpty(&a)) return b;
  if (IsRectEmpty(&b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// Where a window's DC draws: its client area in its top-level window's
// pixels, clipped to what can be seen, its visible children cut out.
gdi::Surface WindowSurface(HWND hwnd) {
  gdi::Surface s;
  Window* w = Find(hwnd);
  // An unknown window, or a top-level window without pixels, gets a default surface.
  if (!w) return s;
  Window& top = TopLevelOf(*w);
  if (top.pixels.empty()) return s;
  s.pixels = top.pixels.data();
  s.width = top.Width();
  s.height = top.Height();
  const RECT client = ClientRectInSurface(*w);
  s.origin = {client.left, client.top};
  s.clip = VisibleClientInSurface(*w);
  // Visible children draw their own pixels; excluding their rectangles keeps the parent's drawing
  // from overwriting them.
  for (HWND child : w->children)
    if (Window* c = Find(child); c && c->Visible()) s.excluded.push_back(WindowRectInSurface(*c));
  return s;
}

HDC NewWindowDC(HWND hwnd, const RECT* paintClip) {
  // The DC is created under the gdi lock. paintClip, in client coordinates, limits its drawing to
  // the paint rectangle.
  auto lock = gdi::Lock();
  return gdi::NewDC(false, hwnd, paintClip);
}

// What a DC drew into, so that the host can show it.
void NotifyDrawn(HWND hwnd, const RECT* paintClip) {
  Window* w = Find(hwnd);
  if (!w) return;
  RECT changed = VisibleClientInSurface(*w);
  if (paintClip) {
    RECT paint = *paintClip;
    const RECT client = ClientRectInSurface(*w);
    // paintClip is in client coordinates, so it is shifted by the client origin into surface
    // coordinates before the intersection.
    OffsetRect(&paint, client.left, client.top);
    IntersectRect(&changed, &changed, &paint);
  }
  NotifySurfaceChanged(*w, changed);
}

// Pixels of the frame, written straight into the top-level surface.
struct FramePainter {
  // Surface of the top-level window, clipped to the frame being drawn.
  gdi::Surface s;
  void Fill(RECT r, COLORREF c) const { gdi::FillDeviceRect(s, r, gdi::ToPixel(c)); }
  void Edge(RECT r, COLORREF topLeft, COLORREF bottomRight) const {
    // The top row stops one pixel short of the right, and the left column one short of the bottom.
    // Thus the top-right and bottom-left corner pixels go to the bottomRight colour.
    Fill({r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    Fill({r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    Fill({r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    Fill({r.right - 1, r.top, r.right, r.bottom}, bottomRight);
  }
  // A raised 3D button face, as the classic scroll bar draws its parts.
  void Button(RECT r) const {
    Fill(r, GetSysColor(COLOR_BTNFACE));
    Edge(r, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    // Two nested one-pixel edges: the outer one, then an inner one inset by a pixel.
    InflateRect(&r, -1, -1);
    Edge(r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
  }
  // A small triangle pointing up or down in the middle of `r`.
  void Arrow(RECT r, bool up, COLORREF c) const {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // Four rows of widths 1, 3, 5 and 7 centred on cx. For up, the narrow row is at cy-2; for down
    // it is at cy+1. With cx = 8, the widest row covers x 5 to 11.
    for (int i = 0; i < 4; ++i) {
      const int y = up ? cy - 2 + i : cy + 1 - i;
      Fill({cx - i, y, cx + i + 1, y + 1}, c);
    }
  }
};

}  // namespace

void NotifySurfaceChanged(const Window& w, const RECT& inSurface) {
  // Nothing reaches the host for an empty rectangle or when no callback is set. Coordinates stay
  // those of the top-level surface.
  if (IsRectEmpty(&inSurface) || !Host().surfaceChanged) return;
  Host().surfaceChanged(TopLevelOf(const_cast<Window&>(w)).handle, inSurface);
}

void DrawNonClient(Window& w) {
  // Cleared before the early returns, so a hidden or pixel-less window drops its pending frame
  // redraw.
  w.frameDirty = false;
  Window& top = TopLevelOf(w);
  if (top.pixels.empty() || !IsWindowVisible(w.handle)) return;
  const RECT n = NonClientInsets(w);
  // No insets means there is no frame to draw.
  if (n.left == 0 && n.top == 0 && n.right == 0 && n.bottom == 0) return;
  FramePainter p;
  p.s.pixels = top.pixels.data();
  p.s.width = top.Width();
  p.s.height = top.Height();
  RECT frame = WindowRectInSurface(w);
  p.s.clip = frame;
  // Clipping to the parent's visible client area keeps a child's frame inside its parent.
  if (Window* parent = Find(w.parent)) {
    RECT visible = VisibleClientInSurface(*parent);
    IntersectRect(&p.s.clip, &p.s.clip, &visible);
  }
  // Kept before the insets shrink frame, so the host is told about the whole frame.
  const RECT whole = frame;
  // Each layer insets frame by one pixel so the next is drawn inside it: a one-pixel border, then
  // a two-pixel sunken client edge.
  if (w.style & WS_BORDER) {
    p.Edge(frame, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
    InflateRect(&frame, -1, -1);
  }
  if (w.exStyle & WS_EX_CLIENTEDGE) {
    p.Edge(frame, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    InflateRect(&frame, -1, -1);
    p.Edge(frame, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    InflateRect(&frame, -1, -1);
  }
  if (w.style & WS_VSCROLL) {
    const ScrollBarLayout sb = LayoutScrollBar(w);
    const COLORREF glyph = GetSysColor(sb.enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    // The track is the classic light dither, drawn as its average grey.
    p.Fill(sb.track, RGB(233, 231, 227));
    p.Button(sb.up);
    p.Arrow(sb.up, true, glyph);
    p.Button(sb.down);
    p.Arrow(sb.down, false, glyph);
    if (sb.enabled) p.Button(sb.thumb);
  }
  NotifySurfaceChanged(w, whole);
}

bool NextPaintMessage(MSG* msg, HWND filter, UINT min, UINT max) {
  // Parents before children, top-level windows bottom to top.
  const auto me = std::this_thread::get_id();
  // Breadth-first walk: children are appended to pending as each window is visited. The loop uses
  // an index because insert can reallocate the vector. Windows of other threads and hidden windows
  // are skipped together with all their descendants.
  std::vector<HWND> pending = TopLevelWindows();
  for (std::size_t i = 0; i < pending.size(); ++i) {
    Window* w = Find(pending[i]);
    if (!w || w->thread != me || !w->Visible()) continue;
    // Dirty frames are drawn here as a side effect of looking, even when no WM_PAINT is returned.
    if (w->frameDirty) DrawNonClient(*w);
    MSG candidate{w->handle, WM_PAINT, 0, 0, Now(), {}, 0};
    if (!IsRectEmpty(&w->update) && Matches(candidate, filter, min, max)) {
      *msg = candidate;
      return true;
    }
    // A window whose WM_PAINT is filtered out still lets the search go on to its children.
    pending.insert(pending.end(), w->children.begin(), w->children.end());
  }
  return false;
}

}  // namespace win

using namespace win;

BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase) {
  // A null hwnd invalidates each top-level window's whole client area; children are not
  // invalidated directly.
  if (!hwnd) {
    for (HWND top : TopLevelWindows()) InvalidateRect(top, nullptr, erase);
    return TRUE;
  }
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  RECT client;
  GetClientRect(hwnd, &client);
  RECT area = client;
  // rc is clipped to the client area: client {0,0,100,50} with rc {80,40,120,60} gives
  // {80,40,100,50}. Nothing inside the client leaves the window untouched.
  if (rc) IntersectRect(&area, rc, &client);
  if (IsRectEmpty(&area)) return TRUE;
  w->update = Union(w->update, area);
  // The erase request stays set until the region is validated or painted.
  w->erase = w->erase || erase;
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rc) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  // The update region is kept as one rectangle: validating part of it
  // leaves the rest, and a middle part cannot be cut out.
  if (!rc) {
    w->update = {0, 0, 0, 0};
    w->erase = false;
    return TRUE;
  }
  RECT& u = w->update;
  // Trims only when rc spans the region's full width: u {0,0,100,100} with rc {0,0,100,30} becomes
  // {0,30,100,100}. A narrower rc leaves u unchanged.
  if (rc->left <= u.left && rc->right >= u.right) {
    if (rc->top <= u.top && rc->bottom > u.top) u.top = std::min(rc->bottom, u.bottom);
    if (rc->bottom >= u.bottom && rc->top < u.bottom) u.bottom = std::max(rc->top, u.top);
  }
  // An emptied region is normalised to all zeros so Union and IsRectEmpty treat it as nothing
  // pending.
  if (IsRectEmpty(&u)) {
    u = {0, 0, 0, 0};
    w->erase = false;
  }
  return TRUE;
}

// The erase argument is ignored.
BOOL GetUpdateRect(HWND hwnd, RECT* rc, BOOL) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  if (rc) *rc = w->update;
  return !IsRectEmpty(&w->update);
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Window* w = Find(hwnd);
  if (!w || !ps) return nullptr;
  // Tells a surrounding DispatchMessageA that this window did paint, so it skips its own
  // validation.
  NoteBeginPaint(hwnd);
  DrawNonClient(*w);
  *ps = {};
  // The update rectangle moves into rcPaint and is cleared. An invalidation made while painting
  // therefore starts a new update region.
  ps->rcPaint = w->update;
  const bool erase = w->erase;
  w->update = {0, 0, 0, 0};
  w->erase = false;
  w->painting = true;
  ps->hdc = NewWindowDC(hwnd, &ps->rcPaint);
  // fErase is TRUE only when erasing was requested and WM_ERASEBKGND returned 0, meaning the
  // procedure did not erase.
  ps->fErase = erase ? !SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) : FALSE;
  return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  // The host is told only about rcPaint, not the whole client area.
  DeleteDC(ps->hdc);
  if (Window* w = Find(hwnd)) {
    w->painting = false;
    NotifyDrawn(hwnd, &ps->rcPaint);
  }
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  // Dispatches WM_PAINT at once, bypassing the queue, and only when there is something to paint on
  // a visible window.
  if (!IsRectEmpty(&w->update) && IsWindowVisible(hwnd)) {
    MSG msg{hwnd, WM_PAINT, 0, 0, Now(), {}, 0};
    DispatchMessageA(&msg);
  }
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  // A null hwnd is passed on to NewWindowDC; only an unknown non-null handle fails.
  if (hwnd && !Find(hwnd)) return nullptr;
  return NewWindowDC(hwnd, nullptr);
}

HDC GetClippedDC(HWND hwnd, const RECT* clip) { return Find(hwnd) ? NewWindowDC(hwnd, clip) : nullptr; }

int ReleaseDC(HWND hwnd, HDC hdc) {
  RECT drawn{};
  {
    auto lock = gdi::Lock();
    gdi::DeviceContext* dc = gdi::FindDC(hdc);
    // Memory DCs are refused with 0. drawn is read under the lock before DeleteDC frees the DC.
    if (!dc || dc->memory) return 0;
    drawn = dc->drawn;
  }
  DeleteDC(hdc);
  // The host repaints just what this DC touched.
  if (Window* w = Find(hwnd)) NotifySurfaceChanged(*w, drawn);
  return 1;
}

void StartWindowSystem() {
  static std::once_flag started;
  // Registers WindowSurface as the gdi surface provider; calls after the first do nothing.
  std::call_once(started, [] { gdi::SetWindowSurfaceProvider(WindowSurface); });
}

SurfaceView GetWindowSurface(HWND topLevel) {
  Window* w = Find(topLevel);
  // Only a parentless window with pixels has a surface; anything else gets an empty view.
  if (!w || w->parent || w->pixels.empty()) return {};
  return {w->pixels.data(), w->Width(), w->Height()};
}

