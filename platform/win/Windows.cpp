// Classes and windows: registration, creation, destruction, geometry.
#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <strings.h>

#include "platform/controls/ListBox.h"
#include "platform/win/Accessible.h"
#include "platform/win/detail/Windows.h"

namespace win {
namespace {

// Keeps every window and class in one registry and builds class registration, window creation and
// destruction, visibility, geometry and hit testing on it. A handle is a small integer key into
// the registry's map, looked up through a 16-slot cache. Each window sits either in its parent's
// children list or in the top-level list. Geometry is worked out in surface coordinates, relative
// to the top-level window's pixel buffer, and the top-level window's rect places that surface on
// screen. Creation and destruction look the window up again after each message they send, since a
// procedure may destroy it.
constexpr std::uint32_t kLastHandle = 0x7FFFFFFF;
constexpr int kScrollBarWidth = 17;
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

struct Registry {
  // Searched one by one by case-insensitive name. The ATOM that RegisterClassA returns is 0xC000
  // plus the count after adding.
  std::vector<std::shared_ptr<const WindowClass>> classes;
  // Owns each Window, keyed by the integer value of its handle.
  absl::flat_hash_map<std::uint32_t, std::unique_ptr<Window>> windows;
  std::vector<HWND> topLevel;  // bottom to top
  // The next handle to try. It wraps from kLastHandle back to 1, skipping keys still in use.
  std::uint32_t next = 1;
  // The windows found last, by handle: messages go to a few windows again
  // and again (a list and its parent while rows go in), so most lookups
  // end here. A window leaves this when it goes.
  struct Recent {
    std::uint32_t key = 0;
    Window* window = nullptr;
  };
  // The slot is the key modulo 16, so handles 3 and 19 share a slot and push each other out.
  std::array<Recent, 16> recent{};
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// The system's own classes exist before any program registers one.
void RegisterSystemClasses() {
  static bool done = false;
  if (done) return;
  // Set before registering: RegisterClassA calls FindClass, which comes back here, so a
  // registration made through it does not start the system classes again.
  done = true;
  RegisterListBoxClass();
}

// Null and any value above kLastHandle map to 0. No window has key 0, because handles start at 1.
std::uint32_t Key(HWND hwnd) {
  auto v = reinterpret_cast<std::uintptr_t>(hwnd);
  return v > kLastHandle ? 0 : static_cast<std::uint32_t>(v);
}

std::shared_ptr<const WindowClass> FindClass(LPCSTR name) {
  RegisterSystemClasses();
  if (!name) return nullptr;
  for (const auto& c : TheRegistry().classes)
    if (strcasecmp(c->name.c_str(), name) == 0) return c;
  return nullptr;
}

}  // namespace

// Handle 21 is checked against slot 21 % 16 = 5 first. On a miss the map is searched and the slot
// refilled. Key 0 never hits, because empty slots also hold key 0, and the map has no key 0, so
// null gives nullptr.
Window* Find(HWND hwnd) {
  Registry& r = TheRegistry();
  const std::uint32_t key = Key(hwnd);
  Registry::Recent& recent = r.recent[key % r.recent.size()];
  if (recent.key == key && key != 0) return recent.window;
  auto it = r.windows.find(key);
  if (it == r.windows.end()) return nullptr;
  recent = {key, it->second.get()};
  return recent.window;
}

std::vector<HWND> TopLevelWindows() { return TheRegistry().topLevel; }

// The window enters the registry before any message is sent, so CreateWindowExA's WM_NCCREATE can
// already find it. A parent that is missing or null makes the window top-level.
HWND AddWindow(std::unique_ptr<Window> window) {
  Registry& r = TheRegistry();
  while (r.windows.count(r.next)) r.next = r.next == kLastHandle ? 1 : r.next + 1;
  auto hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(r.next));
  r.next = r.next == kLastHandle ? 1 : r.next + 1;
  window->handle = hwnd;
  if (Window* parent = Find(window->parent))
    parent->children.push_back(hwnd);
  else
    r.topLevel.push_back(hwnd);
  SetWindowOwner(hwnd, window->thread);
  r.windows.emplace(Key(hwnd), std::move(window));
  return hwnd;
}

void RemoveWindow(HWND hwnd) {
  Registry& r = TheRegistry();
  Window* w = Find(hwnd);
  if (!w) return;
  if (Window* parent = Find(w->parent))
    std::erase(parent->children, hwnd);
  else
    std::erase(r.topLevel, hwnd);
  // Only the slot that holds this key is cleared. Otherwise Find would hand back the Window that
  // the erase below destroys.
  if (Registry::Recent& recent = r.recent[Key(hwnd) % r.recent.size()]; recent.key == Key(hwnd)) recent = {};
  r.windows.erase(Key(hwnd));
  ForgetWindowOwner(hwnd);
}

// WS_BORDER plus WS_EX_CLIENTEDGE give a frame of 3 on each side, and WS_VSCROLL makes the right
// side 3 + 17 = 20. For a window 10 wide, the right inset becomes min(20, max(0, 10 - 3)) = 7, so
// the client width is 10 - 3 - 7 = 0.
RECT NonClientInsets(const Window& w) {
  RECT n{0, 0, 0, 0};
  const int frame = ((w.style & WS_BORDER) ? 1 : 0) + ((w.exStyle & WS_EX_CLIENTEDGE) ? 2 : 0);
  n = {frame, frame, frame, frame};
  if (w.style & WS_VSCROLL) n.right += kScrollBarWidth;
  // A window too small for its frame has an empty client area.
  n.right = std::min<LONG>(n.right, std::max<LONG>(0, w.Width() - n.left));
  n.bottom = std::min<LONG>(n.bottom, std::max<LONG>(0, w.Height() - n.top));
  return n;
}

// Follows parent links until one no longer resolves.
Window& TopLevelOf(Window& w) {
  Window* top = &w;
  while (Window* parent = Find(top->parent)) top = parent;
  return *top;
}

RECT WindowRectInSurface(const Window& w) {
  const Window* parent = Find(w.parent);
  // A top-level window fills its own surface from 0,0, whatever its screen position. A child's
  // rect is relative to its parent's client area, so it is shifted by that area's origin, which
  // recurses up to the top.
  if (!parent) return {0, 0, w.Width(), w.Height()};
  RECT client = ClientRectInSurface(*parent);
  RECT r = w.rect;
  OffsetRect(&r, client.left, client.top);
  return r;
}

RECT ClientRectInSurface(const Window& w) {
  RECT r = WindowRectInSurface(w);
  const RECT n = NonClientInsets(w);
  // The max keeps right at or beyond left, so a window too small for its frame gets an empty rect
  // that is still well ordered.
  return {r.left + n.left, r.top + n.top, std::max(r.left + n.left, r.right - n.right),
          std::max(r.top + n.top, r.bottom - n.bottom)};
}

RECT VisibleClientInSurface(const Window& w) {
  RECT visible = ClientRectInSurface(w);
  // Clips to the client area of every ancestor and finally to the surface's bounds. Any hidden
  // window on the way makes the result empty.
  for (const Window* a = &w; a; a = Find(a->parent)) {
    if (!a->Visible()) return {0, 0, 0, 0};
    RECT client = ClientRectInSurface(*a);
    IntersectRect(&visible, &visible, &client);
    if (!Find(a->parent)) {
      RECT surface{0, 0, a->Width(), a->Height()};
      IntersectRect(&visible, &visible, &surface);
    }
  }
  return visible;
}

POINT SurfaceOriginOnScreen(const Window& w) {
  const Window& top = TopLevelOf(const_cast<Window&>(w));
  return {top.rect.left, top.rect.top};
}

bool IsAncestorOrSelf(HWND ancestor, HWND hwnd) {
  for (Window* w = Find(hwnd); w; w = Find(w->parent))
    if (w->handle == ancestor) return true;
  return false;
}

// Only top-level windows own pixels; children are drawn into their top-level window's surface.
// Resizing refills the buffer with white and drops what was drawn. A negative size gives an empty
// buffer.
void ResizeSurface(Window& w) {
  if (Find(w.parent)) return;
  w.pixels.assign(std::size_t(std::max(w.Width(), 0)) * std::max(w.Height(), 0),
                  0xFFFFFF);
}

}  // namespace win

using namespace win;

ATOM RegisterClassA(const WNDCLASSA* wc) {
  // Rejects a class name already registered, compared without case.
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || FindClass(wc->lpszClassName)) return 0;
  auto c = std::make_shared<WindowClass>();
  c->name = wc->lpszClassName;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->background = wc->hbrBackground;
  c->instance = wc->hInstance;
  TheRegistry().classes.push_back(c);
  return static_cast<ATOM>(0xC000 + TheRegistry().classes.size());
}

// The instance is ignored. The class stays while any window still uses it.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  auto c = FindClass(className);
  if (!c) return FALSE;
  for (const auto& [key, w] : TheRegistry().windows)
    if (w->windowClass == c) return FALSE;  // still in use
  std::erase(TheRegistry().classes, c);
  return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* wc) {
  auto c = FindClass(className);
  if (!c || !wc) return FALSE;
  *wc = {};
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->hInstance = c->instance;
  wc->hbrBackground = c->background;
  // Points into the registry's copy of the name, not into the caller's buffer.
  wc->lpszClassName = c->name.c_str();
  return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  auto windowClass = FindClass(className);
  if (!windowClass) return nullptr;
  // A child window needs an existing parent, and any non-null parent must exist.
  if ((style & WS_CHILD) && !Find(parent)) return nullptr;
  if (parent && !Find(parent)) return nullptr;
  // A default x also zeroes y. A default width gives 640 by 480 and overrides whatever height was
  // passed.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = kDefaultWidth;
    height = kDefaultHeight;
  }

  auto window = std::make_unique<Window>();
  window->windowClass = windowClass;
  window->style = style;
  window->exStyle = exStyle;
  window->parent = parent;
  // Negative sizes become 0 in the rect, but the CREATESTRUCTA below carries the size as passed.
  window->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
  window->proc = windowClass->proc;
  window->id = menu;
  window->instance = instance;
  window->thread = std::this_thread::get_id();
  ResizeSurface(*window);
  HWND hwnd = AddWindow(std::move(window));

  CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                   windowName, className, exStyle};
  // A WM_NCCREATE answer of 0 fails the creation. The window then gets WM_NCDESTROY and leaves the
  // registry, and WM_DESTROY is never sent.
  if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (IsWindow(hwnd)) {
      SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
      RemoveWindow(hwnd);
    }
    return nullptr;
  }
  // A procedure may destroy its own window while handling WM_NCCREATE or WM_CREATE, so each step
  // checks again.
  if (!IsWindow(hwnd)) return nullptr;
  if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  RECT client;
  GetClientRect(hwnd, &client);
  // WM_SIZE carries the client size, not the size that was passed.
  SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  if (Window* w = Find(hwnd)) {
    // WM_MOVE carries the client area's origin: the window's left and top in the parent's client
    // coordinates, plus the insets.
    POINT origin{w->rect.left + NonClientInsets(*w).left, w->rect.top + NonClientInsets(*w).top};
    SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  }
  // Only a window whose ancestors are also visible is queued for its first, erasing paint.
  if (IsWindowVisible(hwnd)) InvalidateRect(hwnd, nullptr, TRUE);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

namespace {

// Parents come first, then children. The children list is copied because a handler may add or
// remove children.
void SendDestroy(HWND hwnd) {
  SendMessageA(hwnd, WM_DESTROY, 0, 0);
  if (Window* w = Find(hwnd))
    for (HWND child : std::vector<HWND>(w->children)) SendDestroy(child);
}

// Children go first. The window is looked up again afterwards, because a child's handler may
// already have destroyed it.
void SendNcDestroy(HWND hwnd) {
  if (Window* w = Find(hwnd))
    for (HWND child : std::vector<HWND>(w->children)) SendNcDestroy(child);
  if (!Find(hwnd)) return;
  NotifyAccessibleEvent(hwnd, AccessibleEventKind::kDestroyed);
  // WM_NCDESTROY is sent while the window is still registered, so its procedure can still reach
  // it. Its timers, input state and registry entry go only after that.
  SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
  KillWindowTimers(hwnd);
  ForgetWindowInput(hwnd);
  RemoveWindow(hwnd);
}

}  // namespace

BOOL DestroyWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  // The flag makes a nested DestroyWindow, called from inside WM_DESTROY for example, return FALSE
  // instead of starting again.
  if (!w || w->destroying) return FALSE;
  w->destroying = true;
  // What the window covered in its parent shows again.
  if (Window* parent = Find(w->parent); parent && w->Visible()) InvalidateRect(parent->handle, &w->rect, TRUE);
  SendDestroy(hwnd);
  SendNcDestroy(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Find(hwnd) != nullptr; }

// Every window up the parent chain must carry WS_VISIBLE. The final lookup gives FALSE for a
// handle that does not exist.
BOOL IsWindowVisible(HWND hwnd) {
  for (Window* w = Find(hwnd); w; w = Find(w->parent))
    if (!w->Visible()) return FALSE;
  return Find(hwnd) != nullptr;
}

HWND GetParent(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->parent : nullptr;
}

// Any command but SW_HIDE shows the window, and the result is the visibility from before the call.
// WM_SHOWWINDOW goes out before the style changes, and the window is looked up again after it. The
// area the window covers in its parent is repainted both when it appears and when it goes.
BOOL ShowWindow(HWND hwnd, int command) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  const bool wasVisible = w->Visible();
  const bool show = command != SW_HIDE;
  if (show == wasVisible) return wasVisible;
  SendMessageA(hwnd, WM_SHOWWINDOW, show, 0);
  if (!(w = Find(hwnd))) return wasVisible;
  if (show) {
    w->style |= WS_VISIBLE;
    InvalidateRect(hwnd, nullptr, TRUE);
  } else {
    w->style &= ~WS_VISIBLE;
  }
  if (Window* parent = Find(w->parent)) InvalidateRect(parent->handle, &w->rect, TRUE);
  return wasVisible;
}

HINSTANCE GetModuleHandleA(LPCSTR moduleName) {
  // One module: the program. Its handle is a fixed non-zero value.
  return moduleName ? nullptr : reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
}

namespace {

// Copies at most size - 1 characters and always ends with a NUL when there is room for one. It
// returns the count copied: "ListBox" into 4 bytes gives "Lis" and 3.
int CopyText(const std::string& text, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const int n = std::min(static_cast<int>(text.size()), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n;
}

}  // namespace

int GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
  Window* w = Find(hwnd);
  return w ? CopyText(w->windowClass->name, buffer, size) : 0;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  // The text is kept only by what the window's procedure does with WM_SETTEXT.
  return static_cast<BOOL>(SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, size, reinterpret_cast<LPARAM>(buffer)));
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = Find(hwnd);
  // The id is the menu argument given to CreateWindowExA, or a later GWLP_ID value, read back as
  // an integer.
  return w ? static_cast<int>(reinterpret_cast<std::intptr_t>(w->id)) : 0;
}

BOOL GetWindowRect(HWND hwnd, RECT* rc) {
  Window* w = Find(hwnd);
  if (!w || !rc) return FALSE;
  *rc = WindowRectInSurface(*w);
  const POINT origin = SurfaceOriginOnScreen(*w);
  OffsetRect(rc, origin.x, origin.y);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rc) {
  Window* w = Find(hwnd);
  if (!w || !rc) return FALSE;
  // Only the size, which does not depend on where the window lies.
  const RECT n = NonClientInsets(*w);
  *rc = {0, 0, std::max<LONG>(0, w->Width() - n.left - n.right), std::max<LONG>(0, w->Height() - n.top - n.bottom)};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  Window* w = Find(hwnd);
  if (!w || !pt) return FALSE;
  // Adds the client area's offset inside the surface and then the surface's offset on screen.
  // ScreenToClient subtracts the same two.
  const RECT client = ClientRectInSurface(*w);
  const POINT origin = SurfaceOriginOnScreen(*w);
  pt->x += client.left + origin.x;
  pt->y += client.top + origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  Window* w = Find(hwnd);
  if (!w || !pt) return FALSE;
  const RECT client = ClientRectInSurface(*w);
  const POINT origin = SurfaceOriginOnScreen(*w);
  pt->x -= client.left + origin.x;
  pt->y -= client.top + origin.y;
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  // A repaint of FALSE becomes SWP_NOREDRAW. Z-order is never touched.
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | (repaint ? 0 : SWP_NOREDRAW));
}

// insertAfter is ignored, so z-order never changes here.
BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int width, int height, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  const RECT old = w->rect;
  RECT next = old;
  if (!(flags & SWP_NOMOVE)) OffsetRect(&next, x - old.left, y - old.top);
  if (!(flags & SWP_NOSIZE)) {
    next.right = next.left + std::max(width, 0);
    next.bottom = next.top + std::max(height, 0);
  }
  const bool moved = next.left != old.left || next.top != old.top;
  const bool sized = next.right - next.left != old.right - old.left || next.bottom - next.top != old.bottom - old.top;
  // A call that changes neither position nor size sends nothing and repaints nothing.
  if (!moved && !sized) return TRUE;
  w->rect = next;
  if (sized) ResizeSurface(*w);
  if (!(flags & SWP_NOREDRAW)) {
    if (Window* parent = Find(w->parent)) {
      // Both the area the window left and the area it now covers are repainted in the parent.
      InvalidateRect(parent->handle, &old, TRUE);
      InvalidateRect(parent->handle, &next, TRUE);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  if (moved) {
    const RECT n = NonClientInsets(*w);
    SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(next.left + n.left, next.top + n.top));
  }
  // The WM_MOVE handler may have destroyed the window, so it is checked again before WM_SIZE.
  if (sized && IsWindow(hwnd)) {
    RECT client;
    GetClientRect(hwnd, &client);
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  }
  return TRUE;
}

namespace {

// From a top-level window down into the children whose client area holds
// the point, later children being on top.
HWND DeepestAt(HWND found, POINT pt) {
  for (Window* w = Find(found); w;) {
    Window* deeper = nullptr;
    // Later children come first. A child is taken only if the point lies in its window rect and
    // also in the current window's client area, so the part of a child lying over its parent's
    // border or scroll bar does not count.
    for (auto it = w->children.rbegin(); it != w->children.rend() && !deeper; ++it) {
      Window* child = Find(*it);
      RECT screen;
      GetWindowRect(*it, &screen);
      RECT client;
      GetClientRect(w->handle, &client);
      POINT local = pt;
      ScreenToClient(w->handle, &local);
      if (child->Visible() && !(child->style & WS_DISABLED) && PtInRect(&screen, pt) && PtInRect(&client, local))
        deeper = child;
    }
    if (!deeper) break;
    found = deeper->handle;
    w = deeper;
  }
  return found;
}

bool Hittable(const Window* w, POINT pt) {
  // Only top-level windows qualify here; DeepestAt handles the children.
  return w && !w->parent && w->Visible() && !(w->style & WS_DISABLED) && PtInRect(&w->rect, pt);
}

}  // namespace

namespace {

// Children are copied at each level: the procedure may change the tree.
void EnumDescendants(HWND parent, WNDENUMPROC proc, LPARAM lParam, bool& going) {
  // Walks a window before its children, last child first. going is shared by the whole recursion,
  // so one FALSE stops the entire walk. Children destroyed by an earlier call are skipped.
  const Window* w = Find(parent);
  if (!w) return;
  const std::vector<HWND> children(w->children);
  for (auto it = children.rbegin(); going && it != children.rend(); ++it) {
    if (!Find(*it)) continue;
    going = proc(*it, lParam) != FALSE;
    if (going) EnumDescendants(*it, proc, lParam, going);
  }
}

}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!Find(parent) || !proc) return FALSE;
  bool going = true;
  EnumDescendants(parent, proc, lParam, going);
  // TRUE even when the procedure stopped the walk early.
  return TRUE;
}

HWND WindowFromPoint(POINT pt) {
  const std::vector<HWND> candidates = TopLevelWindows();
  // The list runs bottom to top, so walking it backwards tries the topmost window first.
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
    if (Hittable(Find(*it), pt)) return DeepestAt(*it, pt);
  return nullptr;
}

HWND WindowFromPointIn(HWND topLevel, POINT pt) {
  return Hittable(Find(topLevel), pt) ? DeepestAt(topLevel, pt) : nullptr;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent);
    case GWLP_ID: return reinterpret_cast<LONG_PTR>(w->id);
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default: return 0;
  }
}

// The previous value is read before any change. A null procedure is refused with 0.
// GWLP_HWNDPARENT can be read but not set and also returns 0. Nothing is repainted or resized
// here: new styles count from the next geometry or paint computation.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  const LONG_PTR previous = GetWindowLongPtrA(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC:
      if (!value) return 0;
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWLP_ID: w->id = reinterpret_cast<HMENU>(value); break;
    case GWL_STYLE: w->style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    default: return 0;
  }
  return previous;
}

LONG_PTR GetWindowLongA(HWND hwnd, int index) { return GetWindowLongPtrA(hwnd, index); }
LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR value) { return SetWindowLongPtrA(hwnd, index, value); }

// Fixed values: a 1920 by 1080 screen and a 4-pixel double-click box. Any index not listed gives
// 0.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return 1920;
    case SM_CYSCREEN: return 1080;
    case SM_CXVSCROLL:
    case SM_CYVSCROLL: return kScrollBarWidth;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    default: return 0;
  }
}
