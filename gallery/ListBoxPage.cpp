/*
 * Builds a top-level platform window holding one owner-drawn, variable-height list box of 60 rows,
 * whose item data is the row's index. The page's procedure measures and draws the rows and logs
 * the list's notifications. The list box is subclassed with ListSpy, so its mouse, key, wheel and
 * scroll messages are logged before the stock procedure handles them. The LogLine given to
 * CreateListBoxPage, the list's handle and the saved stock procedure are file-level state, so a
 * second call replaces them.
 */
#include "gallery/ListBoxPage.h"

#include <cstdio>
#include <string>

#include "platform/controls/ListBox.h"
#include "platform/text/Gbk.h"

namespace {

// The control ID given to the list box, which is how PageProc tells the list's WM_COMMAND
// notifications apart.
constexpr int kListId = 100;
constexpr int kRows = 60;
// The heights of the grouped list's large, medium and small views.
constexpr int kHeights[] = {54, 30, 20};

LogLine log;
WNDPROC listBoxProc = nullptr;
HWND list = nullptr;

// The item data picks the height in turn: row 0 gets 54, row 1 gets 30, row 2 gets 20, and row 4
// gets 30 again.
int RowHeight(ULONG_PTR data) { return kHeights[data % 3]; }

// The swatch cycles through four colours by item data, so rows 0 and 4 share red.
COLORREF Swatch(ULONG_PTR data) {
  static const COLORREF colours[] = {RGB(230, 80, 60), RGB(60, 160, 90), RGB(50, 110, 220), RGB(240, 180, 40)};
  return colours[data % 4];
}

void Fill(HDC dc, const RECT& rc, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

// Paints one row. Rows taller than 20 pixels (the 54 and 30 ones) get a square of side height-8
// inset by 4, and their text starts after it. For 54 the square is 46 and the text starts 56
// pixels in; for 20 the text starts 5 pixels in. The font is made and deleted on every draw.
void DrawRow(const DRAWITEMSTRUCT& dis) {
  const RECT& rc = dis.rcItem;
  const bool selected = dis.itemState & ODS_SELECTED;
  Fill(dis.hDC, rc, selected ? GetSysColor(COLOR_HIGHLIGHT) : RGB(255, 255, 255));
  const int height = rc.bottom - rc.top;
  int textLeft = rc.left + 5;
  if (height > 20) {  // a coloured square where the grouped list shows an avatar
    const int side = height - 8;
    Fill(dis.hDC, {rc.left + 4, rc.top + 4, rc.left + 4 + side, rc.top + 4 + side}, Swatch(dis.itemData));
    textLeft = rc.left + side + 10;
  }
  HFONT font = CreateFontA(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                           CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, FF_MODERN | DEFAULT_PITCH, "宋体"_gbk.c_str());
  HGDIOBJ old = SelectObject(dis.hDC, font);
  SetBkMode(dis.hDC, TRANSPARENT);
  SetTextColor(dis.hDC, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0));
  char text[64];
  // The text is formatted as UTF-8 into 64 bytes, then converted to GBK because DrawTextA takes
  // the narrow encoding.
  std::snprintf(text, sizeof text, "第 %lu 行 · %d 像素", static_cast<unsigned long>(dis.itemData), height);
  const std::string gbk = Utf8ToGbk(text);
  RECT textRect{textLeft, rc.top, rc.right - 4, rc.bottom};
  DrawTextA(dis.hDC, gbk.c_str(), -1, &textRect, DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  SelectObject(dis.hDC, old);
  DeleteObject(font);
}

// LB_ITEMFROMPOINT puts the row in the low word and a nonzero high word when the point lies
// outside every row, which is logged as "none".
std::string RowAt(LPARAM lParam) {
  const LRESULT hit = SendMessageA(list, LB_ITEMFROMPOINT, 0, lParam);
  return HIWORD(static_cast<DWORD>(hit)) ? "none" : std::to_string(LOWORD(static_cast<DWORD>(hit)));
}

// The list box's messages pass through here first, as they do through
// the grouped list's own procedure.
LRESULT CALLBACK ListSpy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Tracking is requested on the first move only and re-armed after WM_MOUSELEAVE, so each entry
  // of the pointer logs one TrackMouseEvent.
  static bool tracking = false;
  switch (message) {
    case WM_MOUSEMOVE:
      if (!tracking) {
        TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd, 0};
        tracking = TrackMouseEvent(&tme);
        log("list TrackMouseEvent");
      }
      break;
    case WM_MOUSELEAVE:
      tracking = false;
      log("list WM_MOUSELEAVE");
      break;
    case WM_LBUTTONDOWN:
      log("list WM_LBUTTONDOWN row=" + RowAt(lParam));
      break;
    case WM_LBUTTONUP:
      log("list WM_LBUTTONUP row=" + RowAt(lParam));
      break;
    case WM_LBUTTONDBLCLK:
      log("list WM_LBUTTONDBLCLK row=" + RowAt(lParam));
      break;
    case WM_RBUTTONDOWN:
      log("list WM_RBUTTONDOWN row=" + RowAt(lParam));
      break;
    case WM_KEYDOWN:
      log("list WM_KEYDOWN key=" + std::to_string(wParam));
      break;
    // The stock procedure runs first here, so the logged top index is the one after the scroll.
    case WM_MOUSEWHEEL: {
      const LRESULT result = CallWindowProcA(listBoxProc, hwnd, message, wParam, lParam);
      log("list WM_MOUSEWHEEL delta=" + std::to_string(GET_WHEEL_DELTA_WPARAM(wParam)) +
          " top=" + std::to_string(SendMessageA(hwnd, LB_GETTOPINDEX, 0, 0)));
      return result;
    }
    case WM_VSCROLL: {
      const LRESULT result = CallWindowProcA(listBoxProc, hwnd, message, wParam, lParam);
      log("list WM_VSCROLL code=" + std::to_string(LOWORD(wParam)) +
          " top=" + std::to_string(SendMessageA(hwnd, LB_GETTOPINDEX, 0, 0)));
      return result;
    }
    default:
      break;
  }
  // Every message, logged or not, still reaches the stock list box procedure.
  return CallWindowProcA(listBoxProc, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      mis->itemHeight = RowHeight(mis->itemData);
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // An itemID of -1 comes with an empty list. Nothing is drawn then, and other controls' draw
      // requests are ignored.
      if (dis->CtlType != ODT_LISTBOX || dis->itemID == static_cast<UINT>(-1)) return TRUE;
      DrawRow(*dis);
      return TRUE;
    }
    case WM_CTLCOLORLISTBOX:
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    case WM_COMMAND:
      // Notifications arrive because the list has LBS_NOTIFY. LB_GETCURSEL gives -1 when no row is
      // selected.
      if (LOWORD(wParam) == kListId) {
        const LRESULT selection = SendMessageA(list, LB_GETCURSEL, 0, 0);
        switch (HIWORD(wParam)) {
          case LBN_SELCHANGE: log("parent LBN_SELCHANGE selection=" + std::to_string(selection)); break;
          case LBN_DBLCLK: log("parent LBN_DBLCLK selection=" + std::to_string(selection)); break;
          case LBN_SETFOCUS: log("parent LBN_SETFOCUS"); break;
          case LBN_KILLFOCUS: log("parent LBN_KILLFOCUS"); break;
          default: break;
        }
      }
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

}  // namespace

HWND CreateListBoxPage(LogLine logLine) {
  log = std::move(logLine);
  WNDCLASSA wc{};
  wc.lpfnWndProc = PageProc;
  // COLOR_BTNFACE + 1 is the usual way to give a class a system-colour background brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "GalleryListBoxPage";
  RegisterClassA(&wc);
  HWND page = CreateWindowExA(0, "GalleryListBoxPage", "ListBox", WS_VISIBLE, 0, 0, 260, 420, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  list = CreateWindowExA(WS_EX_CLIENTEDGE, "ListBox", "list",
                         WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWVARIABLE | LBS_NOTIFY, 10, 10, 240, 400,
                         page, reinterpret_cast<HMENU>(kListId), GetModuleHandleA(nullptr), nullptr);
  // With owner draw and no LBS_HASSTRINGS, the lParam i is kept as the row's item data, and
  // WM_MEASUREITEM is asked per row with it.
  for (int i = 0; i < kRows; ++i) SendMessageA(list, LB_ADDSTRING, 0, i);
  // The old procedure is kept so that ListSpy can pass messages on through CallWindowProcA.
  listBoxProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListSpy)));
  return page;
}

// Returns the single list box made by the last CreateListBoxPage, whatever window is passed.
HWND ListBoxOfPage(HWND) { return list; }
