// Accessibility: how a window shows its rows to assistive technology.
//
// A window that draws rows of its own (a list, a tree) answers the
// messages below from its own records; a host's bridge (the GTK host's
// ATK objects) asks them only when a screen reader asks, one row at a
// time, so a list of any length costs nothing until it is read. The
// window announces what changes through NotifyAccessibleEvent; the
// window system itself announces focus moves and destroyed windows. The
// host takes announcements in as hints and reads the window again later,
// so a burst of changes costs a queue entry each and nothing more.
//
// Texts are UTF-8 whatever the window keeps. Rows are numbered from 0 in
// the window's order; a row's id stays its own while the row lives,
// whatever rows come and go around it, and is never 0.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/WinDef.h"

// Messages, answered by windows that serve rows; every other window
// answers 0 (DefWindowProcA), which means "not accessible".

// lParam: AccessibleList*, filled in. Answers TRUE.
constexpr UINT WM_ACC_DESCRIBE = 0x03C0;
// wParam: the row; lParam: AccessibleRow*, filled in. TRUE when the row is there.
constexpr UINT WM_ACC_DESCRIBEROW = 0x03C1;
// lParam: a row's id. Answers the row it is now, -1 when it is gone.
constexpr UINT WM_ACC_FINDROW = 0x03C2;
// wParam: the row; lParam: an AccessibleAction. TRUE when it was done.
constexpr UINT WM_ACC_DOACTION = 0x03C3;

enum class AccessibleRole { kList, kTree, kListItem, kTreeItem };

// A set of these.
using AccessibleStates = std::uint32_t;
constexpr AccessibleStates kAccSelectable = 0x01;
constexpr AccessibleStates kAccSelected = 0x02;
constexpr AccessibleStates kAccFocusable = 0x04;
constexpr AccessibleStates kAccFocused = 0x08;
constexpr AccessibleStates kAccExpandable = 0x10;
constexpr AccessibleStates kAccExpanded = 0x20;
constexpr AccessibleStates kAccShowing = 0x40;  // in view now

// What can be done to a row; the actions a row offers are a set of
// AccessibleActionBit(action).
enum class AccessibleAction : LPARAM {
  kSelect,    // becomes the selected row, scrolled into view
  kDeselect,  // the selected row stops being selected
  kActivate,  // what a double click on it does
  kExpand,
  kCollapse,
};
using AccessibleActions = std::uint32_t;
constexpr AccessibleActions AccessibleActionBit(AccessibleAction action) {
  return 1u << static_cast<unsigned>(action);
}

struct AccessibleList {
  std::string name;
  AccessibleRole role = AccessibleRole::kList;
  int rowCount = 0;
  int selectedRow = -1;
  int focusedRow = -1;  // the row the keyboard is on while the window has the focus
};

struct AccessibleRow {
  LPARAM id = 0;
  std::string name;
  std::string description;
  AccessibleRole role = AccessibleRole::kListItem;
  AccessibleStates states = 0;
  AccessibleActions actions = 0;
  int level = 1;        // 1 for rows at the top of a tree
  int parentRow = -1;   // the row this one belongs under, -1 for none
  RECT bounds{};        // client coordinates
};

// What a window announces.
enum class AccessibleEventKind {
  kFocus,        // the window took or lost the focus, or its focused row moved
  kSelection,    // its selection moved
  kRowsChanged,  // rows [row, row + removed) gave way to `added` new rows
  kStates,       // states, names or places of rows changed (scrolled, opened, ...)
  kDestroyed,    // the window is going
};
struct AccessibleEvent {
  AccessibleEventKind kind = AccessibleEventKind::kStates;
  int row = -1;
  int removed = 0;
  int added = 0;
};

// Tells the host, if it listens (HostCallbacks::accessibleEvent); costs a
// test and a call when it does, nothing else.
void NotifyAccessibleEvent(HWND hwnd, const AccessibleEvent& event);
inline void NotifyAccessibleEvent(HWND hwnd, AccessibleEventKind kind) {
  NotifyAccessibleEvent(hwnd, AccessibleEvent{kind});
}
