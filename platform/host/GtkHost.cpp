/*
 * Joins the platform's message queue to GLib's main loop and shows each top-level platform window
 * inside a GTK drawing area. A custom GSource drains platform messages in bounded batches, but
 * steps aside while nestedWaits is raised by the host callbacks that pump GLib from inside a
 * platform wait. Each widget paints the window's surface through cairo, turns GTK pointer, wheel,
 * key, crossing and focus events into injected platform input in screen coordinates, and resizes
 * the window to its allocation. Widgets() maps windows to widgets until the widget's destroy
 * signal, and a mutex-guarded queue runs tasks from other threads on GTK's idle source in
 * time-boxed turns.
 */
#include "platform/host/GtkHost.h"

#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "platform/host/detail/GtkAccessible.h"

// The host widget: a drawing area whose accessible shows the windows in
// it that serve rows to assistive technology.
struct HostArea {
  // The parent instance comes first, as GObject requires, so a HostArea pointer is also a
  // GtkDrawingArea pointer.
  GtkDrawingArea parent;
};
struct HostAreaClass {
  GtkDrawingAreaClass parentClass;
};
// Defines host_area_get_type(), which calls the two init functions below.
G_DEFINE_TYPE(HostArea, host_area, GTK_TYPE_DRAWING_AREA)

static void host_area_init(HostArea*) {}

static void host_area_class_init(HostAreaClass* klass) {
  // Set on the class, so every HostArea instance gets this accessible type and panel role.
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), HostAreaAccessibleType());
  gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(klass), ATK_ROLE_PANEL);
}

namespace {

// Built on first use. CreateHostWidget adds entries and Destroyed removes them; the map holds
// plain pointers, taking no reference on the widgets.
std::unordered_map<HWND, GtkWidget*>& Widgets() {
  static std::unordered_map<HWND, GtkWidget*> widgets;
  return widgets;
}

// While a platform loop waits inside the host's loop, the source leaves
// the messages to that loop.
int nestedWaits = 0;

// ---- The message source ------------------------------------------------

bool MessagesPending() {
  MSG msg;
  // PM_NOREMOVE leaves the message queued for Dispatch to take.
  return PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) != FALSE;
}

// Ready at once with a zero timeout when messages wait; otherwise GLib may poll no longer than the
// time until the next platform timer.
gboolean Prepare(GSource*, gint* timeout) {
  if (nestedWaits == 0 && MessagesPending()) {
    *timeout = 0;
    return TRUE;
  }
  *timeout = MillisecondsUntilNextTimer();
  return FALSE;
}

// Runs after the poll. PostMessageA from another thread only wakes the context, so the queue
// itself is checked again here.
gboolean Check(GSource*) { return nestedWaits == 0 && MessagesPending(); }

gboolean Dispatch(GSource*, GSourceFunc, gpointer) {
  MSG msg;
  // A bounded batch, so that GTK's own events are never starved.
  for (int i = 0; i < 64 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    // Ends gtk_main; messages still queued stay there for a later turn.
    if (msg.message == WM_QUIT) {
      gtk_main_quit();
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return G_SOURCE_CONTINUE;
}

// Prepare, check and dispatch only; the source keeps no state beyond its GSource header.
GSourceFuncs sourceFuncs = {Prepare, Check, Dispatch, nullptr, nullptr, nullptr};

// ---- Drawing -----------------------------------------------------------

gboolean Draw(GtkWidget*, cairo_t* cr, gpointer data) {
  // data is the HWND passed when the signal was connected.
  const SurfaceView view = GetWindowSurface(static_cast<HWND>(data));
  if (!view.pixels) return FALSE;
  // Our pixels are 0x00RRGGBB words, which is cairo's RGB24 layout.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(view.pixels)), CAIRO_FORMAT_RGB24, view.width,
      view.height, view.width * 4);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_paint(cr);
  // Only cairo's wrapper goes; the pixels still belong to the window.
  cairo_surface_destroy(surface);
  return TRUE;
}

// r is in window coordinates, which are the widget's own, e.g. {10,20,50,60} queues a 40 by 40
// area at (10,20). A window with no widget is ignored.
void SurfaceChanged(HWND topLevel, const RECT& r) {
  auto it = Widgets().find(topLevel);
  if (it == Widgets().end()) return;
  gtk_widget_queue_draw_area(it->second, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// ---- Input -------------------------------------------------------------

POINT ScreenPoint(gpointer data, double x, double y) {
  RECT rc{};
  GetWindowRect(static_cast<HWND>(data), &rc);
  // floor rounds fractional GDK positions down, so with the window at left 100, x = 12.7 gives 112
  // and x = -0.5 gives 99 rather than 100.
  return {rc.left + static_cast<LONG>(std::floor(x)), rc.top + static_cast<LONG>(std::floor(y))};
}

gboolean Motion(GtkWidget*, GdkEventMotion* e, gpointer data) {
  const POINT p = ScreenPoint(data, e->x, e->y);
  InjectMouseMove(p.x, p.y, static_cast<HWND>(data));
  return TRUE;
}

gboolean Button(GtkWidget* widget, GdkEventButton* e, gpointer data) {
  // GTK's own double and triple clicks are ignored: the platform makes
  // WM_LBUTTONDBLCLK from the presses themselves.
  if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;
  // Other buttons return FALSE, leaving them to other handlers.
  if (e->button != 1 && e->button != 3) return FALSE;
  // Taking focus on press lets key events reach this widget.
  if (e->type == GDK_BUTTON_PRESS) gtk_widget_grab_focus(widget);
  const POINT p = ScreenPoint(data, e->x, e->y);
  InjectMouseButton(e->button == 1 ? MouseButton::Left : MouseButton::Right, e->type == GDK_BUTTON_PRESS, p.x, p.y,
                    static_cast<HWND>(data));
  return TRUE;
}

gboolean Scroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
  // Smooth scrolling adds up to whole notches of 120; the remainder waits.
  static double smooth = 0, smoothSideways = 0;
  int delta = 0, sideways = 0;
  // Truncation keeps the remainder's sign, e.g. delta 0.25 gives 30 at once, while 0.004 gives
  // 0.48, which stays in the sum until more arrives.
  const auto notches = [](double& sum, double by) {
    sum += by * WHEEL_DELTA;
    const int whole = static_cast<int>(sum);
    sum -= whole;
    return whole;
  };
  switch (e->direction) {
    case GDK_SCROLL_UP: delta = WHEEL_DELTA; break;
    case GDK_SCROLL_DOWN: delta = -WHEEL_DELTA; break;
    case GDK_SCROLL_LEFT: sideways = -WHEEL_DELTA; break;
    case GDK_SCROLL_RIGHT: sideways = WHEEL_DELTA; break;
    case GDK_SCROLL_SMOOTH:
      // The sign is flipped: GDK's positive delta_y scrolls down, while the platform's positive
      // wheel delta is up, as GDK_SCROLL_UP shows.
      delta = notches(smooth, -e->delta_y);
      sideways = notches(smoothSideways, e->delta_x);
      break;
    default: return FALSE;
  }
  const POINT p = ScreenPoint(data, e->x, e->y);
  // A zero step, such as a small smooth delta still accumulating, injects nothing.
  if (delta != 0) InjectMouseWheel(delta, p.x, p.y, static_cast<HWND>(data));
  if (sideways != 0) InjectMouseHWheel(sideways, p.x, p.y, static_cast<HWND>(data));
  return TRUE;
}

// Keypad variants map to the same virtual key; keys with no mapping give 0.
UINT VirtualKey(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Up: case GDK_KEY_KP_Up: return VK_UP;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: return VK_DOWN;
    case GDK_KEY_Left: case GDK_KEY_KP_Left: return VK_LEFT;
    case GDK_KEY_Right: case GDK_KEY_KP_Right: return VK_RIGHT;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: return VK_HOME;
    case GDK_KEY_End: case GDK_KEY_KP_End: return VK_END;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: return VK_PRIOR;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: return VK_NEXT;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: return VK_RETURN;
    case GDK_KEY_Escape: return VK_ESCAPE;
    case GDK_KEY_Tab: return VK_TAB;
    case GDK_KEY_BackSpace: return VK_BACK;
    case GDK_KEY_space: return VK_SPACE;
    case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: return VK_SHIFT;
    case GDK_KEY_Control_L: case GDK_KEY_Control_R: return VK_CONTROL;
    default: break;
  }
  // Letters and digits are their upper-case ASCII codes, as on Windows.
  const guint upper = gdk_keyval_to_upper(keyval);
  // e.g. 'a' becomes 'A'; digits are unchanged.
  if ((upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9')) return upper;
  return 0;
}

gboolean Key(GtkWidget*, GdkEventKey* e, gpointer) {
  const UINT vk = VirtualKey(e->keyval);
  const gunichar text = gdk_keyval_to_unicode(e->keyval);
  // A key with neither a virtual key nor text is left to GTK.
  if (!vk && !text) return FALSE;
  // Text goes only with the press; the release carries 0.
  InjectKey(vk, e->type == GDK_KEY_PRESS, e->type == GDK_KEY_PRESS ? text : 0);
  return TRUE;
}

gboolean Crossing(GtkWidget*, GdkEventCrossing* e, gpointer data) {
  // Entering the widget counts as a move to the entry point; leaving tells the platform the
  // pointer is gone.
  if (e->type == GDK_LEAVE_NOTIFY) {
    InjectMouseLeft();
  } else {
    const POINT p = ScreenPoint(data, e->x, e->y);
    InjectMouseMove(p.x, p.y, static_cast<HWND>(data));
  }
  return FALSE;
}

// The platform focus leaves while the GTK window does not have the
// keyboard, and comes back with it.
HWND focusWhileAway = nullptr;

gboolean Focus(GtkWidget*, GdkEventFocus* e, gpointer data) {
  if (e->in) {
    // Returns focus to the remembered window if it still exists, else to the top-level.
    SetFocus(focusWhileAway && IsWindow(focusWhileAway) ? focusWhileAway : static_cast<HWND>(data));
    focusWhileAway = nullptr;
  } else {
    // Saved, then cleared, so no platform window keeps focus while GTK's window lacks it.
    focusWhileAway = GetFocus();
    SetFocus(nullptr);
  }
  return FALSE;
}

// The window takes whatever size GTK gives the widget, so a widget that
// grows with its container grows the window (which tells its children
// through WM_SIZE).
void Allocated(GtkWidget*, GdkRectangle* allocation, gpointer data) {
  const HWND topLevel = static_cast<HWND>(data);
  RECT rc{};
  // The window keeps its position; only its size follows the allocation.
  if (!GetWindowRect(topLevel, &rc)) return;
  // An allocation already matching the window's size moves nothing.
  if (rc.right - rc.left == allocation->width && rc.bottom - rc.top == allocation->height) return;
  MoveWindow(topLevel, rc.left, rc.top, allocation->width, allocation->height, TRUE);
}

// Keeps SurfaceChanged and HostWidgetOf from reaching a destroyed widget.
void Destroyed(GtkWidget*, gpointer data) { Widgets().erase(static_cast<HWND>(data)); }

}  // namespace

void StartGtkHost() {
  static bool started = false;
  // Later calls return at once.
  if (started) return;
  started = true;
  StartWindowSystem();

  // These start values are overwritten by g_object_get.
  gint time = 400, distance = 5;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &time, "gtk-double-click-distance", &distance,
               nullptr);
  SetDoubleClickTime(static_cast<UINT>(time));
  // GTK allows `distance` either way; Windows' setting is the whole width.
  SetDoubleClickDistance(2 * distance);

  // sizeof(GSource): the source has no extra fields.
  GSource* source = g_source_new(&sourceFuncs, sizeof(GSource));
  // Window procedures may run GTK dialogs, whose loops must keep serving
  // our windows.
  g_source_set_can_recurse(source, TRUE);
  g_source_attach(source, nullptr);
  // The context keeps its own reference after attaching; this drops ours.
  g_source_unref(source);

  HostCallbacks callbacks;
  callbacks.surfaceChanged = SurfaceChanged;
  // Wakes a blocked poll so Prepare and Check see the posted message.
  callbacks.messagePosted = [] { g_main_context_wakeup(nullptr); };
  callbacks.accessibleEvent = HearAccessibleEvent;
  // Raising nestedWaits makes the source report nothing, so the waiting platform loop takes its
  // own messages while GLib serves everything else for one blocking iteration. A negative timeout
  // waits for any GLib source.
  callbacks.waitForEvents = [](int timeout) {
    ++nestedWaits;
    if (timeout >= 0) {
      // Wake up for the timer even if nothing else happens.
      guint id = g_timeout_add(static_cast<guint>(timeout), [](gpointer) { return G_SOURCE_REMOVE; }, nullptr);
      g_main_context_iteration(nullptr, TRUE);
      // If the timeout fired, it already removed itself and the lookup gives null; otherwise it is
      // destroyed so it cannot wake a later iteration.
      if (GSource* s = g_main_context_find_source_by_id(nullptr, id)) g_source_destroy(s);
    } else {
      g_main_context_iteration(nullptr, TRUE);
    }
    --nestedWaits;
  };
  // Runs every ready GLib source without blocking, with platform messages again left to the
  // caller.
  callbacks.processEvents = [] {
    ++nestedWaits;
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    --nestedWaits;
  };
  SetHostCallbacks(callbacks);
}

GtkWidget* CreateHostWidget(HWND topLevel) {
  const SurfaceView view = GetWindowSurface(topLevel);
  // No widget for a window with no surface.
  if (!view.pixels) return nullptr;
  GtkWidget* area = GTK_WIDGET(g_object_new(host_area_get_type(), nullptr));
  // HostedWindowOf reads this key back.
  g_object_set_data(G_OBJECT(area), "platform-window", topLevel);
  // Only a minimum; a larger allocation grows the window through Allocated.
  gtk_widget_set_size_request(area, view.width, view.height);
  // Needed for gtk_widget_grab_focus and key events.
  gtk_widget_set_can_focus(area, TRUE);
  gtk_widget_add_events(area, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                  GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK |
                                  GDK_KEY_RELEASE_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK |
                                  GDK_FOCUS_CHANGE_MASK);
  gpointer data = topLevel;
  g_signal_connect(area, "draw", G_CALLBACK(Draw), data);
  g_signal_connect(area, "motion-notify-event", G_CALLBACK(Motion), data);
  g_signal_connect(area, "button-press-event", G_CALLBACK(Button), data);
  g_signal_connect(area, "button-release-event", G_CALLBACK(Button), data);
  g_signal_connect(area, "scroll-event", G_CALLBACK(Scroll), data);
  g_signal_connect(area, "key-press-event", G_CALLBACK(Key), data);
  g_signal_connect(area, "key-release-event", G_CALLBACK(Key), data);
  g_signal_connect(area, "enter-notify-event", G_CALLBACK(Crossing), data);
  g_signal_connect(area, "leave-notify-event", G_CALLBACK(Crossing), data);
  g_signal_connect(area, "focus-in-event", G_CALLBACK(Focus), data);
  g_signal_connect(area, "focus-out-event", G_CALLBACK(Focus), data);
  g_signal_connect(area, "size-allocate", G_CALLBACK(Allocated), data);
  g_signal_connect(area, "destroy", G_CALLBACK(Destroyed), data);
  // A second widget for the same window replaces the entry, and destroying either widget erases
  // it.
  Widgets()[topLevel] = area;
  return area;
}

GtkWidget* HostWidgetOf(HWND topLevel) {
  auto it = Widgets().find(topLevel);
  return it == Widgets().end() ? nullptr : it->second;
}

HWND HostedWindowOf(GtkWidget* widget) {
  // Null for a widget without this key.
  return static_cast<HWND>(g_object_get_data(G_OBJECT(widget), "platform-window"));
}

namespace {

// mutex guards both waiting and runner; runner is the idle source's id, 0 when none is scheduled.
struct GtkThreadTasks {
  std::mutex mutex;
  std::deque<std::function<void()>> waiting;
  guint runner = 0;
};
GtkThreadTasks gtkThreadTasks;
constexpr auto kTasksPerTurn = std::chrono::milliseconds(8);

gboolean RunSomeTasks(gpointer) {
  const auto end = std::chrono::steady_clock::now() + kTasksPerTurn;
  // The do-while runs at least one task a turn; each task runs outside the lock, so it may call
  // RunOnGtkThread itself.
  do {
    std::function<void()> task;
    {
      std::lock_guard lock(gtkThreadTasks.mutex);
      if (gtkThreadTasks.waiting.empty()) {
        // Cleared under the lock, so the next RunOnGtkThread schedules a new runner.
        gtkThreadTasks.runner = 0;
        return G_SOURCE_REMOVE;
      }
      task = std::move(gtkThreadTasks.waiting.front());
      gtkThreadTasks.waiting.pop_front();
    }
    task();
  } while (std::chrono::steady_clock::now() < end);
  // Keeps the idle source for the next turn when the 8 ms budget runs out with tasks left.
  return G_SOURCE_CONTINUE;
}

}  // namespace

void RunOnGtkThread(std::function<void()> task) {
  std::lock_guard lock(gtkThreadTasks.mutex);
  gtkThreadTasks.waiting.push_back(std::move(task));
  // Only one runner at a time; later tasks join its queue.
  if (gtkThreadTasks.runner == 0) gtkThreadTasks.runner = g_idle_add(RunSomeTasks, nullptr);
}

void DropGtkThreadTasks() {
  // Declared before the lock, so the dropped tasks are destroyed after the mutex is released.
  std::deque<std::function<void()>> dropped;
  std::lock_guard lock(gtkThreadTasks.mutex);
  dropped.swap(gtkThreadTasks.waiting);
  // Removes the pending idle source so RunSomeTasks does not run for the emptied queue.
  if (gtkThreadTasks.runner) g_source_remove(gtkThreadTasks.runner);
  gtkThreadTasks.runner = 0;
}
