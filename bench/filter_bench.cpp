// Typing in the channel list's search at 200,000 channels (2,000 groups,
// closed, as the viewer loads them): each keystroke of a six-letter word,
// from setting the filter to the list repainted, then the word taken back
// letter by letter, and the filter cleared at once (Esc). Two words: one
// that every channel's name holds ("hannel": every keystroke shows all
// 200,000 rows) and one that none holds ("zqxjkv").
//
// Beside it, the same search as a GTK programmer would write it: a
// GtkTreeModelFilter over a GtkTreeStore of the same channels, shown in a
// GtkTreeView with its groups expanded, refiltered on each keystroke and
// drawn. The ratios ours / theirs are printed at the end.
//
// The heap bytes per channel are reported: what the filter itself holds
// (on a list with its groups open, so no rows are added), and what the
// rows it shows add, and keep after it is cleared, on the closed list.
//
// GtkTreeView needs a display: run it under xvfb-run.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/readers/Playlist.h"
#include "bench/BenchSupport.h"
#include "bench/GeneratedPlaylist.h"
#include "bench/ShownPlaylist.h"

namespace {

constexpr int kChannels = 200000;
const char* const kWords[] = {"hannel", "zqxjkv"};

const Playlist& ThePlaylist() {
  static const Playlist playlist =
      ReadPlaylist(GeneratedPlaylist(kChannels, GroupsFor(kChannels)), "http://lists.example/tv.m3u");
  return playlist;
}

long HeapBytesInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>(info.uordblks + info.hblkhd);
}

double Milliseconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The texts typed: the word letter by letter, then taken back to one letter.
std::vector<std::string> Keystrokes(const std::string& word) {
  std::vector<std::string> texts;
  for (std::size_t n = 1; n <= word.size(); ++n) texts.push_back(word.substr(0, n));
  for (std::size_t n = word.size() - 1; n >= 1; --n) texts.push_back(word.substr(0, n));
  return texts;
}

// Each run's figures by name, for the ratios.
std::map<std::string, double> figures;

// Times typing and clearing with `type(text)` (empty text: cleared) and
// reports the worst and mean keystroke and the clearing.
void TimeTyping(benchmark::State& state, const std::string& name, const std::string& word,
                const std::function<void(const std::string&)>& type) {
  // The first word typed after loading is told apart: it alone has the
  // memory for the rows it shows handed over by the kernel.
  double worst = 0, worstLater = 0, total = 0, clearing = 0;
  int keystrokes = 0;
  bool first = true;
  for (auto _ : state) {
    double all = 0;
    for (const std::string& text : Keystrokes(word)) {
      const double ms = Milliseconds([&] { type(text); });
      worst = std::max(worst, ms);
      if (!first) worstLater = std::max(worstLater, ms);
      total += ms;
      all += ms;
      ++keystrokes;
    }
    clearing = Milliseconds([&] { type(""); });
    state.SetIterationTime((all + clearing) / 1000);
    first = false;
  }
  state.counters["worst_keystroke_ms"] = worst;
  state.counters["worst_after_the_first_word_ms"] = worstLater;
  state.counters["mean_keystroke_ms"] = total / keystrokes;
  state.counters["clear_ms"] = clearing;
  figures[name + " worst"] = worst;
  figures[name + " mean"] = total / keystrokes;
  figures[name + " clear"] = clearing;
}

// ---- ours ----

struct OurList {
  OurList() : holder(MakeHolder()) {
    list.CreateList(holder, 0, kSmallView, {}, {}, TextEncoding::kUtf8);
    shown = std::make_unique<ShownPlaylist>(list, ThePlaylist());
    ProcessPendingMessages();
  }
  ~OurList() {
    shown.reset();
    DiscardList(list, holder);
  }
  HWND holder;
  QQListBox list;
  std::unique_ptr<ShownPlaylist> shown;
};

// What the viewer's search box does with each change of its text.
void Type(QQListBox& list, const std::string& text) {
  if (text.empty())
    list.ClearFilter();
  else
    list.SetFilter(text, kFilterName);
  ProcessPendingMessages();
}

void OursTyping(benchmark::State& state, std::string word) {
  OurList ours;
  TimeTyping(state, "ours " + word, word, [&](const std::string& text) { Type(ours.list, text); });
}

void OursMemory(benchmark::State& state) {
  double filter = 0, rows = 0, kept = 0;
  for (auto _ : state) {
    OurList ours;
    // The filter alone: every group open, so its rows are there already,
    // and laid out once by a filter, so they are held as a layout holds
    // them.
    ours.list.ExpandAllGroups();
    Type(ours.list, "h");
    Type(ours.list, "");
    long before = HeapBytesInUse();
    Type(ours.list, "h");
    filter = double(HeapBytesInUse() - before) / kChannels;
    Type(ours.list, "");
    ours.list.CollapseAllGroups();
    ProcessPendingMessages();
    // The rows a filter opens on a closed list, and what stays after.
    before = HeapBytesInUse();
    Type(ours.list, "h");
    rows = double(HeapBytesInUse() - before) / kChannels;
    Type(ours.list, "");
    kept = double(HeapBytesInUse() - before) / kChannels;
  }
  state.counters["filter_bytes_per_channel"] = filter;
  state.counters["shown_rows_bytes_per_channel"] = rows;
  state.counters["kept_after_clearing_bytes_per_channel"] = kept;
}

// ---- GtkTreeModelFilter ----

enum Column { kName, kColumns };
std::string gtkNeedle;  // folded

bool NameMatches(GtkTreeModel* model, GtkTreeIter* iter) {
  gchar* name = nullptr;
  gtk_tree_model_get(model, iter, kName, &name, -1);
  gchar* folded = g_utf8_casefold(name ? name : "", -1);
  const bool found = std::strstr(folded, gtkNeedle.c_str()) != nullptr;
  g_free(folded);
  g_free(name);
  return found;
}

// A group is shown when one of its channels matches, a channel when it does.
gboolean Visible(GtkTreeModel* model, GtkTreeIter* iter, gpointer) {
  if (gtkNeedle.empty()) return TRUE;
  if (gtk_tree_store_iter_depth(GTK_TREE_STORE(model), iter) > 0) return NameMatches(model, iter);
  GtkTreeIter child;
  if (!gtk_tree_model_iter_children(model, &child, iter)) return FALSE;
  do
    if (NameMatches(model, &child)) return TRUE;
  while (gtk_tree_model_iter_next(model, &child));
  return FALSE;
}

struct GtkList {
  GtkList() {
    store = gtk_tree_store_new(kColumns, G_TYPE_STRING);
    const Playlist& playlist = ThePlaylist();
    std::vector<GtkTreeIter> groups(playlist.groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
      gtk_tree_store_append(store, &groups[g], nullptr);
      gtk_tree_store_set(store, &groups[g], kName, playlist.groups[g].c_str(), -1);
    }
    GtkTreeIter item;
    std::string name;
    for (const PlaylistChannel& channel : playlist.channels)
      for (std::uint32_t g : channel.groups) {
        name = channel.name;
        gtk_tree_store_append(store, &item, &groups[g]);
        gtk_tree_store_set(store, &item, kName, name.c_str(), -1);
      }
    filter = gtk_tree_model_filter_new(GTK_TREE_MODEL(store), nullptr);
    gtk_tree_model_filter_set_visible_func(GTK_TREE_MODEL_FILTER(filter), Visible, nullptr, nullptr);
    window = gtk_offscreen_window_new();
    view = gtk_tree_view_new_with_model(filter);
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(view), -1, "", gtk_cell_renderer_text_new(), "text",
                                                kName, nullptr);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    gtk_container_add(GTK_CONTAINER(window), scrolled);
    gtk_window_set_default_size(GTK_WINDOW(window), 128, 384);
    gtk_widget_show_all(window);
    Draw();
  }
  ~GtkList() {
    gtk_widget_destroy(window);
    while (gtk_events_pending()) gtk_main_iteration();
    g_object_unref(filter);
    g_object_unref(store);
  }
  // Lays the window out and draws it, as showing it on a screen would.
  void Draw() {
    while (gtk_events_pending()) gtk_main_iteration();
    GtkAllocation size{0, 0, 128, 384};
    gtk_widget_size_allocate(window, &size);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 128, 384);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(window, cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  void Type(const std::string& text) {
    gchar* folded = g_utf8_casefold(text.c_str(), -1);
    gtkNeedle = folded;
    g_free(folded);
    gtk_tree_model_filter_refilter(GTK_TREE_MODEL_FILTER(filter));
    // Matches show under open groups, as ours do; cleared, the groups close.
    if (text.empty())
      gtk_tree_view_collapse_all(GTK_TREE_VIEW(view));
    else
      gtk_tree_view_expand_all(GTK_TREE_VIEW(view));
    Draw();
  }
  GtkTreeStore* store;
  GtkTreeModel* filter;
  GtkWidget* window;
  GtkWidget* view;
};

bool gtkReady = false;

void GtkTyping(benchmark::State& state, std::string word) {
  if (!gtkReady) return state.SkipWithError("GTK has no display");
  GtkList theirs;
  TimeTyping(state, "gtk " + word, word, [&](const std::string& text) { theirs.Type(text); });
}

}  // namespace

int main(int argc, char** argv) {
  gtkReady = gtk_init_check(nullptr, nullptr);
  for (const char* word : kWords) {
    benchmark::RegisterBenchmark(("typing/ours/" + std::string(word)).c_str(), OursTyping, std::string(word))
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("typing/gtk/" + std::string(word)).c_str(), GtkTyping, std::string(word))
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("memory/ours", OursMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nours / GtkTreeModelFilter, 200,000 channels:\n");
  for (const char* word : kWords)
    for (const char* figure : {"worst", "mean", "clear"}) {
      const auto ours = figures.find("ours " + std::string(word) + " " + figure);
      const auto theirs = figures.find("gtk " + std::string(word) + " " + figure);
      if (ours != figures.end() && theirs != figures.end() && theirs->second > 0)
        std::printf("  %-8s %-6s %9.4f  (%.2f ms / %.2f ms)\n", word, figure, ours->second / theirs->second,
                    ours->second, theirs->second);
    }
  benchmark::Shutdown();
  return 0;
}
