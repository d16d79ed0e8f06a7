// Channel logos: fetched in the background (by one job at a time, a few at
// a time through one libcurl multi handle, with the pages' time-outs and a size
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
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/jobs/Jobs.h"
#include "listbox/QQListBox.h"
#include "platform/net/Http.h"
#include "platform/picture/Picture.h"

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

struct LogoBatch {
  std::vector<LogoRequest> requests;
  HttpOptions options;
  std::filesystem::path folder;
};

// Sets the logos of a list's items as avatars. Everything but the jobs'
// fetching runs on the window's thread.
class LogoLoader {
 public:
  LogoLoader(Jobs& jobs, QQListBox& list) : jobs_(jobs), list_(list) {}
  // Queues the logos of these items; batches are fetched one after another.
  void Load(std::vector<LogoRequest> requests, const HttpOptions& options,
            std::filesystem::path cacheFolder = LogoCacheFolder());
  // True while a batch is queued or runs, or its avatars wait to be set.
  bool loading() const { return running_; }
  // Drops what is queued; what runs ends unheard.
  void Stop();

 private:
  void FetchNext();

  Jobs& jobs_;
  QQListBox& list_;
  CancelToken token_;
  std::deque<LogoBatch> queue_;
  bool running_ = false;
};

// A picture from the web (a programme's icon), fetched now, decoded and
// made to fit `side`, with a logo's size cap; none when it cannot be had
// or is not one. Blocks: call it from a job.
std::optional<Image> FetchPicture(const std::string& address, HttpOptions options, int side);

// The logo at `address` as this computer keeps it (its file, or the
// cached copy); empty when it has none. Reads the disk only.
std::vector<std::uint8_t> KeptLogo(const std::string& address, const std::filesystem::path& cacheFolder = LogoCacheFolder());

// Keeps the folder's logos within `bytes`, dropping the least recently
// used; answers what they take then.
std::uintmax_t TrimLogoCache(const std::filesystem::path& folder, std::uintmax_t bytes);
