// The channels of some sources as text, for scripts: `znv --list SOURCE…`,
// whether their streams play: `znv --check SOURCE…`, what they show at a
// time: `znv --now SOURCE…`, and their programmes over a time:
// `znv --programmes SOURCE…`.
#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "app/readers/Guide.h"
#include "platform/net/Http.h"

// Reads each playlist (a file or a web address) and fills a list with it,
// as the window does, then writes the list in its order: a line
// "G<TAB>group" for each group, followed by "I<TAB>address<TAB>name<TAB>logo"
// for each of its channels (the logo empty when there is none). In values
// a backslash is written "\\", a TAB "\t", LF "\n", CR "\r", and every other
// control character (C0, DEL and C1, which a terminal would act on) as
// "\xHH" for each of its bytes. A source that
// cannot be read is named on `errors` with the reason, the others still
// listed. Answers the exit status: 0, or 1 when a source could not be read.
// `options` are those of fetching a playlist (PlaylistFetchOptions).
int ListSources(const std::vector<std::string>& addresses, const HttpOptions& options, std::ostream& out,
                std::ostream& errors);

// Reads the sources as ListSources does, then checks every channel's
// stream (as the window's channel check does) and writes a line for each in
// list order: "ok<TAB>address<TAB>name", or "dead<TAB>address<TAB>name<TAB>
// reason" with the reason in words, escaped likewise. A channel in two
// groups is checked and written for each. The exit status is ListSources'.
int CheckSources(const std::vector<std::string>& addresses, const HttpOptions& options, std::ostream& out,
                 std::ostream& errors);

// How much later than their guides say channels show their programmes,
// on top of their tvg-shift, in minutes: every channel's, and each
// source's by the address it is named by (the viewer's guide settings).
struct GuideOffsets {
  int everyMinutes = 0;
  std::map<std::string, int> bySourceMinutes;
};

// Reads the sources as ListSources does, and their programme guides
// (keeping the 24 hours from `at`), then writes a line for each channel in
// list order that has a programme on at `at` (once, however many groups it
// stands in; its title in the viewer's language where the guide gives
// several), after its tvg-shift and `offsets`: "address<TAB>name<TAB>title
// <TAB>start<TAB>end", the times in ISO 8601 with the guide's own offset
// ("2026-12-13T20:00:00+08:00"), escaped likewise. A playlist's guides are
// those its header names (PlaylistGuideAddresses) unless `guides` are
// given: then those are every playlist's guides, in their place. A channel
// takes its programme from the first of its guides that has one on for it.
// A guide that cannot be read whole is named on `errors` with the reason,
// what came before the failure still used; a playlist that names no guide
// is named there too. The exit status is ListSources', or 1 when a guide
// could not be read whole. Guides are fetched with GuideFetchOptions of
// `options`.
int ListProgrammes(const std::vector<std::string>& addresses, const std::vector<std::string>& guides, GuideTime at,
                   const HttpOptions& options, std::ostream& out, std::ostream& errors,
                   const GuideOffsets& offsets = {});

// Reads the sources and their guides as ListProgrammes does, then writes a
// line for each programme overlapping [from, to), channel after channel in
// list order (each once), by start: "address<TAB>name<TAB>start<TAB>end
// <TAB>title<TAB>catch-up", the times as ListProgrammes writes them after
// the channel's tvg-shift, the catch-up address that watches it again at
// `now` (empty when there is none; see CatchupAddress); escaped likewise.
// Exit status and errors as ListProgrammes'.
int ListProgrammesBetween(const std::vector<std::string>& addresses, const std::vector<std::string>& guides,
                          GuideTime from, GuideTime to, GuideTime now, const HttpOptions& options, std::ostream& out,
                          std::ostream& errors, const GuideOffsets& offsets = {});

// A value escaped for one field of a line.
std::string EscapedField(std::string_view value);
