// Playlists fetched: their bytes from a file or a web address.
#pragma once

#include <string>

#include "platform/net/Http.h"

// What fetching a playlist may take: real provider lists run to tens of
// megabytes, so the size cap is large (256 MiB) and the whole may take 40
// minutes, arriving at least a KiB a second over 30 s.
HttpOptions PlaylistFetchOptions(const HttpOptions& pageOptions);

// A playlist's bytes from its file or web address, or why not in the
// user's words (UTF-8). Blocks; safe on any thread.
struct PlaylistBytes {
  bool read = false;
  std::string bytes;
  std::string address;  // where they came from, after redirects: what relative entries mean
  std::string failure;
};
PlaylistBytes ReadPlaylistBytes(const std::string& address, const HttpOptions& options);
