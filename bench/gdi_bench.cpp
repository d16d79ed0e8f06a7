// What drawing costs: the calls a row paint makes, one at a time.
#include <benchmark/benchmark.h>

#include "platform/gdi/Gdi.h"
#include "platform/text/Gbk.h"
#include "platform/win/WinUser.h"

namespace {

struct Surface {
  Surface(int width, int height) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    SetBkMode(dc, TRANSPARENT);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

HFONT SongFont() {
  return CreateFontA(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                     CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, FF_MODERN | DEFAULT_PITCH, "宋体"_gbk.c_str());
}

const std::string kTenCharacters = "中央电视台综合频道高清"_gbk.substr(0, 20);

// A 10-character name drawn with a font whose glyphs are already cached.
void BM_DrawTextA_10_characters_cached(benchmark::State& state) {
  Surface s(200, 20);
  HFONT font = SongFont();
  HGDIOBJ old = SelectObject(s.dc, font);
  RECT rc{5, 0, 196, 20};
  for (auto _ : state)
    benchmark::DoNotOptimize(DrawTextA(s.dc, kTenCharacters.c_str(), -1, &rc, DT_VCENTER | DT_SINGLELINE));
  SelectObject(s.dc, old);
  DeleteObject(font);
}
BENCHMARK(BM_DrawTextA_10_characters_cached);

// What a row paint does for its text: make the font, draw, delete it.
void BM_CreateFont_DrawTextA_DeleteObject(benchmark::State& state) {
  Surface s(200, 20);
  RECT rc{5, 0, 196, 20};
  for (auto _ : state) {
    HFONT font = SongFont();
    HGDIOBJ old = SelectObject(s.dc, font);
    DrawTextA(s.dc, kTenCharacters.c_str(), -1, &rc, DT_VCENTER | DT_SINGLELINE);
    SelectObject(s.dc, old);
    DeleteObject(font);
  }
}
BENCHMARK(BM_CreateFont_DrawTextA_DeleteObject);

void BM_RoundRect_5x5_row(benchmark::State& state) {
  Surface s(200, 54);
  HBRUSH brush = CreateSolidBrush(RGB(255, 231, 169));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(253, 200, 38));
  HGDIOBJ oldBrush = SelectObject(s.dc, brush);
  HGDIOBJ oldPen = SelectObject(s.dc, pen);
  for (auto _ : state) RoundRect(s.dc, 0, 0, 200, 54, 5, 5);
  SelectObject(s.dc, oldBrush);
  SelectObject(s.dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}
BENCHMARK(BM_RoundRect_5x5_row);

// A 40 x 40 avatar into the medium view's 20 x 20 box.
void BM_StretchBlt_halftone_40_to_20(benchmark::State& state) {
  Surface avatar(40, 40), row(200, 30);
  SetStretchBltMode(row.dc, HALFTONE);
  for (auto _ : state) StretchBlt(row.dc, 6, 5, 20, 20, avatar.dc, 0, 0, 40, 40, SRCCOPY);
}
BENCHMARK(BM_StretchBlt_halftone_40_to_20);

}  // namespace

BENCHMARK_MAIN();
