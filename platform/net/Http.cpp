#include "platform/net/Http.h"

#include <curl/curl.h>
#include <strings.h>

#include <mutex>

namespace {

struct Body {
  std::vector<std::uint8_t> bytes;
  std::size_t limit;
};

std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const std::size_t n = size * count;
  // Returning less than was given aborts the transfer.
  if (body->bytes.size() + n > body->limit) return 0;
  body->bytes.insert(body->bytes.end(), data, data + n);
  return n;
}

}  // namespace

bool IsWebAddress(const std::string& url) {
  return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

std::optional<std::vector<std::uint8_t>> HttpGet(const std::string& url, const HttpOptions& options) {
  if (!IsWebAddress(url)) return std::nullopt;
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  CURL* curl = curl_easy_init();
  if (!curl) return std::nullopt;
  Body body{{}, options.maxBytes};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, options.maxRedirects);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
  // Signals cannot time out name lookups in threads; the thread-safe way.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // The program's own machine is never reached through a proxy.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Receive);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "ZNV");
  const CURLcode result = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (result != CURLE_OK || status >= 400) return std::nullopt;
  return std::move(body.bytes);
}
