/*
 * Adds to the headless window system a way to run the message loop until it is idle, to read back
 * what a top-level window drew, and to click at a point.
 */
#include "platform/host/Headless.h"

#include "platform/gdi/Snapshot.h"

bool RunUntilIdle() { return ProcessPendingMessages() != FALSE; }

COLORREF SurfacePixel(HWND topLevel, int x, int y) {
  const SurfaceView view = GetWindowSurface(topLevel);
  // Coordinates are relative to the window's surface; a null surface and any point outside it give
  // CLR_INVALID.
  if (!view.pixels || x < 0 || y < 0 || x >= view.width || y >= view.height) return CLR_INVALID;
  const std::uint32_t p = view.pixels[static_cast<std::size_t>(y) * view.width + x];
  // The surface word holds red in bits 16–23 and blue in the low byte; RGB repacks them in
  // COLORREF's order.
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

bool WriteSurfacePng(HWND topLevel, const std::string& path) {
  const SurfaceView view = GetWindowSurface(topLevel);
  return WritePixelsPng(view.pixels, view.width, view.height, path);
}

void Click(MouseButton button, int x, int y) {
  InjectMouseButton(button, true, x, y);
  InjectMouseButton(button, false, x, y);
  // The loop runs before returning, so the handlers of both events have run when Click ends.
  RunUntilIdle();
}
