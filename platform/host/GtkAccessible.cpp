/*
 * Exposes windows that answer WM_ACC_DESCRIBE to ATK as GObjects. A host widget's accessible
 * (HostAreaAccessible) lists the serving windows of its hosted top-level. Each serving window
 * becomes a PlatformWindowAccessible whose children are PlatformRowAccessible objects, made on
 * demand from WM_ACC_DESCRIBEROW answers and kept by row id. Every query asks the window afresh
 * with SendMessageA, and the objects keep only what was last announced or answered.
 * HearAccessibleEvent queues windows, and an idle callback, Announce, later emits the ATK signals
 * for destroyed windows, row insertions and removals, focus, states, names, selection and the
 * active descendant.
 */
#include "platform/host/detail/GtkAccessible.h"

#include <gtk/gtk-a11y.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// ---- Asking windows ----------------------------------------------------

std::optional<AccessibleList> DescribeWindow(HWND hwnd) {
  // A window serves rows when it answers nonzero and fills `list`; a null or dead handle gives
  // none without any message being sent.
  AccessibleList list;
  if (!hwnd || !IsWindow(hwnd) || !SendMessageA(hwnd, WM_ACC_DESCRIBE, 0, reinterpret_cast<LPARAM>(&list)))
    return std::nullopt;
  return list;
}

std::optional<AccessibleRow> DescribeRow(HWND hwnd, int row) {
  AccessibleRow answer;
  // A negative index is refused before any message, so a -1 from FindRow passes through here as
  // "no row".
  if (!hwnd || row < 0 || !IsWindow(hwnd) ||
      !SendMessageA(hwnd, WM_ACC_DESCRIBEROW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&answer)))
    return std::nullopt;
  return answer;
}

int FindRow(HWND hwnd, LPARAM id) {
  // The row's current index for an id; -1 when there is no window.
  return hwnd && IsWindow(hwnd) ? static_cast<int>(SendMessageA(hwnd, WM_ACC_FINDROW, 0, id)) : -1;
}

LPARAM IdOfRow(HWND hwnd, int row) {
  const auto answer = DescribeRow(hwnd, row);
  // 0 stands for "no row" in WindowState's selected and focused, so a row whose id is 0 cannot be
  // told apart from none.
  return answer ? answer->id : 0;
}

HWND TopLevelOf(HWND hwnd) {
  while (HWND parent = GetParent(hwnd)) hwnd = parent;
  return hwnd;
}

BOOL CollectServing(HWND hwnd, LPARAM found) {
  // EnumChildWindows callback: `found` carries the result vector, and returning TRUE keeps the
  // enumeration going. Each candidate window is sent a describe message.
  if (IsWindowVisible(hwnd) && DescribeWindow(hwnd)) reinterpret_cast<std::vector<HWND>*>(found)->push_back(hwnd);
  return TRUE;
}

// The visible windows of a top-level window that serve rows, in the
// order of EnumChildWindows, the top-level first if it serves.
std::vector<HWND> ServingWindows(HWND topLevel) {
  std::vector<HWND> found;
  if (!topLevel) return found;
  // The top-level is checked before its children, so when it serves it is entry 0; WindowIndex and
  // HostChild both rely on this one order.
  CollectServing(topLevel, reinterpret_cast<LPARAM>(&found));
  EnumChildWindows(topLevel, CollectServing, reinterpret_cast<LPARAM>(&found));
  return found;
}

// ---- Translating -------------------------------------------------------

AtkRole AtkRoleOf(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::kList: return ATK_ROLE_LIST;
    case AccessibleRole::kTree: return ATK_ROLE_TREE;
    case AccessibleRole::kListItem: return ATK_ROLE_LIST_ITEM;
    case AccessibleRole::kTreeItem: return ATK_ROLE_TREE_ITEM;
  }
  // Reached only for a value outside the four roles handled above.
  return ATK_ROLE_UNKNOWN;
}

// Shared by AddStates and AnnounceStates, so the states reported and the states announced are the
// same set.
constexpr struct {
  AccessibleStates state;
  AtkStateType atk;
} kStates[] = {
    {kAccSelectable, ATK_STATE_SELECTABLE}, {kAccSelected, ATK_STATE_SELECTED}, {kAccFocusable, ATK_STATE_FOCUSABLE},
    {kAccFocused, ATK_STATE_FOCUSED},       {kAccExpandable, ATK_STATE_EXPANDABLE}, {kAccExpanded, ATK_STATE_EXPANDED},
    {kAccShowing, ATK_STATE_SHOWING},
};

void AddStates(AtkStateSet* set, AccessibleStates states) {
  atk_state_set_add_state(set, ATK_STATE_ENABLED);
  atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
  atk_state_set_add_state(set, ATK_STATE_VISIBLE);
  for (const auto& s : kStates)
    if (states & s.state) atk_state_set_add_state(set, s.atk);
  // COLLAPSED has no bit of its own: it is derived. For example, kAccExpandable alone yields
  // EXPANDABLE and COLLAPSED.
  if ((states & kAccExpandable) && !(states & kAccExpanded)) atk_state_set_add_state(set, ATK_STATE_COLLAPSED);
}

// State-change signals for what differs between two sets.
void AnnounceStates(AtkObject* object, AccessibleStates was, AccessibleStates is) {
  for (const auto& s : kStates)
    if ((was ^ is) & s.state) atk_object_notify_state_change(object, s.atk, (is & s.state) != 0);
  const bool wasCollapsed = (was & kAccExpandable) && !(was & kAccExpanded);
  const bool isCollapsed = (is & kAccExpandable) && !(is & kAccExpanded);
  // Collapsed is not in kStates, so it is derived on both sides and compared separately.
  if (wasCollapsed != isCollapsed) atk_object_notify_state_change(object, ATK_STATE_COLLAPSED, isCollapsed);
}

// The actions offered through AtkAction, in this order; selecting goes
// through the list's AtkSelection.
constexpr struct {
  AccessibleAction action;
  const char* name;
  const char* description;
} kActions[] = {
    {AccessibleAction::kActivate, "activate", "Does what a double click does"},
    {AccessibleAction::kExpand, "expand", "Shows the rows under this one"},
    {AccessibleAction::kCollapse, "collapse", "Hides the rows under this one"},
};

// Indexes into kActions for the bits the row offers, in table order; these positions are the
// AtkAction numbers. For example, a row offering expand and activate gives {0, 1}, so action 1 is
// "expand".
std::vector<int> OfferedActions(AccessibleActions actions) {
  std::vector<int> offered;
  for (int i = 0; i < static_cast<int>(std::size(kActions)); ++i)
    if (actions & AccessibleActionBit(kActions[i].action)) offered.push_back(i);
  return offered;
}

// A rectangle in the platform's screen coordinates, in ATK's.
void ToAtkExtents(HWND hwnd, const RECT& screen, AtkObject* parent, gint* x, gint* y, gint* width, gint* height,
                  AtkCoordType type) {
  *x = *y = *width = *height = -1;
  const HWND topLevel = TopLevelOf(hwnd);
  GtkWidget* widget = HostWidgetOf(topLevel);
  GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
  RECT topRect{};
  if (!window || !GetWindowRect(topLevel, &topRect)) return;
  gint originX = 0, originY = 0;
  gdk_window_get_origin(window, &originX, &originY);
  // The screen offset from the platform top-level's corner is added to the host widget's GDK
  // origin. For example, topRect.left 100, screen.left 130 and originX 500 give left 530.
  gint left = originX + (screen.left - topRect.left), top = originY + (screen.top - topRect.top);
  // Window coordinates subtract the GTK toplevel's origin; parent coordinates subtract the parent
  // component's screen position. Any other type is left as screen.
  if (type == ATK_XY_WINDOW) {
    gint windowX = 0, windowY = 0;
    gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(widget)), &windowX, &windowY);
    left -= windowX;
    top -= windowY;
  } else if (type == ATK_XY_PARENT && ATK_IS_COMPONENT(parent)) {
    gint parentX = 0, parentY = 0, w = 0, h = 0;
    atk_component_get_extents(ATK_COMPONENT(parent), &parentX, &parentY, &w, &h, ATK_XY_SCREEN);
    left -= parentX;
    top -= parentY;
  }
  *x = left;
  *y = top;
  *width = screen.right - screen.left;
  *height = screen.bottom - screen.top;
}

}  // namespace

// ---- The GObject types -------------------------------------------------
// A window's object keeps its row objects (one reference each) while
// their rows live; a row object keeps its window object as its parent.

struct WindowState;
struct RowState;

// GObject instance: `state` is allocated in the init function and deleted in WindowFinalize.
struct PlatformWindowAccessible {
  AtkObject parent;
  WindowState* state;
};
struct PlatformWindowAccessibleClass {
  AtkObjectClass parentClass;
};

// GObject instance: `state` is allocated in the init function and deleted in RowFinalize.
struct PlatformRowAccessible {
  AtkObject parent;
  RowState* state;
};
struct PlatformRowAccessibleClass {
  AtkObjectClass parentClass;
};

// The host widget's accessible, which overrides only its children; every other answer comes from
// GtkWidgetAccessible.
struct HostAreaAccessible {
  GtkWidgetAccessible parent;
};
struct HostAreaAccessibleClass {
  GtkWidgetAccessibleClass parentClass;
};

struct WindowState {
  HWND hwnd = nullptr;  // null once the window is gone
  // Row objects by row id, each holding one reference. An id that FindRow no longer finds marks
  // its row as gone.
  std::unordered_map<LPARAM, PlatformRowAccessible*> rows;
  // As last announced.
  LPARAM selected = 0;
  // Id of the row the keyboard is on; 0 for none.
  LPARAM focused = 0;
  bool hadFocus = false;
  // Row changes not yet announced, in order; too many to announce one
  // by one make one "the rows changed".
  std::vector<AccessibleEvent> rowChanges;
  // Once set, further changes are dropped until the next round, which sends one
  // visible-data-changed instead.
  bool manyRowsChanged = false;
  std::string name;  // what get_name answered last
  // Recorded before the handle is cleared, as WindowIndex needs the handle; used in the
  // children-changed::remove signal.
  int indexWhenDestroyed = -1;
};

struct RowState {
  // Raw pointer; the row keeps its window alive through the accessible_parent reference taken in
  // RefRow.
  PlatformWindowAccessible* window = nullptr;
  LPARAM id = 0;
  // Set by ForgetRow. From then on ReadRow answers none without asking, so the row reports
  // DEFUNCT.
  bool gone = false;
  // As last announced.
  AccessibleStates states = 0;
  std::string name;
  std::string description;
  // What get_name and get_description answered last.
  std::string nameAnswered;
  std::string descriptionAnswered;
};

namespace {

// Declared ahead because the type definitions below name them as interface initializers.
void WindowComponentInit(AtkComponentIface* iface);
void WindowSelectionInit(AtkSelectionIface* iface);
void RowActionInit(AtkActionIface* iface);
void RowComponentInit(AtkComponentIface* iface);

}  // namespace

// These macros generate the get_type functions and the parent_class pointers used in the
// finalizers; they need the _init and _class_init functions defined further down.
G_DEFINE_TYPE_WITH_CODE(PlatformWindowAccessible, platform_window_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, WindowComponentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_SELECTION, WindowSelectionInit))
G_DEFINE_TYPE_WITH_CODE(PlatformRowAccessible, platform_row_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, RowActionInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, RowComponentInit))
G_DEFINE_TYPE(HostAreaAccessible, host_area_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)

namespace {

PlatformWindowAccessible* AsWindow(gpointer object) {
  // Also applied to the AtkComponent, AtkSelection and AtkAction pointers the interfaces receive,
  // which are the same instance.
  return G_TYPE_CHECK_INSTANCE_CAST(object, platform_window_accessible_get_type(), PlatformWindowAccessible);
}
PlatformRowAccessible* AsRow(gpointer object) {
  return G_TYPE_CHECK_INSTANCE_CAST(object, platform_row_accessible_get_type(), PlatformRowAccessible);
}

// The window objects made so far, one reference each, and those of
// windows destroyed since the last announcements.
std::unordered_map<HWND, PlatformWindowAccessible*>& WindowObjects() {
  // Each entry holds the reference made in WindowObject. HearAccessibleEvent removes an entry on
  // destruction, and AnnounceDestroyed releases the reference.
  static std::unordered_map<HWND, PlatformWindowAccessible*> objects;
  return objects;
}
std::vector<PlatformWindowAccessible*>& DestroyedWindows() {
  // Objects already out of the map, still holding its reference until Announce reaches them.
  static std::vector<PlatformWindowAccessible*> destroyed;
  return destroyed;
}

// ---- Rows --------------------------------------------------------------

HWND WindowOf(const RowState& row) { return row.window ? row.window->state->hwnd : nullptr; }

// The row as it is now, and where; none once it is gone.
std::optional<AccessibleRow> ReadRow(RowState& row, int* index = nullptr) {
  if (row.gone) return std::nullopt;
  const HWND hwnd = WindowOf(row);
  const int at = FindRow(hwnd, row.id);
  auto answer = DescribeRow(hwnd, at);
  // Looked up by id, then described by index, and the id checked again, so a row that moved or was
  // replaced between the two messages counts as gone.
  if (!answer || answer->id != row.id) return std::nullopt;
  if (index) *index = at;
  return answer;
}

// The object of a row, made if need be; `unheard` states are taken as not
// yet announced, so that the next announcements tell of them. A new
// reference, or null when there is no such row.
AtkObject* RefRow(PlatformWindowAccessible* window, int index, AccessibleStates unheard = 0) {
  WindowState& w = *window->state;
  const auto answer = DescribeRow(w.hwnd, index);
  if (!answer) return nullptr;
  // Found by id, not index, so a row keeps the same object as it moves.
  if (auto it = w.rows.find(answer->id); it != w.rows.end()) return ATK_OBJECT(g_object_ref(it->second));
  auto* row = AsRow(g_object_new(platform_row_accessible_get_type(), nullptr));
  RowState& r = *row->state;
  r.window = window;
  r.id = answer->id;
  // AnnounceChanges passes kMoving here, so a newly selected row's object starts without Selected
  // and the next AnnounceStates emits SELECTED true for it.
  r.states = answer->states & ~unheard;
  r.name = answer->name;
  r.description = answer->description;
  // Set directly, as nobody knows the object yet: no notifications.
  AtkObject* object = ATK_OBJECT(row);
  object->role = AtkRoleOf(answer->role);
  object->accessible_parent = ATK_OBJECT(g_object_ref(window));
  // The map keeps the reference from g_object_new; the caller gets a second one.
  w.rows.emplace(r.id, row);
  return ATK_OBJECT(g_object_ref(row));
}

const gchar* RowName(AtkObject* object) {
  RowState& r = *AsRow(object)->state;
  // The answer is stored so that the returned pointer stays valid after the call. Once the row is
  // gone, the last answer is repeated.
  if (const auto answer = ReadRow(r)) r.nameAnswered = answer->name;
  return r.nameAnswered.c_str();
}

const gchar* RowDescription(AtkObject* object) {
  RowState& r = *AsRow(object)->state;
  if (const auto answer = ReadRow(r)) r.descriptionAnswered = answer->description;
  return r.descriptionAnswered.c_str();
}

gint RowIndex(AtkObject* object) {
  RowState& r = *AsRow(object)->state;
  // -1 once the row is gone or not found.
  return r.gone ? -1 : FindRow(WindowOf(r), r.id);
}

AtkStateSet* RowStates(AtkObject* object) {
  AtkStateSet* set = atk_state_set_new();
  // No answer means the row is gone or unreadable, and it reports only DEFUNCT.
  if (const auto answer = ReadRow(*AsRow(object)->state))
    AddStates(set, answer->states);
  else
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
  return set;
}

AtkAttributeSet* RowAttributes(AtkObject* object) {
  const auto answer = ReadRow(*AsRow(object)->state);
  if (!answer) return nullptr;
  // A one-entry list holding the row's "level"; the list and its strings are allocated here for
  // the caller.
  auto* level = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  level->name = g_strdup("level");
  level->value = g_strdup_printf("%d", answer->level);
  return g_slist_prepend(nullptr, level);
}

// An item row is a child node of its group's header row.
AtkRelationSet* RowRelations(AtkObject* object) {
  AtkRelationSet* set = atk_relation_set_new();
  RowState& r = *AsRow(object)->state;
  const auto answer = ReadRow(r);
  if (!answer || answer->parentRow < 0) return set;
  // parentRow is an index; RefRow turns it into that row's object, making it if need be.
  if (AtkObject* header = RefRow(r.window, answer->parentRow)) {
    AtkObject* targets[] = {header};
    AtkRelation* relation = atk_relation_new(targets, 1, ATK_RELATION_NODE_CHILD_OF);
    atk_relation_set_add(set, relation);
    g_object_unref(relation);
    // The window object keeps the header's object alive.
    g_object_unref(header);
  }
  return set;
}

// The row's state goes first, then the AtkObject chain finalizes the rest.
void RowFinalize(GObject* object) {
  delete AsRow(object)->state;
  G_OBJECT_CLASS(platform_row_accessible_parent_class)->finalize(object);
}

// Actions run from the loop, not inside the reader's call: a double
// click's handler may open a dialog and wait in it.
struct PendingAction {
  // Handle and id, not index: the row may move before the idle callback runs, so it is looked up
  // again then.
  HWND hwnd;
  LPARAM id;
  AccessibleAction action;
};

gboolean RunAction(gpointer data) {
  const auto* pending = static_cast<PendingAction*>(data);
  // A row or window gone by now gives -1, and nothing is sent.
  const int row = FindRow(pending->hwnd, pending->id);
  if (row >= 0) SendMessageA(pending->hwnd, WM_ACC_DOACTION, static_cast<WPARAM>(row), static_cast<LPARAM>(pending->action));
  delete pending;
  // Runs once; the pending record is freed above.
  return G_SOURCE_REMOVE;
}

gint RowActionCount(AtkAction* action) {
  const auto answer = ReadRow(*AsRow(action)->state);
  // No answer offers no actions.
  return answer ? static_cast<gint>(OfferedActions(answer->actions).size()) : 0;
}

// The table's entry for action `i` of the row; -1 for none.
int RowActionAt(AtkAction* action, gint i) {
  const auto answer = ReadRow(*AsRow(action)->state);
  if (!answer) return -1;
  const std::vector<int> offered = OfferedActions(answer->actions);
  // An index outside the offered list gives -1.
  return i >= 0 && i < static_cast<gint>(offered.size()) ? offered[i] : -1;
}

gboolean RowDoAction(AtkAction* action, gint i) {
  const int entry = RowActionAt(action, i);
  if (entry < 0) return FALSE;
  const RowState& r = *AsRow(action)->state;
  // TRUE means queued, not done: the window's answer to the action is never reported back.
  g_idle_add(RunAction, new PendingAction{WindowOf(r), r.id, kActions[entry].action});
  return TRUE;
}

const gchar* RowActionName(AtkAction* action, gint i) {
  const int entry = RowActionAt(action, i);
  return entry < 0 ? nullptr : kActions[entry].name;
}

const gchar* RowActionDescription(AtkAction* action, gint i) {
  const int entry = RowActionAt(action, i);
  return entry < 0 ? nullptr : kActions[entry].description;
}

void RowActionInit(AtkActionIface* iface) {
  iface->get_n_actions = RowActionCount;
  iface->do_action = RowDoAction;
  iface->get_name = RowActionName;
  // The name doubles as the localized name.
  iface->get_localized_name = RowActionName;
  iface->get_description = RowActionDescription;
}

void RowExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType type) {
  RowState& r = *AsRow(component)->state;
  *x = *y = *width = *height = -1;
  const auto answer = ReadRow(r);
  if (!answer) return;
  RECT screen = answer->bounds;
  POINT corner{screen.left, screen.top};
  // The row's bounds are in its window's client coordinates. Only the top-left corner is
  // converted, then the rectangle is moved there with its size unchanged.
  ClientToScreen(WindowOf(r), &corner);
  OffsetRect(&screen, corner.x - screen.left, corner.y - screen.top);
  ToAtkExtents(WindowOf(r), screen, ATK_OBJECT(r.window), x, y, width, height, type);
}

// Taking the focus selects the row and gives its window the keyboard.
gboolean RowGrabFocus(AtkComponent* component) {
  RowState& r = *AsRow(component)->state;
  int index = -1;
  if (!ReadRow(r, &index)) return FALSE;
  const HWND hwnd = WindowOf(r);
  // The GTK host widget takes focus before the platform window does, presumably so that keyboard
  // input reaches the host first. The selection action's answer is the result.
  if (GtkWidget* widget = HostWidgetOf(TopLevelOf(hwnd))) gtk_widget_grab_focus(widget);
  SetFocus(hwnd);
  return SendMessageA(hwnd, WM_ACC_DOACTION, static_cast<WPARAM>(index), static_cast<LPARAM>(AccessibleAction::kSelect)) != 0;
}

void RowComponentInit(AtkComponentIface* iface) {
  iface->get_extents = RowExtents;
  iface->grab_focus = RowGrabFocus;
}

// ---- Windows -----------------------------------------------------------

// The object of a window that serves rows, made if need be and `make`
// says so; null for a window that does not serve rows or is not hosted.
PlatformWindowAccessible* WindowObject(HWND hwnd, bool make) {
  // Existing objects are returned even when `make` is false.
  if (auto it = WindowObjects().find(hwnd); it != WindowObjects().end()) return it->second;
  if (!make) return nullptr;
  const auto list = DescribeWindow(hwnd);
  GtkWidget* widget = HostWidgetOf(TopLevelOf(hwnd));
  if (!list || !widget) return nullptr;
  auto* window = AsWindow(g_object_new(platform_window_accessible_get_type(), nullptr));
  window->state->hwnd = hwnd;
  // The window's state at creation counts as already announced, so making the object announces
  // nothing by itself; Announce resets these for a window made on focus.
  window->state->hadFocus = GetFocus() == hwnd;
  window->state->selected = IdOfRow(hwnd, list->selectedRow);
  window->state->focused = IdOfRow(hwnd, list->focusedRow);
  AtkObject* object = ATK_OBJECT(window);
  object->role = AtkRoleOf(list->role);
  // The window object holds a reference on the host widget's accessible, its parent.
  object->accessible_parent = ATK_OBJECT(g_object_ref(gtk_widget_get_accessible(widget)));
  WindowObjects().emplace(hwnd, window);
  return window;
}

// Row objects leave with their rows: told they are defunct, then let go.
void ForgetRow(PlatformRowAccessible* row) {
  // `gone` is set before the signal, so a reader asking in response gets DEFUNCT; the unref drops
  // the reference the window's map held.
  row->state->gone = true;
  atk_object_notify_state_change(ATK_OBJECT(row), ATK_STATE_DEFUNCT, TRUE);
  g_object_unref(row);
}

void ForgetRows(WindowState& w) {
  // The map is moved out first, so ForgetRow's signals cannot reach a map that is being iterated.
  auto rows = std::move(w.rows);
  w.rows.clear();
  for (auto& [id, row] : rows) ForgetRow(row);
}

const gchar* WindowName(AtkObject* object) {
  WindowState& w = *AsWindow(object)->state;
  if (const auto list = DescribeWindow(w.hwnd)) w.name = list->name;
  return w.name.c_str();
}

gint WindowChildCount(AtkObject* object) {
  const auto list = DescribeWindow(AsWindow(object)->state->hwnd);
  // No answer counts as no rows.
  return list ? list->rowCount : 0;
}

// A new reference, or null for an index with no row.
AtkObject* WindowChild(AtkObject* object, gint i) { return RefRow(AsWindow(object), i); }

gint WindowIndex(AtkObject* object) {
  const HWND hwnd = AsWindow(object)->state->hwnd;
  if (!hwnd) return -1;
  // Position among the top-level's serving windows, in the same order HostChild hands them out.
  const std::vector<HWND> serving = ServingWindows(TopLevelOf(hwnd));
  const auto it = std::find(serving.begin(), serving.end(), hwnd);
  return it == serving.end() ? -1 : static_cast<gint>(it - serving.begin());
}

AtkStateSet* WindowStates(AtkObject* object) {
  AtkStateSet* set = atk_state_set_new();
  const HWND hwnd = AsWindow(object)->state->hwnd;
  if (!DescribeWindow(hwnd)) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  atk_state_set_add_state(set, ATK_STATE_ENABLED);
  atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
  atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
  // Rows are asked for one at a time, never cached whole.
  atk_state_set_add_state(set, ATK_STATE_MANAGES_DESCENDANTS);
  if (IsWindowVisible(hwnd)) {
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    atk_state_set_add_state(set, ATK_STATE_SHOWING);
  }
  if (GetFocus() == hwnd) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
  return set;
}

// Releases the row references without marking the rows defunct.
void WindowFinalize(GObject* object) {
  WindowState* w = AsWindow(object)->state;
  for (auto& [id, row] : w->rows) g_object_unref(row);
  delete w;
  G_OBJECT_CLASS(platform_window_accessible_parent_class)->finalize(object);
}

void WindowExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType type) {
  AtkObject* object = ATK_OBJECT(component);
  const HWND hwnd = AsWindow(component)->state->hwnd;
  RECT screen{};
  *x = *y = *width = *height = -1;
  // GetWindowRect already gives screen coordinates, unlike the row bounds.
  if (hwnd && GetWindowRect(hwnd, &screen)) ToAtkExtents(hwnd, screen, atk_object_get_parent(object), x, y, width, height, type);
}

gboolean WindowGrabFocus(AtkComponent* component) {
  const HWND hwnd = AsWindow(component)->state->hwnd;
  if (!hwnd || !IsWindow(hwnd)) return FALSE;
  if (GtkWidget* widget = HostWidgetOf(TopLevelOf(hwnd))) gtk_widget_grab_focus(widget);
  SetFocus(hwnd);
  return TRUE;
}

void WindowComponentInit(AtkComponentIface* iface) {
  iface->get_extents = WindowExtents;
  iface->grab_focus = WindowGrabFocus;
}

bool Act(AtkSelection* selection, int row, AccessibleAction action) {
  const HWND hwnd = AsWindow(selection)->state->hwnd;
  // The window's own answer to the action is the result; a negative row or a dead window fails
  // without sending.
  return row >= 0 && IsWindow(hwnd) &&
         SendMessageA(hwnd, WM_ACC_DOACTION, static_cast<WPARAM>(row), static_cast<LPARAM>(action)) != 0;
}

int SelectedRow(AtkSelection* selection) {
  const auto list = DescribeWindow(AsWindow(selection)->state->hwnd);
  return list ? list->selectedRow : -1;
}

gboolean AddSelection(AtkSelection* selection, gint i) { return Act(selection, i, AccessibleAction::kSelect); }
gboolean ClearSelection(AtkSelection* selection) {
  const int selected = SelectedRow(selection);
  // With nothing selected, clearing succeeds at once.
  return selected < 0 || Act(selection, selected, AccessibleAction::kDeselect);
}
// The one selected row is the selection's entry 0.
gboolean RemoveSelection(AtkSelection* selection, gint i) {
  return i == 0 && Act(selection, SelectedRow(selection), AccessibleAction::kDeselect);
}
AtkObject* RefSelection(AtkSelection* selection, gint i) {
  const int selected = SelectedRow(selection);
  // Only entry 0 exists, and only while a row is selected.
  return i == 0 && selected >= 0 ? RefRow(AsWindow(selection), selected) : nullptr;
}
gint SelectionCount(AtkSelection* selection) { return SelectedRow(selection) >= 0 ? 1 : 0; }
// The i >= 0 check keeps -1 from matching the -1 of "nothing selected".
gboolean IsChildSelected(AtkSelection* selection, gint i) { return i >= 0 && i == SelectedRow(selection); }

void WindowSelectionInit(AtkSelectionIface* iface) {
  iface->add_selection = AddSelection;
  iface->clear_selection = ClearSelection;
  iface->remove_selection = RemoveSelection;
  iface->ref_selection = RefSelection;
  iface->get_selection_count = SelectionCount;
  iface->is_child_selected = IsChildSelected;
}

// ---- The host widget ---------------------------------------------------

HWND HostedWindow(AtkObject* object) {
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
  // A widget hosting nothing, or no widget at all, yields a null handle; ServingWindows then
  // returns an empty list.
  return widget ? HostedWindowOf(widget) : nullptr;
}

gint HostChildCount(AtkObject* object) { return static_cast<gint>(ServingWindows(HostedWindow(object)).size()); }

AtkObject* HostChild(AtkObject* object, gint i) {
  const std::vector<HWND> serving = ServingWindows(HostedWindow(object));
  if (i < 0 || i >= static_cast<gint>(serving.size())) return nullptr;
  // Window objects are made here on first request; a window that stops serving in between gives
  // null.
  PlatformWindowAccessible* window = WindowObject(serving[i], true);
  return window ? ATK_OBJECT(g_object_ref(window)) : nullptr;
}

// ---- Announcing --------------------------------------------------------

// Rows told of one by one at most, per round of announcements.
constexpr int kRowsToldOneByOne = 64;
// Row changes queued at most before they count as many.
constexpr std::size_t kRowChangesQueued = 256;

// Windows with something to announce, each listed once, in the order they were first heard of.
std::vector<HWND>& WindowsToAnnounce() {
  static std::vector<HWND> windows;
  return windows;
}
// Id of the pending idle source; 0 when none is pending, so each round is scheduled once.
guint announcing = 0;

// Consecutive insertions, and deletions at one place or just above the
// last, are one change.
void QueueRowChange(WindowState& w, const AccessibleEvent& e) {
  if (w.manyRowsChanged) return;
  if (!w.rowChanges.empty()) {
    AccessibleEvent& last = w.rowChanges.back();
    // Consecutive insertions merge: 2 added at row 5, then 3 at row 7, becomes 5 added at row 5.
    if (last.removed == 0 && e.removed == 0 && e.row == last.row + last.added) {
      last.added += e.added;
      return;
    }
    // Deletions merge too: 1 removed at 10, then 1 at 10, gives 2 at 10; 1 removed at 10, then 1
    // at 9, gives 2 at 9.
    if (last.added == 0 && e.added == 0 && (e.row == last.row || e.row + e.removed == last.row)) {
      last.row = e.row;
      last.removed += e.removed;
      return;
    }
  }
  // A change that cannot be merged into a full queue drops the queue and marks the round as many
  // changes.
  if (w.rowChanges.size() == kRowChangesQueued) {
    w.rowChanges.clear();
    w.manyRowsChanged = true;
    return;
  }
  w.rowChanges.push_back(e);
}

void AnnounceRowChanges(PlatformWindowAccessible* window) {
  WindowState& w = *window->state;
  AtkObject* object = ATK_OBJECT(window);
  int told = 0;
  for (const AccessibleEvent& e : w.rowChanges) told += e.removed + e.added;
  // Every row added or removed counts: for example 40 removed and 30 added make 70, more than 64,
  // so one visible-data-changed goes out.
  const bool many = w.manyRowsChanged || told > kRowsToldOneByOne;
  // Taken out before any signal, so changes queued while signals run go to the next round.
  const std::vector<AccessibleEvent> changes = std::move(w.rowChanges);
  w.rowChanges.clear();
  w.manyRowsChanged = false;
  // GTK's AT-SPI bridge passes children-changed on only from containers
  // that do not manage their descendants: readers ask ours for its rows
  // afresh, and keep none to go stale.
  if (many) {
    g_signal_emit_by_name(object, "visible-data-changed");
  } else {
    for (const AccessibleEvent& e : changes) {
      // Removals go from the highest index down, so each index still names its row when it is
      // reported.
      for (int k = e.removed - 1; k >= 0; --k) g_signal_emit_by_name(object, "children-changed::remove", e.row + k, nullptr);
      for (int k = 0; k < e.added; ++k) g_signal_emit_by_name(object, "children-changed::add", e.row + k, nullptr);
    }
  }
  // The objects of rows that left go.
  std::vector<PlatformRowAccessible*> left;
  // Collected first, because ForgetRow emits signals while the map would be iterated.
  for (auto& [id, row] : w.rows)
    if (FindRow(w.hwnd, id) < 0) left.push_back(row);
  for (PlatformRowAccessible* row : left) {
    // Erased from the map before the row is let go, since ForgetRow drops the map's reference.
    w.rows.erase(row->state->id);
    ForgetRow(row);
  }
}

// Whatever changed since the last round: the window's focus, then the
// rows' states, names and descriptions, then the selection and the row
// the keyboard is on.
void AnnounceChanges(PlatformWindowAccessible* window) {
  // Held for the round, as a reader's calls during signals may release the window's object.
  g_object_ref(window);
  WindowState& w = *window->state;
  AtkObject* object = ATK_OBJECT(window);
  AnnounceRowChanges(window);
  const auto list = DescribeWindow(w.hwnd);
  // A window that no longer describes itself has its row changes announced but nothing else.
  if (!list) {
    g_object_unref(window);
    return;
  }
  if (const bool focused = GetFocus() == w.hwnd; focused != w.hadFocus) {
    w.hadFocus = focused;
    atk_object_notify_state_change(object, ATK_STATE_FOCUSED, focused);
  }
  const LPARAM selected = IdOfRow(w.hwnd, list->selectedRow);
  const LPARAM focusedRow = IdOfRow(w.hwnd, list->focusedRow);
  // A row newly selected or focused has an object to announce it on.
  constexpr AccessibleStates kMoving = kAccSelected | kAccFocused;
  // The new object starts with kMoving cleared, so the loop below announces Selected and Focused
  // on it.
  if (selected && selected != w.selected)
    if (AtkObject* row = RefRow(window, list->selectedRow, kMoving)) g_object_unref(row);
  if (focusedRow && focusedRow != w.focused)
    if (AtkObject* row = RefRow(window, list->focusedRow, kMoving)) g_object_unref(row);
  std::vector<PlatformRowAccessible*> rows;
  // Held while signals run: a reader's calls may let rows go.
  for (auto& [id, row] : w.rows) rows.push_back(static_cast<PlatformRowAccessible*>(g_object_ref(row)));
  for (PlatformRowAccessible* row : rows) {
    RowState& r = *row->state;
    if (const auto answer = ReadRow(r)) {
      // Compared with the states last announced, then stored as announced.
      AnnounceStates(ATK_OBJECT(row), r.states, answer->states);
      r.states = answer->states;
      if (answer->name != r.name) {
        r.name = answer->name;
        g_object_notify(G_OBJECT(row), "accessible-name");
      }
      if (answer->description != r.description) {
        r.description = answer->description;
        g_object_notify(G_OBJECT(row), "accessible-description");
      }
    }
    g_object_unref(row);
  }
  // Emitted after the rows' states, so the newly selected row's SELECTED is already out.
  if (selected != w.selected) {
    w.selected = selected;
    g_signal_emit_by_name(object, "selection-changed");
  }
  if (focusedRow != w.focused) {
    w.focused = focusedRow;
    // Announced only when the row has an object; with no focused row, id 0, normally none is
    // found.
    if (auto it = w.rows.find(focusedRow); it != w.rows.end())
      g_signal_emit_by_name(object, "active-descendant-changed", it->second);
  }
  g_object_unref(window);
}

void AnnounceDestroyed(PlatformWindowAccessible* window) {
  AtkObject* object = ATK_OBJECT(window);
  // The rows go defunct first, then the window itself, then the parent hears of the removal at the
  // saved index.
  ForgetRows(*window->state);
  atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
  if (AtkObject* parent = object->accessible_parent)
    g_signal_emit_by_name(parent, "children-changed::remove", window->state->indexWhenDestroyed, object);
  // Releases the reference the window map held.
  g_object_unref(window);
}

gboolean Announce(gpointer) {
  // Cleared first, so events heard during this round schedule a new one.
  announcing = 0;
  const std::vector<HWND> windows = std::move(WindowsToAnnounce());
  WindowsToAnnounce().clear();
  const std::vector<PlatformWindowAccessible*> destroyed = std::move(DestroyedWindows());
  DestroyedWindows().clear();
  // Destroyed windows are announced before the living ones.
  for (PlatformWindowAccessible* window : destroyed) AnnounceDestroyed(window);
  for (HWND hwnd : windows) {
    PlatformWindowAccessible* window = WindowObject(hwnd, false);
    // A window that takes the focus gets its object then, for the reader
    // to follow the focus into it: its focus is yet to be announced.
    if (!window && GetFocus() == hwnd && (window = WindowObject(hwnd, true))) {
      window->state->hadFocus = false;
      window->state->focused = 0;
    }
    if (window) AnnounceChanges(window);
  }
  return G_SOURCE_REMOVE;
}

void AnnounceSoon(HWND hwnd) {
  auto& windows = WindowsToAnnounce();
  // A window already queued is not added twice; one round covers all of its changes.
  if (std::find(windows.begin(), windows.end(), hwnd) == windows.end()) windows.push_back(hwnd);
  if (!announcing) announcing = g_idle_add(Announce, nullptr);
}

}  // namespace

// ---- GObject boilerplate -----------------------------------------------

static void platform_window_accessible_init(PlatformWindowAccessible* self) { self->state = new WindowState; }

static void platform_window_accessible_class_init(PlatformWindowAccessibleClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = WindowFinalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_name = WindowName;
  atk->get_n_children = WindowChildCount;
  atk->ref_child = WindowChild;
  atk->get_index_in_parent = WindowIndex;
  atk->ref_state_set = WindowStates;
}

static void platform_row_accessible_init(PlatformRowAccessible* self) { self->state = new RowState; }

static void platform_row_accessible_class_init(PlatformRowAccessibleClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = RowFinalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_name = RowName;
  atk->get_description = RowDescription;
  atk->get_index_in_parent = RowIndex;
  atk->ref_state_set = RowStates;
  atk->get_attributes = RowAttributes;
  atk->ref_relation_set = RowRelations;
}

static void host_area_accessible_init(HostAreaAccessible*) {}

static void host_area_accessible_class_init(HostAreaAccessibleClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = HostChildCount;
  atk->ref_child = HostChild;
}

GType HostAreaAccessibleType() { return host_area_accessible_get_type(); }

// The entry point for window events: it records destruction and row changes, then defers every
// signal to the next idle round.
void HearAccessibleEvent(HWND hwnd, const AccessibleEvent& event) {
  PlatformWindowAccessible* window = WindowObject(hwnd, false);
  if (event.kind == AccessibleEventKind::kDestroyed) {
    if (!window) return;
    // The handle may serve another window later: the object lets go of it now.
    window->state->indexWhenDestroyed = WindowIndex(ATK_OBJECT(window));
    // Removed from the map and its handle cleared at once, so a later window with the same handle
    // gets a fresh object.
    WindowObjects().erase(hwnd);
    window->state->hwnd = nullptr;
    DestroyedWindows().push_back(window);
    if (!announcing) announcing = g_idle_add(Announce, nullptr);
    return;
  }
  // Only a focused window gets an object unasked.
  if (!window && event.kind != AccessibleEventKind::kFocus) return;
  // Row changes are queued only for windows that already have an object; others have no reader to
  // tell.
  if (window && event.kind == AccessibleEventKind::kRowsChanged) QueueRowChange(*window->state, event);
  AnnounceSoon(hwnd);
}
