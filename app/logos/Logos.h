// Channel logos: fetched in the background (one worker, a few at a time
// through one libcurl multi handle, with the pages' time-outs and size
// cap), decoded there, kept on disk and asked for again only
// conditionally, and set as the items' avatars on the window's thread as
// they arrive. Items that share a logo share its pixels. A logo that
// cannot be had leaves its items' default avatar.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/net/Http.h"

struct LogoRequest {
  std::int32_t item = 0;
  std::string address;
};

// $XDG_CACHE_HOME/znv/logos, or ~/.cache/znv/logos.
std::filesystem::path LogoCacheFolder();
// The cache keeps at most this many bytes of logos; the least recently
// used go first.
inline constexpr std::uintmax_t kLogoCacheBytes = 64u << 20;

// Queues the logos of these items of the channel list; call on the
// window's thread. Batches are fetched one after another.
void LoadLogos(std::vector<LogoRequest> requests, const HttpOptions& options,
               std::filesystem::path cacheFolder = LogoCacheFolder());
// True while a batch is queued or runs, or its avatars wait to be set.
bool LogosLoading();
// Drops what is queued, ends what runs and waits for the worker.
void StopLoadingLogos();

// The logo at `address` as this computer keeps it (its file, or the
// cached copy); empty when it has none. Reads the disk only.
std::vector<std::uint8_t> KeptLogo(const std::string& address, const std::filesystem::path& cacheFolder = LogoCacheFolder());

// Keeps the folder's logos within `bytes`, dropping the least recently used.
void TrimLogoCache(const std::filesystem::path& folder, std::uintmax_t bytes);
