// Draws sample list rows with the platform's GDI and writes them to a PNG:
// rounded frames in the hover and selection colours, group arrows, a
// stretched avatar, and 12-pixel Song text, as the grouped list will.
//
//   gdi-sample [output.png]
#include <cstdio>
#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Snapshot.h"
#include "platform/picture/Picture.h"
#include "platform/text/Gbk.h"
#include "platform/win/WinUser.h"
#include "resources/Resources.h"

namespace {

// The canvas width, and the width of every row's frame; text rectangles stop 4 pixels short of it.
constexpr int kWidth = 240;
constexpr COLORREF kBackground = RGB(255, 255, 255);

struct Frame {
  COLORREF border;
  COLORREF fill;
};
// A normal row's border and fill are both the background colour, so its frame cannot be seen on
// the white canvas.
constexpr Frame kNormal{kBackground, kBackground};
constexpr Frame kHovered{RGB(166, 222, 255), RGB(220, 240, 255)};
constexpr Frame kSelected{RGB(253, 200, 38), RGB(255, 231, 169)};

// One row's background and rounded frame; the caller draws the rest.
void DrawFrame(HDC dc, int top, int height, Frame frame) {
  // The brush fills and the pen outlines the rounded rectangle.
  HBRUSH brush = CreateSolidBrush(frame.fill);
  HPEN pen = CreatePen(PS_SOLID, 1, frame.border);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  RoundRect(dc, 0, top, kWidth, top + height, 5, 5);
  // The old objects are selected back before deleting, because GDI objects should not be deleted
  // while selected into a DC.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

void DrawText(HDC dc, const std::string& gbk, RECT rc, UINT format, COLORREF color) {
  SetTextColor(dc, color);
  DrawTextA(dc, gbk.c_str(), static_cast<int>(gbk.size()), &rc, format);
}

void DrawArrow(HDC dc, HDC arrows, int x, int y, int cell) {
  // The arrow strip is a column of 11 by 11 cells numbered from 1, so cell 2 starts at source y
  // 11. Magenta pixels are left out.
  TransparentBlt(dc, x, y, 11, 11, arrows, 0, (cell - 1) * 11, 11, 11, RGB(255, 0, 255));
}

// A white box with a one-pixel frame, then the top-left avatarSide square of the avatar stretched
// into it 2 pixels in: a 44 box gets a 40 by 40 picture.
void DrawAvatar(HDC dc, HDC avatar, int avatarSide, int x, int y, int box) {
  RECT rc{x, y, x + box, y + box};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  HBRUSH frame = CreateSolidBrush(RGB(215, 227, 233));
  FillRect(dc, &rc, white);
  FrameRect(dc, &rc, frame);
  DeleteObject(white);
  DeleteObject(frame);
  SetStretchBltMode(dc, HALFTONE);
  // HALFTONE stretching needs the brush origin reset after the mode is chosen.
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchBlt(dc, x + 2, y + 2, box - 4, box - 4, avatar, 0, 0, avatarSide, avatarSide, SRCCOPY);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "gdi-sample.png";
  // One row each: group 24, large 54, two medium 30, two small 20, group 24, giving a total of 202
  // pixels.
  const int height = 24 + 54 + 30 + 30 + 20 + 20 + 24;

  // The screen DC serves only as the model for the compatible DCs and canvas, and is released at
  // the end.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, kWidth, height);
  HGDIOBJ oldCanvas = SelectObject(dc, canvas);
  // A 12-pixel Song face; the _gbk literal gives the face name in the narrow encoding CreateFontA
  // reads here.
  HFONT font = CreateFontA(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                           CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, FF_MODERN | DEFAULT_PITCH,
                           "宋体"_gbk.c_str());
  HGDIOBJ oldFont = SelectObject(dc, font);
  // Transparent text keeps the frame's fill visible behind the glyphs.
  SetBkMode(dc, TRANSPARENT);

  HBRUSH background = CreateSolidBrush(kBackground);
  RECT all{0, 0, kWidth, height};
  FillRect(dc, &all, background);
  DeleteObject(background);

  int avatarWidth = 0, avatarHeight = 0;
  // Only the avatar's width is kept, and it is used as its side; the arrow strip's size is not
  // asked for.
  HBITMAP avatar = LoadBitmapFromMemory(resources::DefaultAvatar(), &avatarWidth, &avatarHeight);
  HBITMAP arrows = LoadBitmapFromMemory(resources::ArrowStrip(), nullptr, nullptr);
  HDC avatarDC = CreateCompatibleDC(screen);
  HDC arrowDC = CreateCompatibleDC(screen);
  HGDIOBJ oldAvatar = SelectObject(avatarDC, avatar);
  HGDIOBJ oldArrows = SelectObject(arrowDC, arrows);

  // Each row is drawn at top, and top then grows by that row's height, so the rows stack without
  // gaps.
  int top = 0;
  // An expanded group, hovered.
  DrawFrame(dc, top, 24, kHovered);
  DrawArrow(dc, arrowDC, 5, top + 6, 2);
  // The text starts at 25, clear of the 11-pixel arrow drawn at x 5.
  DrawText(dc, "央视频道 CCTV"_gbk, {25, top + 6, kWidth - 4, top + 22}, DT_LEFT | DT_TOP, RGB(0, 0, 0));
  top += 24;
  // A large item, selected: avatar, name, signature.
  DrawFrame(dc, top, 54, kSelected);
  DrawAvatar(dc, avatarDC, avatarWidth, 4, top + 5, 44);
  DrawText(dc, "中央电视台综合频道"_gbk, {50, top + 5, kWidth - 4, top + 52}, DT_LEFT | DT_TOP, RGB(200, 0, 0));
  DrawText(dc, "新闻、综艺与电视剧，全天直播"_gbk, {50, top + 21, kWidth - 4, top + 33}, DT_LEFT | DT_TOP,
           RGB(96, 96, 96));
  top += 54;
  // Medium items, one hovered.
  for (Frame frame : {kHovered, kNormal}) {
    DrawFrame(dc, top, 30, frame);
    DrawAvatar(dc, avatarDC, avatarWidth, 4, top + 3, 24);
    DrawText(dc, "凤凰卫视中文台"_gbk, {30, top, kWidth - 4, top + 30}, DT_VCENTER | DT_SINGLELINE,
             RGB(0, 0, 160));
    top += 30;
  }
  // Small items: the name alone, vertically centred.
  for (const char* name : {"湖南卫视 Hunan TV", "一个很长很长的频道名称会在行尾被省略号截断"}) {
    DrawFrame(dc, top, 20, kNormal);
    // These names are runtime pointers rather than literals, so they are converted with Utf8ToGbk;
    // the long one is cut with an ellipsis before x 236.
    DrawText(dc, Utf8ToGbk(name), {5, top, kWidth - 4, top + 20}, DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
             RGB(0, 0, 0));
    top += 20;
  }
  // A collapsed group.
  DrawFrame(dc, top, 24, kNormal);
  DrawArrow(dc, arrowDC, 5, top + 6, 1);
  DrawText(dc, "地方频道"_gbk, {25, top + 6, kWidth - 4, top + 22}, DT_LEFT | DT_TOP, RGB(0, 0, 0));

  // The PNG is taken while the canvas is still selected into dc; failure is reported only after
  // everything is released.
  const bool written = WriteDCPng(dc, all, path);

  SelectObject(avatarDC, oldAvatar);
  SelectObject(arrowDC, oldArrows);
  DeleteDC(avatarDC);
  DeleteDC(arrowDC);
  DeleteObject(avatar);
  DeleteObject(arrows);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldCanvas);
  DeleteObject(font);
  DeleteObject(canvas);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);

  // Any write failure gives exit status 1 and a message on stderr.
  if (!written) {
    std::fprintf(stderr, "gdi-sample: cannot write %s\n", path.c_str());
    return 1;
  }
  std::printf("gdi-sample: wrote %s (%d x %d)\n", path.c_str(), kWidth, height);
  return 0;
}
