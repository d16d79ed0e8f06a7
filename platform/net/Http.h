// HTTP GET over libcurl.
//
// Only http and https addresses are fetched, and redirects lead only to
// them. A fetch fails on any transport error, on an HTTP status of 400 or
// more, when the body grows past its size limit (checked while receiving,
// so a chunked body cannot slip past it), when it takes too long as a
// whole or stalls for too long, or when its caller cancels it. An empty
// 200 answer is empty bytes. Safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct HttpOptions {
  long connectTimeoutMs = 10000;
  long totalTimeoutMs = 30000;  // 0: no limit on the whole
  long stallTimeoutMs = 0;      // 0: none; else fail when the body arrives slower than
  std::uint64_t minBytesPerSecond = 1;  // this, on average, for that long
  std::uint64_t maxBytes = 16u << 20;
  long maxRedirects = 5;
  // Asks for gzip or deflate and hands on the body decoded; the size
  // limit then counts decoded bytes.
  bool acceptCompressed = false;
  // Extra request headers ("User-Agent: ...", "Referer: ..."); one named
  // like a header of the fetch's own replaces it.
  std::vector<std::string> headers;
  // Called as bytes arrive (received, expected total or 0 when unknown) and
  // at least once a second while waiting; answering false cancels.
  std::function<bool(std::uint64_t received, std::uint64_t total)> progress;
  // When set, the body goes here piece by piece instead of into memory;
  // answering false fails the fetch.
  std::function<bool(std::span<const std::uint8_t> piece)> sink;
};

// Options for a download of unknown length read as it comes (a playlist,
// a programme guide): a limit on the whole long enough for a large file on
// a slow link, a minimum speed (a server that drips a byte a second is as
// good as stalled), a size cap, and compressed bodies welcome.
inline constexpr std::uint64_t kLongDownloadMinBytesPerSecond = 1024;
inline HttpOptions LongDownloadOptions(HttpOptions options, long totalTimeoutMs, long stallTimeoutMs,
                                       std::uint64_t maxBytes) {
  options.totalTimeoutMs = totalTimeoutMs;
  options.stallTimeoutMs = stallTimeoutMs;
  options.minBytesPerSecond = kLongDownloadMinBytesPerSecond;
  options.maxBytes = maxBytes;
  options.acceptCompressed = true;
  return options;
}

// Why a fetch failed.
enum class HttpFailure {
  kNone,
  kNotWebAddress,   // not http or https
  kMalformed,       // holds a control character (a NUL would cut it short): never asked for
  kRefused,         // nothing listens there
  kUnresolved,      // the host name is unknown
  kTimedOut,        // the whole took longer than allowed, or it stalled
  kHttpStatus,      // the server answered 400 or more
  kTooLarge,        // the body passed its size limit
  kCancelled,       // the caller's progress said stop, or its sink failed
  kOther,           // any other transport error
};

struct HttpResult {
  HttpFailure failure = HttpFailure::kNone;
  long status = 0;  // the last HTTP status, 0 when none came (304: the copy asked about is current)
  std::string url;  // where the answer came from, after redirects
  std::string etag;          // the answer's ETag, for asking again conditionally
  std::string lastModified;  // its Last-Modified, likewise
  std::string contentType;   // its Content-Type, as the server wrote it
  std::vector<std::uint8_t> body;  // empty when a sink took it
  long elapsedMs = 0;              // how long the fetch took
  explicit operator bool() const { return failure == HttpFailure::kNone; }
};

// True for an http:// or https:// address, in any case: the only
// addresses fetched, and the only ones the program hands to a browser.
bool IsWebAddress(const std::string& url);

HttpResult HttpFetch(const std::string& url, const HttpOptions& options = {});
// Many GETs at once through one libcurl multi handle, on the calling
// thread: at most `parallel` in flight, each with the options' limits and
// its own extra request headers (If-None-Match, If-Modified-Since...) after
// the options' ones.
// `done` is called on the calling thread as each ends, with the request's
// index. The options' progress is asked between rounds (with 0, 0):
// answering false ends every transfer as cancelled.
struct HttpRequest {
  std::string url;
  std::vector<std::string> headers;
};
void HttpFetchAll(std::span<const HttpRequest> requests, const HttpOptions& options, std::size_t parallel,
                  const std::function<void(std::size_t index, HttpResult result)>& done);

// The body, or nothing when the fetch failed.
std::optional<std::vector<std::uint8_t>> HttpGet(const std::string& url, const HttpOptions& options = {});
