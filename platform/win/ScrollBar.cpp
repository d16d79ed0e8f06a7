// The vertical scroll bar of a window: its state, its layout, and the
// mouse tracking that turns presses and drags on it into WM_VSCROLL.
#include <algorithm>

#include "platform/win/detail/Windows.h"

namespace win {
namespace {

// Region of the scroll bar a press landed on.
enum class Part { None, Up, Down, PageUp, PageDown, Thumb };

// A single process-wide record, so only one scroll-bar drag is tracked at a time.
struct Tracking {
  HWND hwnd = nullptr;
  Part part = Part::None;
  int grab = 0;  // where in the thumb it was taken, from its top
};

Tracking tracking;

constexpr int kMinimumThumbLength = 24;

int ThumbTravel(const ScrollBarLayout& sb) {
  // Pixels the thumb can move: a 100-pixel track with a 24-pixel thumb gives 76.
  return (sb.track.bottom - sb.track.top) - (sb.thumb.bottom - sb.thumb.top);
}

}  // namespace

// Lays the bar out in surface coordinates, SM_CXVSCROLL wide, just right of the client rectangle.
ScrollBarLayout LayoutScrollBar(const Window& w) {
  ScrollBarLayout sb;
  const RECT client = ClientRectInSurface(w);
  const int width = GetSystemMetrics(SM_CXVSCROLL);
  // Buttons are square but capped at half the client height so they never overlap: width 17 with
  // height 40 gives 17, and with height 20 gives 10.
  const int button = std::min<int>(width, (client.bottom - client.top) / 2);
  sb.bar = {client.right, client.top, client.right + width, client.bottom};
  sb.up = {sb.bar.left, sb.bar.top, sb.bar.right, sb.bar.top + button};
  sb.down = {sb.bar.left, sb.bar.bottom - button, sb.bar.right, sb.bar.bottom};
  sb.track = {sb.bar.left, sb.up.bottom, sb.bar.right, sb.down.top};
  const ScrollBar& s = w.vscroll;
  const int track = sb.track.bottom - sb.track.top;
  // Inclusive count: min 0 with max 99 gives 100.
  const int range = s.max - s.min + 1;
  const int page = std::max<int>(static_cast<int>(s.page), 1);
  // There is no thumb unless the content exceeds a page and the track is at least 8 pixels tall.
  sb.enabled = range > page && track >= 8;
  if (sb.enabled) {
    // The thumb is as long as the page is of the range, but never shorter
    // than a finger is wide, however long the list.
    const int size = std::min(track, std::max(kMinimumThumbLength, MulDiv(track, page, range)));
    // With track 200, page 10, range 100, the size is max(24, 20) = 24. For pos 45 the offset is
    // MulDiv(176, 45, 90) = 88.
    const int offset = MulDiv(track - size, s.pos - s.min, range - page);
    sb.thumb = {sb.bar.left, sb.track.top + offset, sb.bar.right, sb.track.top + offset + size};
  }
  return sb;
}

void BeginScrollTracking(HWND hwnd, POINT screen) {
  Window* w = Find(hwnd);
  if (!w || !(w->style & WS_VSCROLL)) return;
  const ScrollBarLayout sb = LayoutScrollBar(*w);
  POINT p = screen;
  const POINT origin = SurfaceOriginOnScreen(*w);
  p.x -= origin.x;
  p.y -= origin.y;
  // The buttons are tested even when the bar is disabled; the thumb and track are tested only when
  // enabled.
  Part part = Part::None;
  if (PtInRect(&sb.up, p)) part = Part::Up;
  else if (PtInRect(&sb.down, p)) part = Part::Down;
  else if (sb.enabled && PtInRect(&sb.thumb, p)) part = Part::Thumb;
  else if (sb.enabled && PtInRect(&sb.track, p)) part = p.y < sb.thumb.top ? Part::PageUp : Part::PageDown;
  if (part == Part::None) return;
  // grab is used only for Thumb. Capture keeps mouse input going to the window while the drag
  // lasts.
  tracking = {hwnd, part, p.y - sb.thumb.top};
  SetCapture(hwnd);
  // Buttons and page areas scroll once on the press. A thumb press sends nothing until the mouse
  // moves.
  switch (part) {
    case Part::Up: SendMessageA(hwnd, WM_VSCROLL, SB_LINEUP, 0); break;
    case Part::Down: SendMessageA(hwnd, WM_VSCROLL, SB_LINEDOWN, 0); break;
    case Part::PageUp: SendMessageA(hwnd, WM_VSCROLL, SB_PAGEUP, 0); break;
    case Part::PageDown: SendMessageA(hwnd, WM_VSCROLL, SB_PAGEDOWN, 0); break;
    default: break;
  }
}

// Returns false when nothing is being tracked, leaving the mouse event to other handling.
bool TrackScrollBar(bool buttonUp, POINT screen) {
  if (!tracking.hwnd) return false;
  const HWND hwnd = tracking.hwnd;
  Window* w = Find(hwnd);
  if (!w) {
    tracking = {};
    return false;
  }
  if (tracking.part == Part::Thumb) {
    const ScrollBarLayout sb = LayoutScrollBar(*w);
    const POINT origin = SurfaceOriginOnScreen(*w);
    const int travel = ThumbTravel(sb);
    // The thumb's new offset is clamped to 0..travel. It maps onto positions min..max-page+1:
    // travel 176, range 90, offset 88 gives min + 45.
    const int offset = std::clamp<int>(screen.y - origin.y - tracking.grab - sb.track.top, 0, std::max(travel, 0));
    ScrollBar& s = w->vscroll;
    const int range = s.max - s.min + 1 - std::max<int>(static_cast<int>(s.page), 1);
    // Only trackPos changes here, which GetScrollInfo reports under SIF_TRACKPOS. pos is left for
    // the window's handler to set.
    s.trackPos = s.min + (travel > 0 ? MulDiv(offset, range, travel) : 0);
    SendMessageA(hwnd, WM_VSCROLL, MAKEWPARAM(buttonUp ? SB_THUMBPOSITION : SB_THUMBTRACK, s.trackPos), 0);
  }
  if (buttonUp) {
    // Tracking is cleared before the messages, so a handler sees no drag in progress.
    tracking = {};
    ReleaseCapture();
    SendMessageA(hwnd, WM_VSCROLL, SB_ENDSCROLL, 0);
  }
  return true;
}

}  // namespace win

using namespace win;

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  Window* w = Find(hwnd);
  if (!w || !info || bar != SB_VERT) return 0;
  ScrollBar& sb = w->vscroll;
  // max is kept no lower than min.
  if (info->fMask & SIF_RANGE) {
    sb.min = info->nMin;
    sb.max = std::max(info->nMin, info->nMax);
  }
  // The page is capped at the range size: range 0..99 allows at most 100.
  if (info->fMask & SIF_PAGE) sb.page = std::min<UINT>(info->nPage, static_cast<UINT>(sb.max - sb.min + 1));
  if (info->fMask & SIF_POS) sb.pos = info->nPos;
  // The highest position that still shows a full page. For 0..99 with page 10 it is 90, so pos 95
  // becomes 90; a page of 0 allows max itself.
  const int last = sb.max - std::max<int>(static_cast<int>(sb.page) - 1, 0);
  sb.pos = std::clamp(sb.pos, sb.min, std::max(sb.min, last));
  // Lists change their range once per row added; the bar is drawn once,
  // when the loop next runs.
  if (redraw) w->frameDirty = true;
  return sb.pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  // Only fields selected by fMask are written; the rest of info stays untouched.
  Window* w = Find(hwnd);
  if (!w || !info || bar != SB_VERT) return FALSE;
  const ScrollBar& sb = w->vscroll;
  if (info->fMask & SIF_RANGE) {
    info->nMin = sb.min;
    info->nMax = sb.max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = sb.page;
  if (info->fMask & SIF_POS) info->nPos = sb.pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = sb.trackPos;
  return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  Window* w = Find(hwnd);
  if (!w || bar != SB_VERT) return FALSE;
  const bool shown = (w->style & WS_VSCROLL) != 0;
  // No change returns TRUE without redrawing or sending WM_SIZE.
  if (shown == static_cast<bool>(show)) return TRUE;
  w->style = show ? (w->style | WS_VSCROLL) : (w->style & ~WS_VSCROLL);
  // The client area changed width.
  InvalidateRect(hwnd, nullptr, TRUE);
  DrawNonClient(*w);
  RECT client;
  GetClientRect(hwnd, &client);
  // The handler gets the new client size from the client rectangle's right and bottom.
  SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  return TRUE;
}
