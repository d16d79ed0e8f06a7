// znv: the television channel viewer.
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/CommandLineModes.h"
#include "app/demo/DemoServer.h"
#include "app/model/Source.h"
#include "app/net/ListingFetch.h"
#include "app/net/PlaylistFetch.h"
#include "app/store/StateFiles.h"
#include "app/store/Store.h"
#include "app/viewer/Viewer.h"
#include "app/window/MainWindow.h"

namespace {

// Printed to stdout for --help, which ends with status 0; printed to stderr after an unknown
// option or a misplaced one, which end with status 2.
constexpr char kHelp[] =
    "Usage: znv [--demo] [--directory URL] [--notice URL] [--timeout SECONDS]\n"
    "           [--screenshot FILE.png] [PLAYLIST...]\n"
    "       znv [--demo] --list PLAYLIST...\n"
    "       znv [--demo] --check PLAYLIST...\n"
    "       znv [--demo] --now PLAYLIST... [--guide GUIDE]... [--at TIME]\n"
    "       znv [--demo] --programmes PLAYLIST... [--guide GUIDE]... [--from TIME]\n"
    "           [--to TIME]\n"
    "\n"
    "Shows the channels of a directory site's listing page; double-click a channel\n"
    "(or select it with the arrow keys and press Enter) to watch it in the window.\n"
    "F5 loads the list again, F11 shows the picture alone, Esc comes back.\n"
    "\n"
    "  --demo             run a demo inside the program, on 127.0.0.1: a playlist of\n"
    "                     channels from around the world whose live streams (HLS,\n"
    "                     MPEG-TS, a radio, one dead) are encoded as they are\n"
    "                     watched, with logos and a week's guide; and a channel\n"
    "                     directory of a dozen categories, test-picture channel\n"
    "                     pages and a notice of a newer version: no network needed.\n"
    "                     With --list, --check or --now it serves for the run, and\n"
    "                     its playlist comes first of those read\n"
    "  --directory URL    the directory site's root address (ending in \"/\")\n"
    "  --notice URL       the address of the update notice page\n"
    "  --timeout SECONDS  how long the listing and the notice pages may take (30)\n"
    "  --screenshot FILE  play the first playlist channel in the large view (else\n"
    "                     open the first category and its first channel), write\n"
    "                     the window to FILE once it shows, end; settings, favourites\n"
    "                     and checks are left as they were\n"
    "  --list             print the groups and channels of the playlists (files or\n"
    "                     http(s) addresses) as tab-separated lines, and end:\n"
    "                     G<TAB>group, then I<TAB>address<TAB>name<TAB>logo for each\n"
    "                     of its channels; \\ \\t \\n \\r escape those characters,\n"
    "                     \\xHH the bytes of any other control character\n"
    "  --check            check every channel's stream of the playlists, 16 at once\n"
    "                     and 8 s at most each, and print a line for each in list\n"
    "                     order: ok<TAB>address<TAB>name, or dead<TAB>address<TAB>\n"
    "                     name<TAB>reason; escaped as --list escapes\n"
    "  --now              read the playlists' programme guides (XMLTV, plain or\n"
    "                     gzip) and print, in list order, a line for each channel\n"
    "                     with a programme on: address<TAB>name<TAB>title<TAB>start\n"
    "                     <TAB>end, the times in ISO 8601 with the guide's offset,\n"
    "                     moved by tvg-shift and the guide settings' offsets;\n"
    "                     escaped as --list escapes\n"
    "  --programmes       read the playlists' programme guides and print, channel\n"
    "                     by channel in list order, a line for each programme from\n"
    "                     --from to --to: address<TAB>name<TAB>start<TAB>end<TAB>\n"
    "                     title<TAB>catch-up, the last the address that watches it\n"
    "                     again (empty when none); escaped as --list escapes\n"
    "  --guide GUIDE      with --now or --programmes: read this guide (a file or an\n"
    "                     http(s) address) instead of those the playlists name\n"
    "                     (url-tvg); may be given more than once\n"
    "  --at TIME          with --now: the time to look at instead of now, in\n"
    "                     ISO 8601 with its offset: 2026-12-13T20:30:00+08:00\n"
    "  --from TIME        with --programmes: from this time (now), likewise\n"
    "  --to TIME          with --programmes: to this time (a day after --from)\n";

// The saved sources, read without touching the store: a database that is
// not there yet is not made, and the files of earlier versions are read
// as they are.
std::vector<Source> SavedSourcesUntouched() {
  // The database is opened only when its file exists; if it exists but yields no sources, the
  // older sources file is read instead.
  if (std::filesystem::exists(Store::DefaultPath()))
    if (std::optional<std::vector<Source>> saved = Store(Store::DefaultPath()).Sources()) return *saved;
  return ReadSources(SourcesFilePath());
}

// The guide settings' offsets, read likewise.
GuideOffsets SavedGuideOffsets() {
  // Makes the same choice between the database and the older settings file, and keeps only the two
  // guide offsets for the command-line guide modes.
  const Settings settings = std::filesystem::exists(Store::DefaultPath()) ? Store(Store::DefaultPath()).ReadSettings()
                                                                          : ReadSettings(SettingsFilePath());
  return {settings.guideOffsetMinutes, settings.sourceGuideOffsetMinutes};
}

}  // namespace

// Reads every argument before acting. It returns 0 after --help and 2 for bad usage. It returns 1
// when no display can be opened. Otherwise it returns what the command-line mode or the window
// returns.
int main(int argc, char** argv) {
  MainWindowOptions options;
  bool demo = false, list = false, check = false, now = false, programmes = false;
  std::vector<std::string> playlists, guides;
  std::optional<ZonedTime> at, from, to;
  std::string directory, notice;
  // An option that takes a value consumes the next argument only when there is one. A trailing
  // "--directory" therefore fails its own branch and reaches the last else, where it is reported
  // as an unknown option.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (arg == "--demo") {
      demo = true;
    } else if (arg == "--directory" && hasValue) {
      directory = argv[++i];
    } else if (arg == "--notice" && hasValue) {
      notice = argv[++i];
    } else if (arg == "--timeout" && hasValue) {
      // atoi gives 0 for text that is no number, so "abc", "0" and "-5" are all refused. "10s" is
      // read as 10.
      const int seconds = std::atoi(argv[++i]);
      if (seconds <= 0) {
        std::fprintf(stderr, "znv: --timeout takes a number of seconds\n");
        return 2;
      }
      // Both timeouts are in milliseconds. The connect timeout is never allowed past the total:
      // with --timeout 5 the total is 5000 and the connect timeout is at most 5000.
      options.pageOptions.totalTimeoutMs = seconds * 1000L;
      options.pageOptions.connectTimeoutMs = std::min(options.pageOptions.connectTimeoutMs, seconds * 1000L);
    } else if (arg == "--screenshot" && hasValue) {
      options.screenshot = argv[++i];
    } else if (arg == "--list") {
      list = true;
    } else if (arg == "--check") {
      check = true;
    } else if (arg == "--now") {
      now = true;
    } else if (arg == "--guide" && hasValue) {
      guides.push_back(argv[++i]);
    } else if (arg == "--programmes") {
      programmes = true;
    } else if ((arg == "--at" || arg == "--from" || arg == "--to") && hasValue) {
      // Binds to whichever of the three optionals this option names. Giving the same option twice
      // keeps the later time.
      std::optional<ZonedTime>& time = arg == "--at" ? at : arg == "--from" ? from : to;
      time = ParseIsoTime(argv[++i]);
      if (!time) {
        std::fprintf(stderr, "znv: %s takes a time in ISO 8601 with its offset, as 2026-12-13T20:30:00+08:00\n",
                     arg.c_str());
        return 2;
      }
    } else if (!arg.starts_with("-")) {
      playlists.push_back(arg);
    } else {
      std::fprintf(stderr, "znv: unknown option %s\n\n%s", arg.c_str(), kHelp);
      return 2;
    }
  }
  // Pairing is checked only after every argument is read, so order does not matter. "--at T --now"
  // is accepted, but "--at T" alone is refused.
  if ((!guides.empty() && !now && !programmes) || (at && !now) || ((from || to) && !programmes)) {
    std::fprintf(stderr, "znv: --guide goes with --now or --programmes, --at with --now, --from and --to with "
                         "--programmes\n\n%s", kHelp);
    return 2;
  }
  // These modes run before GTK is initialised, so they need no display. When several are given,
  // --now wins over --programmes, --programmes over --list, and --list over --check.
  if (list || check || now || programmes) {
    // The demo serves while its playlist is read, checked or looked up.
    std::unique_ptr<DemoServer> demoServer;
    // The server lives in this scope, so it keeps serving until the chosen mode returns. Its
    // playlist is put before those named on the command line.
    if (demo) {
      demoServer = std::make_unique<DemoServer>();
      playlists.insert(playlists.begin(), demoServer->PlaylistUrl());
    }
    // The demo's playlist is inserted before this test, so "--demo --list" needs no other
    // playlist.
    if (playlists.empty()) {
      std::fprintf(stderr, "znv: %s needs at least one playlist\n\n%s",
                   list ? "--list" : check ? "--check" : now ? "--now" : "--programmes", kHelp);
      return 2;
    }
    const HttpOptions fetching = PlaylistFetchOptions(options.pageOptions);
    // Taken once, in whole seconds since the epoch, and used both as the default --at and --from
    // and as "now" when listing programmes.
    const GuideTime timeNow =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (now)
      return ListProgrammes(playlists, guides, at ? at->time : timeNow, fetching, std::cout, std::cerr,
                            SavedGuideOffsets());
    if (programmes) {
      const GuideTime start = from ? from->time : timeNow;
      // Without --to, the window runs kGuideWindowSeconds past the start. An explicit --to equal
      // to the start is refused, as is one before it.
      const GuideTime end = to ? to->time : start + kGuideWindowSeconds;
      if (end <= start) {
        std::fprintf(stderr, "znv: --to must come after --from\n");
        return 2;
      }
      return ListProgrammesBetween(playlists, guides, start, end, timeNow, fetching, std::cout, std::cerr,
                                   SavedGuideOffsets());
    }
    // Both functions take the same arguments, so the ternary picks which one gets them.
    return (list ? ListSources : CheckSources)(playlists, fetching, std::cout, std::cerr);
  }
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("znv: no display: set DISPLAY, or run it under xvfb-run\n", stderr);
    return 1;
  }
  // A picture of the window is taken with the state of a first start, and
  // what it plays and shows is not kept: its state stays in memory.
  const bool keepState = options.screenshot.empty();
  // Without a screenshot the viewer uses the default database. With one it gets an empty path, so
  // nothing it does is written.
  Viewer viewer(GtkDesktop(), keepState ? Store::DefaultPath() : std::filesystem::path(), DefaultStateFiles());
  std::unique_ptr<DemoServer> demoServer;
  // This is created after the viewer and held until main returns, so it outlives the window's run.
  if (demo) {
    demoServer = std::make_unique<DemoServer>();
    SetDirectorySiteRoot(demoServer->Root());
    viewer.updater().SetNoticeUrl(demoServer->NoticeUrl());
  }
  // Applied after the demo's root, so an explicit --directory overrides it. --notice likewise
  // overrides the demo's notice address below.
  if (!directory.empty()) SetDirectorySiteRoot(directory);
  // This run's sources: the playlists named on the command line alone, the
  // demo's two kinds (its playing channels first), or the saved ones; the
  // saved ones are left as they are.
  std::vector<Source> sources;
  for (const std::string& playlist : playlists) sources.push_back(PlaylistSource(playlist));
  // In the window, the demo's playlist and the default directories are used only when no playlist
  // is named. This differs from the command-line modes, which put the demo playlist before the
  // named ones.
  if (sources.empty() && demo) {
    Source playlist = PlaylistSource(demoServer->PlaylistUrl());
    playlist.name = "演示列表";
    sources.push_back(playlist);
    for (Source& directory : DefaultSources()) sources.push_back(std::move(directory));
  }
  // Named or demo sources replace the saved ones for this run. A normal start uses the saved
  // sources through the viewer's own store. A screenshot run reads them without opening or
  // creating the database.
  if (!sources.empty())
    viewer.SetChannelSources(std::move(sources));
  else if (keepState)
    viewer.UseSavedSources();
  else
    viewer.SetChannelSources(SavedSourcesUntouched());
  if (!notice.empty()) viewer.updater().SetNoticeUrl(notice);
  const int status = RunMainWindow(viewer, options);
  return status;
}
