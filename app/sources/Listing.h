// The channels of some sources as text, for scripts: `znv --list SOURCE…`,
// and whether their streams play: `znv --check SOURCE…`.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/net/Http.h"

// Reads each playlist (a file or a web address) and fills a list with it,
// as the window does, then writes the list in its order: a line
// "G<TAB>group" for each group, followed by "I<TAB>address<TAB>name<TAB>logo"
// for each of its channels (the logo empty when there is none). In values
// a backslash is written "\\", a TAB "\t", LF "\n", CR "\r". A source that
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

// A value escaped for one field of a line.
std::string EscapedField(std::string_view value);
