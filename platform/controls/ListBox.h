// The "ListBox" window class: a standard list box, owner-drawn or not,
// with variable row heights, item data, its own single selection, keys,
// the wheel and a vertical scroll bar.
//
// It is registered when the first window class is looked up, as the
// system's classes are. Rows live in blocks of up to a thousand, so
// reading, inserting, deleting, resizing and hit-testing a row cost little
// at any count, and hundreds of thousands are laid out at once in a few
// milliseconds; a paint asks the owner to draw only the rows it can see.
//
// LB_ITEMFROMPOINT answers in 16 bits, as on Windows: in lists of more
// than 65,535 rows its low word wraps.
//
// It announces rows coming and going, and its view moving, to the host's
// accessibility bridge (platform/win/Accessible.h); what the rows are is
// for the window that draws them to answer.
#pragma once

#include "platform/win/WinUser.h"

// Styles.
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;

// Messages.
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMRECT = 0x0198;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_ITEMFROMPOINT = 0x01A9;
// Our own, past the system's list-box messages: replaces wParam's row and
// the rows after it, as many as the change says, with the change's rows,
// each given its item data and height (no WM_MEASUREITEM), in one step
// whose cost follows the rows given rather than the rows kept: for an
// owner that lays out thousands of rows at once. lParam points to a
// ListBoxRowChange. The selection among the replaced rows is dropped and
// the top row stays, within the rows there are. Answers the new count;
// LB_ERR when the range leaves the list or the list keeps texts.
constexpr UINT LB_REPLACEROWS = 0x01C0;

constexpr LRESULT LB_OKAY = 0;
constexpr LRESULT LB_ERR = -1;

// Notifications, in WM_COMMAND's high word of wParam (with LBS_NOTIFY).
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD LBN_SETFOCUS = 4;
constexpr WORD LBN_KILLFOCUS = 5;

// Owner drawing.
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_FOCUS = 0x0010;

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;  // (UINT)-1 for the focus drawing of an empty list
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;  // clipped to rcItem
  RECT rcItem;
  ULONG_PTR itemData;
};

struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;  // comes filled with the font's height
  ULONG_PTR itemData;
};

struct ListBoxRow {
  LPARAM data;
  int height;  // kept within 1 ... kMaxListBoxItemHeight; a fixed-height list uses its own
};
struct ListBoxRowChange {
  int count;              // rows replaced
  const ListBoxRow* rows;  // the new ones
  int newCount;
};

// Rows are at most this high, as on Windows.
constexpr int kMaxListBoxItemHeight = 255;

// Registers "ListBox"; the window system calls it when it first looks a
// class up, and calling it again does nothing.
void RegisterListBoxClass();
