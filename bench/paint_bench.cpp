// What painting costs: one PaintRow in each layout, and a full repaint
// of a 128 x 384 list (an expanded group's items filling it) in each view,
// with one name for every row, and with names from a real directory: in
// GBK (Chinese and Latin) and in UTF-8 in a dozen scripts.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "listbox/render/PaintRow.h"
#include "platform/text/Gbk.h"
#include "resources/Resources.h"

namespace {

enum Names { kOneName, kGbkNames, kScriptNames };

const std::vector<std::string>& NamesOf(Names names) {
  static const std::vector<std::string> one{"CCTV-1 HD"};
  static const std::vector<std::string> gbk = [] {
    std::vector<std::string> all;
    for (const char* name : {"CCTV-1 综合", "CCTV-13 新闻", "北京卫视", "湖南卫视 HD", "东方卫视", "凤凰中文台",
                             "广东体育", "CCTV-5+ 体育赛事", "浙江卫视", "深圳卫视"})
      all.push_back(Utf8ToGbk(name));
    return all;
  }();
  static const std::vector<std::string> scripts{
      "قناة الجزيرة", "כאן 11 חדשות", "दूरदर्शन समाचार", "ช่อง 7 HD", "KBS 한국방송",
      "NHK総合テレビ", "Первый канал", "ΕΡΤ Ελληνική", "📺 Kids TV", "CCTV-1 综合"};
  return names == kOneName ? one : names == kGbkNames ? gbk : scripts;
}

struct Fixture {
  explicit Fixture(std::int32_t view, Names names = kOneName) {
    holder = MakeHolder();
    list.CreateList(holder, 0, view, {}, {}, names == kScriptNames ? TextEncoding::kUtf8 : TextEncoding::kGbk);
    const std::int32_t group = list.AddGroup("group", 1);
    ItemInfo info;
    info.groupHandle = group;
    info.avatarPicture.assign(resources::DefaultAvatar().begin(), resources::DefaultAvatar().end());
    info.signature = "index.asp?id=1";
    info.online = 1;
    const std::vector<std::string>& all = NamesOf(names);
    for (int i = 0; i < 30; ++i) {
      info.name = all[static_cast<std::size_t>(i) % all.size()];
      list.AddItem(info);
    }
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
  Fixture f(static_cast<std::int32_t>(state.range(0)), static_cast<Names>(state.range(1)));
  for (auto _ : state) {
    f.list.Redraw();
    ProcessPendingMessages();
  }
}
BENCHMARK(BM_FullRepaint)
    ->ArgNames({"view", "names"})
    ->ArgsProduct({{kLargeView, kMediumView, kSmallView}, {kOneName, kGbkNames, kScriptNames}});

}  // namespace

BENCHMARK_MAIN();
