// Our grouped list side by side with GtkTreeView over a GtkTreeStore, the
// control a Linux programmer would pick instead, on the same work in the
// same run. At the end the ratios ours / theirs are printed.
//
//   fill      100 groups of N/100 items, collapsed, every item with the same
//             avatar bytes. The store is filled by appending (what most
//             programs do) and by prepending in reverse (its fastest way).
//   toggle    expand all groups, then collapse all, of a filled list.
//   repaint   a 128 x 384 view of an expanded group: our large view against
//             a tree row with the same avatar and two text lines, our small
//             view against a text-only tree. Ours goes through WM_PAINT and
//             WM_DRAWITEM into the list's surface, theirs is drawn
//             offscreen into a cairo image surface of the same size.
//   playlist  a generated playlist of N channels (100 to 2,000 groups), read
//             once, put into each: our list through the viewer's own
//             filling, the store with a group row per group and a row with
//             the shared avatar, name and address per channel.
//   memory    resident set growth per item after a fill, each side in a
//             fresh process (this program run again with --memory-child),
//             and the growth of the bytes the heap has handed out. At
//             1,000 items GTK's store fits in pages its start-up left
//             free, so its resident growth there is near zero; the heap
//             figure shows what each side really holds at every size.
//
// GtkTreeView needs a display: run it with scripts/peer_bench.sh, which
// starts Xvfb when there is none.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/readers/Playlist.h"
#include "bench/BenchSupport.h"
#include "bench/GeneratedPlaylist.h"
#include "bench/ShownPlaylist.h"
#include "resources/Resources.h"

namespace {

constexpr int kGroups = 100;
const std::vector<int> kCounts = {1000, 10000, 100000};
bool gtkReady = false;

// ---- ours ----

ItemInfo AvatarItem() {
  ItemInfo info;
  info.avatarPicture.assign(resources::DefaultAvatar().begin(), resources::DefaultAvatar().end());
  info.name = "CCTV-1 HD";
  info.signature = "index.asp?id=1";
  info.online = 1;
  return info;
}

void FillOurs(QQListBox& list, int items) {
  ItemInfo info = AvatarItem();
  for (int g = 0; g < kGroups; ++g) {
    info.groupHandle = list.AddGroup("group");
    for (int i = 0; i < items / kGroups; ++i) list.AddItem(info);
  }
}

void OursFill(benchmark::State& state, int items) {
  TimeFills(state, [&](QQListBox& list) { FillOurs(list, items); });
}

void OursToggle(benchmark::State& state, int items) {
  HWND holder = MakeHolder();
  QQListBox list;
  list.CreateList(holder);
  FillOurs(list, items);
  ProcessPendingMessages();
  for (auto _ : state) {
    list.ExpandAllGroups();
    list.CollapseAllGroups();
  }
  DiscardList(list, holder);
}

void OursRepaint(benchmark::State& state, std::int32_t view) {
  HWND holder = MakeHolder();
  QQListBox list;
  list.CreateList(holder, 0, view);
  ItemInfo info = AvatarItem();
  info.groupHandle = list.AddGroup("group", 1);
  for (int i = 0; i < 30; ++i) list.AddItem(info);
  ProcessPendingMessages();
  for (auto _ : state) {
    list.Redraw();
    ProcessPendingMessages();
  }
  DiscardList(list, holder);
}

// ---- GtkTreeView ----

enum Column { kAvatar, kName, kSignature, kColumns };

GdkPixbuf* DecodeAvatar() {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  gdk_pixbuf_loader_write(loader, resources::DefaultAvatar().data(), resources::DefaultAvatar().size(), nullptr);
  gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pixbuf = GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader)));
  g_object_unref(loader);
  return pixbuf;
}

GdkPixbuf* Avatar() {
  static GdkPixbuf* avatar = DecodeAvatar();
  return avatar;
}

GtkTreeStore* NewStore() {
  return gtk_tree_store_new(kColumns, GDK_TYPE_PIXBUF, G_TYPE_STRING, G_TYPE_STRING);
}

// A program that has the same picture for every row decodes it once and
// lets the store hold references: the peer's cheapest way.
void SetItem(GtkTreeStore* store, GtkTreeIter* item) {
  gtk_tree_store_set(store, item, kAvatar, Avatar(), kName, "CCTV-1 HD", kSignature, "index.asp?id=1", -1);
}

// Appending, or prepending (which fills the same rows in reverse order).
using Insert = void (*)(GtkTreeStore*, GtkTreeIter*, GtkTreeIter*);

void FillStore(GtkTreeStore* store, int items, Insert insert) {
  for (int g = 0; g < kGroups; ++g) {
    GtkTreeIter group, item;
    insert(store, &group, nullptr);
    gtk_tree_store_set(store, &group, kName, "group", -1);
    for (int i = 0; i < items / kGroups; ++i) {
      insert(store, &item, &group);
      SetItem(store, &item);
    }
  }
}

// A tree view in an offscreen window of the list's size, laid out.
struct TreeWindow {
  TreeWindow(GtkTreeStore* store, bool withAvatar) {
    window = gtk_offscreen_window_new();
    view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
    GtkTreeViewColumn* column = gtk_tree_view_column_new();
    if (withAvatar) {
      GtkCellRenderer* picture = gtk_cell_renderer_pixbuf_new();
      gtk_tree_view_column_pack_start(column, picture, FALSE);
      gtk_tree_view_column_add_attribute(column, picture, "pixbuf", kAvatar);
    }
    GtkCellRenderer* name = gtk_cell_renderer_text_new();
    gtk_tree_view_column_pack_start(column, name, TRUE);
    gtk_tree_view_column_add_attribute(column, name, "text", kName);
    if (withAvatar) {
      // The second text line, under the name as in our large view.
      gtk_tree_view_column_set_cell_data_func(
          column, name,
          [](GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model, GtkTreeIter* iter, gpointer) {
            gchar *title = nullptr, *line = nullptr;
            gtk_tree_model_get(model, iter, kName, &title, kSignature, &line, -1);
            gchar* text = g_strconcat(title ? title : "", line ? "\n" : "", line ? line : "", nullptr);
            g_object_set(cell, "text", text, nullptr);
            g_free(text);
            g_free(title);
            g_free(line);
          },
          nullptr, nullptr);
    }
    gtk_tree_view_append_column(GTK_TREE_VIEW(view), column);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_window_set_default_size(GTK_WINDOW(window), 128, 384);
    gtk_widget_show_all(window);
    Settle();
  }
  ~TreeWindow() {
    gtk_widget_destroy(window);
    while (gtk_events_pending()) gtk_main_iteration();
  }
  // Runs what is pending and lays the window out at the list's size, as
  // showing it on a screen would before its first draw.
  void Settle() {
    while (gtk_events_pending()) gtk_main_iteration();
    GtkAllocation size{0, 0, 128, 384};
    gtk_widget_size_allocate(window, &size);
  }
  GtkWidget* window;
  GtkWidget* view;
};

void GtkFill(benchmark::State& state, int items, bool appending) {
  if (!gtkReady) return state.SkipWithError("GTK has no display");
  Avatar();
  for (auto _ : state) {
    GtkTreeStore* store = NewStore();
    FillStore(store, items, appending ? gtk_tree_store_append : gtk_tree_store_prepend);
    state.PauseTiming();
    g_object_unref(store);
    state.ResumeTiming();
  }
}

// ---- a playlist, both sides ----

const std::vector<int> kPlaylistCounts = {1000, 10000, 200000};

const Playlist& PlaylistOf(int channels) {
  static std::map<int, Playlist> read;
  auto it = read.find(channels);
  if (it == read.end())
    it = read.emplace(channels, ReadPlaylist(GeneratedPlaylist(channels, GroupsFor(channels)), "http://lists.example/tv.m3u"))
             .first;
  return it->second;
}

void OursPlaylistFill(benchmark::State& state, int channels) {
  const Playlist& playlist = PlaylistOf(channels);
  for (auto _ : state) {
    state.PauseTiming();
    HWND holder = MakeHolder();
    QQListBox list;
    list.CreateList(holder, 0, kSmallView, {}, {}, TextEncoding::kUtf8);
    state.ResumeTiming();
    auto shown = std::make_unique<ShownPlaylist>(list, playlist);
    state.PauseTiming();
    shown.reset();
    DiscardList(list, holder);
    state.ResumeTiming();
  }
}

void GtkPlaylistFill(benchmark::State& state, int channels) {
  if (!gtkReady) return state.SkipWithError("GTK has no display");
  const Playlist& playlist = PlaylistOf(channels);
  Avatar();
  for (auto _ : state) {
    GtkTreeStore* store = NewStore();
    std::vector<GtkTreeIter> groups(playlist.groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
      gtk_tree_store_append(store, &groups[g], nullptr);
      gtk_tree_store_set(store, &groups[g], kName, playlist.groups[g].c_str(), -1);
    }
    GtkTreeIter item;
    std::string name, address;  // the store wants texts ended by NUL
    for (const PlaylistChannel& channel : playlist.channels)
      for (std::uint32_t g : channel.groups) {
        name = channel.name;
        address = channel.address;
        gtk_tree_store_append(store, &item, &groups[g]);
        gtk_tree_store_set(store, &item, kAvatar, Avatar(), kName, name.c_str(), kSignature, address.c_str(), -1);
      }
    state.PauseTiming();
    g_object_unref(store);
    state.ResumeTiming();
  }
}

void GtkToggle(benchmark::State& state, int items) {
  if (!gtkReady) return state.SkipWithError("GTK has no display");
  GtkTreeStore* store = NewStore();
  FillStore(store, items, gtk_tree_store_prepend);
  {
    TreeWindow tree(store, true);
    for (auto _ : state) {
      gtk_tree_view_expand_all(GTK_TREE_VIEW(tree.view));
      gtk_tree_view_collapse_all(GTK_TREE_VIEW(tree.view));
    }
  }
  g_object_unref(store);
}

void GtkRepaint(benchmark::State& state, bool withAvatar) {
  if (!gtkReady) return state.SkipWithError("GTK has no display");
  GtkTreeStore* store = NewStore();
  GtkTreeIter group, item;
  gtk_tree_store_append(store, &group, nullptr);
  gtk_tree_store_set(store, &group, kName, "group", -1);
  for (int i = 0; i < 30; ++i) {
    gtk_tree_store_append(store, &item, &group);
    SetItem(store, &item);
  }
  {
    TreeWindow tree(store, withAvatar);
    gtk_tree_view_expand_all(GTK_TREE_VIEW(tree.view));
    tree.Settle();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 128, 384);
    for (auto _ : state) {
      cairo_t* cr = cairo_create(surface);
      gtk_widget_draw(tree.view, cr);
      cairo_destroy(cr);
      cairo_surface_flush(surface);
    }
    cairo_surface_destroy(surface);
  }
  g_object_unref(store);
}

// ---- memory, each side in a fresh process ----

// What a process holds: pages resident, and bytes the heap has handed
// out. Heap growth is steady at every size; resident growth can hide a
// small fill in pages the process already had.
struct Usage {
  long resident = 0;
  long heap = 0;
};

Usage Now() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  const struct mallinfo2 heap = mallinfo2();
  return {resident * sysconf(_SC_PAGESIZE), static_cast<long>(heap.uordblks + heap.hblkhd)};
}

// Run as a child: fills once and prints the resident and heap growth per item.
int MemoryChild(const std::string& side, int items) {
  Usage before, after;
  if (side == "ours") {
    HWND holder = MakeHolder();
    QQListBox list;
    list.CreateList(holder);
    ItemInfo info = AvatarItem();
    info.groupHandle = list.AddGroup("warm-up");
    list.AddItem(info);
    before = Now();
    FillOurs(list, items);
    after = Now();
  } else {
    if (!gtk_init_check(nullptr, nullptr)) return 1;
    GtkTreeStore* store = NewStore();
    Avatar();
    GtkTreeIter warm;
    gtk_tree_store_append(store, &warm, nullptr);
    {
      TreeWindow tree(store, true);
      before = Now();
      // Filled while shown, collapsed, as our list is.
      FillStore(store, items, gtk_tree_store_prepend);
      tree.Settle();
      after = Now();
    }
  }
  std::printf("%.1f %.1f\n", static_cast<double>(after.resident - before.resident) / items,
              static_cast<double>(after.heap - before.heap) / items);
  return 0;
}

std::string ProgramPath() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, length) : std::string();
}

void Memory(benchmark::State& state, const std::string& side, int items) {
  if (side == "gtk" && !gtkReady) return state.SkipWithError("GTK has no display");
  double resident = 0, heap = 0;
  for (auto _ : state) {
    const std::string command = ProgramPath() + " --memory-child " + side + " " + std::to_string(items);
    FILE* child = popen(command.c_str(), "r");
    if (!child || std::fscanf(child, "%lf %lf", &resident, &heap) != 2) {
      if (child) pclose(child);
      return state.SkipWithError("the measuring process failed");
    }
    pclose(child);
  }
  state.counters["bytes_per_item"] = resident;
  state.counters["heap_bytes_per_item"] = heap;
}

// ---- the ratios ----

// Collects each run's time (or bytes per item) by name while printing as usual.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      // By the name it was registered with, without "/iterations:1".
      const std::string& name = run.run_name.function_name;
      const auto bytes = run.counters.find("bytes_per_item");
      figures[name] = bytes != run.counters.end() ? bytes->second.value : run.GetAdjustedRealTime();
      if (const auto heap = run.counters.find("heap_bytes_per_item"); heap != run.counters.end())
        figures[name + " heap"] = heap->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatio(const std::string& what, const std::string& ours, const std::string& theirs) const {
    const auto a = figures.find(ours), b = figures.find(theirs);
    if (a == figures.end() || b == figures.end() || b->second == 0) return;
    std::printf("%-32s %10.3f  (%s / %s)\n", what.c_str(), a->second / b->second, ours.c_str(), theirs.c_str());
  }
  std::map<std::string, double> figures;
};

std::string Name(const std::string& what, const std::string& side, int items) {
  return what + "/" + side + "/" + std::to_string(items);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--memory-child") return MemoryChild(argv[2], std::stoi(argv[3]));

  gtkReady = gtk_init_check(nullptr, nullptr);
  for (int items : kCounts) {
    benchmark::RegisterBenchmark(Name("fill", "ours", items).c_str(), OursFill, items)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Name("fill", "gtk-append", items).c_str(), GtkFill, items, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Name("fill", "gtk-prepend", items).c_str(), GtkFill, items, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Name("toggle", "ours", items).c_str(), OursToggle, items)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Name("toggle", "gtk", items).c_str(), GtkToggle, items)
        ->Unit(benchmark::kMillisecond);
    for (const char* side : {"ours", "gtk"})
      benchmark::RegisterBenchmark(Name("memory", side, items).c_str(), Memory, std::string(side), items)
          ->Iterations(1);
  }
  for (int channels : kPlaylistCounts) {
    benchmark::RegisterBenchmark(Name("playlist", "ours", channels).c_str(), OursPlaylistFill, channels)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Name("playlist", "gtk", channels).c_str(), GtkPlaylistFill, channels)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("repaint/ours-large", OursRepaint, kLargeView);
  benchmark::RegisterBenchmark("repaint/gtk-avatar-two-lines", GtkRepaint, true);
  benchmark::RegisterBenchmark("repaint/ours-small", OursRepaint, kSmallView);
  benchmark::RegisterBenchmark("repaint/gtk-text", GtkRepaint, false);

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nours / GtkTreeView (below 1 means ours is ahead)\n");
  for (int items : kCounts) {
    const auto& f = reporter.figures;
    const std::string append = Name("fill", "gtk-append", items), prepend = Name("fill", "gtk-prepend", items);
    const bool appendFaster = f.count(append) && f.count(prepend) && f.at(append) < f.at(prepend);
    reporter.PrintRatio("fill " + std::to_string(items), Name("fill", "ours", items), appendFaster ? append : prepend);
    reporter.PrintRatio("expand+collapse all " + std::to_string(items), Name("toggle", "ours", items),
                        Name("toggle", "gtk", items));
    reporter.PrintRatio("memory per item " + std::to_string(items), Name("memory", "ours", items),
                        Name("memory", "gtk", items));
    reporter.PrintRatio("heap per item " + std::to_string(items), Name("memory", "ours", items) + " heap",
                        Name("memory", "gtk", items) + " heap");
  }
  for (int channels : kPlaylistCounts)
    reporter.PrintRatio("playlist fill " + std::to_string(channels), Name("playlist", "ours", channels),
                        Name("playlist", "gtk", channels));
  reporter.PrintRatio("repaint large / avatar+two lines", "repaint/ours-large", "repaint/gtk-avatar-two-lines");
  reporter.PrintRatio("repaint small / text", "repaint/ours-small", "repaint/gtk-text");
  benchmark::Shutdown();
  return 0;
}
