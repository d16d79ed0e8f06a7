// A programme guide read from its file or fetched from its web address,
// its bytes going to the guide reader as they come: a guide of hundreds
// of megabytes is never held whole, in memory or on disk.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/readers/Guide.h"
#include "app/readers/Playlist.h"
#include "platform/net/Http.h"

// What fetching a guide may take: guides are large and slow to serve, so
// the whole may take an hour, arriving at least a KiB a second over 30 s,
// and the size cap (of the bytes as they arrive, inflated when the server
// compressed them) is 2 GiB.
HttpOptions GuideFetchOptions(const HttpOptions& pageOptions);

struct FetchedGuide {
  Guide guide;          // what was read, all of it or what came before a failure
  std::string failure;  // empty when the guide was read whole; else why not, in the user's words (UTF-8)
};

// What a server said of the copy of a guide kept, to ask whether it changed.
struct GuideValidators {
  std::string etag, lastModified;
};

// How reading a guide into a sink went.
struct GuideFetchEnd {
  GuideReadEnd read;
  // The copy asked about is current (a 304, or a file not changed since):
  // nothing was read.
  bool unchanged = false;
  GuideValidators validators;
  std::string failure;  // empty when read whole or unchanged; else why not, in the user's words (UTF-8)
};

// Reads the guide at `address`, an http(s) address or a file path, plain
// or gzip-compressed, into `sink`, texts in `language`; with `kept`, only
// when it changed since (a file's time of change stands for a server's
// Last-Modified). Blocks; safe on any thread. Setting `cancelled` ends it
// within a second, as failed.
GuideFetchEnd FetchGuideInto(const std::string& address, const HttpOptions& options, GuideSink& sink,
                             std::string_view language, const std::atomic<bool>& cancelled,
                             const GuideValidators* kept = nullptr);

// Reads the guide at `address`, an http(s) address or a file path, plain
// or gzip-compressed, keeping what `request` asks for. Blocks; safe on any
// thread. Setting `cancelled` ends it within a second, as failed.
FetchedGuide FetchGuide(const std::string& address, const HttpOptions& options, const GuideRequest& request,
                        const std::atomic<bool>& cancelled);

// The guides a playlist names in its header (url-tvg or x-tvg-url: one
// address, or several between commas), resolved against the playlist's
// own address; none when it names none.
std::vector<std::string> PlaylistGuideAddresses(const Playlist& playlist, std::string_view playlistAddress);
