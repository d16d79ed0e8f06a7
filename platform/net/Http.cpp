#include "platform/net/Http.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <mutex>

namespace {

struct Transfer {
  const HttpOptions& options;
  std::vector<std::uint8_t> bytes;
  std::uint64_t received = 0;
  bool tooLarge = false;
  bool cancelled = false;
};

std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // Returning less than was given aborts the transfer.
  if (transfer->received + n > transfer->options.maxBytes) {
    transfer->tooLarge = true;
    return 0;
  }
  transfer->received += n;
  const auto* first = reinterpret_cast<const std::uint8_t*>(data);
  if (transfer->options.sink) {
    if (!transfer->options.sink({first, n})) {
      transfer->cancelled = true;
      return 0;
    }
  } else {
    transfer->bytes.insert(transfer->bytes.end(), first, first + n);
  }
  return n;
}

int Progress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->options.progress(static_cast<std::uint64_t>(received), static_cast<std::uint64_t>(total)))
    return 0;
  transfer->cancelled = true;
  return 1;
}

HttpFailure FailureOf(CURLcode result, long status, const Transfer& transfer) {
  if (transfer.cancelled) return HttpFailure::kCancelled;
  if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) return HttpFailure::kTooLarge;
  switch (result) {
    case CURLE_OK:
      return status >= 400 ? HttpFailure::kHttpStatus : HttpFailure::kNone;
    case CURLE_HTTP_RETURNED_ERROR:
      return HttpFailure::kHttpStatus;
    case CURLE_COULDNT_CONNECT:
      return HttpFailure::kRefused;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpFailure::kUnresolved;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpFailure::kTimedOut;
    case CURLE_ABORTED_BY_CALLBACK:
      return HttpFailure::kCancelled;
    default:
      return HttpFailure::kOther;
  }
}

}  // namespace

bool IsWebAddress(const std::string& url) {
  return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

HttpResult HttpFetch(const std::string& url, const HttpOptions& options) {
  HttpResult answer;
  if (!IsWebAddress(url)) {
    answer.failure = HttpFailure::kNotWebAddress;
    return answer;
  }
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  CURL* curl = curl_easy_init();
  if (!curl) {
    answer.failure = HttpFailure::kOther;
    return answer;
  }
  Transfer transfer{options};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  // An error page is no body: it never reaches a sink.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, options.maxRedirects);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
  if (options.stallTimeoutMs > 0) {
    // Less than a byte a second for that long counts as a stall.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, options.stallTimeoutMs / 1000));
  }
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
  if (options.acceptCompressed) curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  // Signals cannot time out name lookups in threads; the thread-safe way.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // The program's own machine is never reached through a proxy.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Receive);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  if (options.progress) {
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  }
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "ZNV");
  const CURLcode result = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  char* effective = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) answer.url = effective;
  curl_easy_cleanup(curl);
  answer.failure = FailureOf(result, answer.status, transfer);
  if (answer) answer.body = std::move(transfer.bytes);
  return answer;
}

std::optional<std::vector<std::uint8_t>> HttpGet(const std::string& url, const HttpOptions& options) {
  HttpResult result = HttpFetch(url, options);
  if (!result) return std::nullopt;
  return std::move(result.body);
}
