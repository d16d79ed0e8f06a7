// HTTP GET into bytes, over libcurl.
//
// Only http and https addresses are fetched, and redirects lead only to
// them. A fetch fails (no bytes) on any transport error, on an HTTP status
// of 400 or more, when the body grows past its size limit (checked while
// receiving, so a chunked body cannot slip past it) or when it takes too
// long. An empty 200 answer is empty bytes. Safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct HttpOptions {
  long connectTimeoutMs = 10000;
  long totalTimeoutMs = 30000;
  std::size_t maxBytes = 16u << 20;
  long maxRedirects = 5;
};

// True for an http:// or https:// address, in any case: the only
// addresses fetched, and the only ones the program hands to a browser.
bool IsWebAddress(const std::string& url);

std::optional<std::vector<std::uint8_t>> HttpGet(const std::string& url, const HttpOptions& options = {});
