// What painting costs: one PaintRow in each layout, and a full repaint
// of a 128 x 384 list (an expanded group's items filling it) in each view.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "listbox/render/PaintRow.h"
#include "resources/Resources.h"

namespace {

struct Fixture {
  explicit Fixture(std::int32_t view) {
    holder = MakeHolder();
    list.CreateList(holder, 0, view);
    const std::int32_t group = list.AddGroup("group", 1);
    ItemInfo info;
    info.groupHandle = group;
    info.avatarPicture.assign(resources::DefaultAvatar().begin(), resources::DefaultAvatar().end());
    info.name = "CCTV-1 HD";
    info.signature = "index.asp?id=1";
    info.online = 1;
    for (int i = 0; i < 30; ++i) list.AddItem(info);
    ProcessPendingMessages();
  }
  ~Fixture() { DiscardList(list, holder); }
  HWND holder;
  QQListBox list;
};

// One row: the group header (row 0) or an item (row 1) at the view's height.
void BM_PaintRow(benchmark::State& state) {
  const auto view = static_cast<std::int32_t>(state.range(0));
  const auto row = static_cast<std::int32_t>(state.range(1));
  Fixture f(view);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, 128, 54);
  HGDIOBJ old = SelectObject(dc, target);
  const int height = row == 0 ? 24 : view == 0 ? 54 : view == 1 ? 30 : 20;
  const RECT rc{0, 0, 128, height};
  for (auto _ : state) PaintRow(f.list.listWindow(), row, &rc, dc);
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}
BENCHMARK(BM_PaintRow)->ArgNames({"view", "row"})->Args({0, 0})->Args({0, 1})->Args({1, 1})->Args({2, 1});

// Everything in view, through WM_PAINT and WM_DRAWITEM.
void BM_FullRepaint(benchmark::State& state) {
  Fixture f(static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state) {
    f.list.Redraw();
    ProcessPendingMessages();
  }
}
BENCHMARK(BM_FullRepaint)->ArgName("view")->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
