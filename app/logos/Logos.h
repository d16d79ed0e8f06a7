// Channel logos: fetched in the background (one worker, a few at a time
// through one libcurl multi handle, with the pages' time-outs and a size
// cap of their own), decoded there, kept on disk and asked for again only
// conditionally, and set as the items' avatars on the window's thread as
// they arrive. Items that share a logo share its pixels. A logo that
// cannot be had leaves its items' default avatar.
//
// What is kept is the picture as it is shown, never the server's bytes:
// decoded, made to fit kKeptLogoSide, written again as PNG. A server's
// padding or a huge picture never reaches the disk.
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
// The cache keeps at most this many bytes of logos, counted as each is
// stored (so it is never over by more than one logo); the least recently
// used go first.
inline constexpr std::uintmax_t kLogoCacheBytes = 64u << 20;
// The largest place a logo is shown in (the player's), and the most a
// logo may take to download.
inline constexpr int kKeptLogoSide = 128;
inline constexpr std::uint64_t kLargestLogoDownload = 2u << 20;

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

// Keeps the folder's logos within `bytes`, dropping the least recently
// used; answers what they take then.
std::uintmax_t TrimLogoCache(const std::filesystem::path& folder, std::uintmax_t bytes);
