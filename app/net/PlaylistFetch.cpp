/*
 * Reads a playlist's bytes whole, from the network when the address is a web address and from disk
 * otherwise. Both paths honour the same size cap from the options, and both report failure in the
 * viewer's words.
 */
#include "app/net/PlaylistFetch.h"

#include <filesystem>
#include <fstream>

#include "app/net/FetchFailure.h"

namespace {

constexpr std::uint64_t kPlaylistMaxBytes = 256ull << 20;
constexpr long kPlaylistStallMs = 30000;
// 256 MiB at a megabit a second.
constexpr long kPlaylistTotalMs = 40 * 60 * 1000;

}  // namespace

HttpOptions PlaylistFetchOptions(const HttpOptions& pageOptions) {
  return LongDownloadOptions(pageOptions, kPlaylistTotalMs, kPlaylistStallMs, kPlaylistMaxBytes);
}

PlaylistBytes ReadPlaylistBytes(const std::string& address, const HttpOptions& options) {
  PlaylistBytes result;
  result.address = address;
  if (IsWebAddress(address)) {
    // The caller's options are used as given; PlaylistFetchOptions is where the long limits come
    // from.
    HttpResult fetched = HttpFetch(address, options);
    result.read = static_cast<bool>(fetched);
    if (result.read) {
      result.bytes.assign(fetched.body.begin(), fetched.body.end());
      // After redirects the final address is kept, so relative entries resolve against where the
      // bytes really came from.
      if (!fetched.url.empty()) result.address = fetched.url;
    }
    else
      result.failure = FetchFailureInWords(fetched, options);
    return result;
  }
  std::ifstream in(address, std::ios::binary);
  std::error_code error;
  // A file is measured before it is read, so one over `options.maxBytes` is refused without
  // reading any of it. A failed open or a failed size check both read as "cannot open".
  const auto size = std::filesystem::file_size(address, error);
  if (!in || error) {
    result.failure = "无法打开文件";
    return result;
  }
  if (size > options.maxBytes) {
    result.failure = "文件太大";
    return result;
  }
  result.bytes.resize(static_cast<std::size_t>(size));
  // A short read counts as failure. The buffer keeps its full size, so `bytes` is only meaningful
  // when `read` is true.
  result.read = static_cast<bool>(in.read(result.bytes.data(), static_cast<std::streamsize>(size)));
  if (!result.read) result.failure = "无法读取文件";
  return result;
}
