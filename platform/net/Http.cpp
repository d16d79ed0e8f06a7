/*
 * Fetches http and https addresses with libcurl, one at a time on an easy handle or many at once
 * through a multi handle on the calling thread. Both paths check the address first, build a
 * Transfer holding the caller's options and the body so far, set up a handle around it with
 * NewTransfer, and turn the finished handle into an HttpResult with FinishTransfer, which also
 * cleans the handle up. Receive and Progress are the libcurl callbacks: they enforce the size cap,
 * feed a sink and record cancellation in the Transfer. FailureOf reads those flags before the curl
 * code, so the cause is reported rather than curl's generic abort. Curl's global setup runs once
 * per process.
 */
#include "platform/net/Http.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <mutex>

#include "platform/text/Utf8.h"

namespace {

// The state one transfer's callbacks share; it refers to the caller's options, so they must
// outlive it, and bytes stays empty when a sink takes the body.
struct Transfer {
  const HttpOptions& options;
  std::vector<std::uint8_t> bytes;
  std::uint64_t received = 0;
  bool tooLarge = false;
  bool cancelled = false;
};

std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  // The piece's length is size times count; e.g. with maxBytes 100 and 90 received, a 20-byte
  // piece gives 110 > 100 and is refused whole, none of it kept.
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

// Curl passes download total and received, then upload figures, which are ignored; a nonzero
// return makes curl stop with CURLE_ABORTED_BY_CALLBACK.
int Progress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->options.progress(static_cast<std::uint64_t>(received), static_cast<std::uint64_t>(total)))
    return 0;
  transfer->cancelled = true;
  return 1;
}

HttpFailure FailureOf(CURLcode result, long status, const Transfer& transfer) {
  // The flags come first: a write callback that returns short makes curl report CURLE_WRITE_ERROR,
  // which by itself would fall to kOther.
  if (transfer.cancelled) return HttpFailure::kCancelled;
  if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) return HttpFailure::kTooLarge;
  switch (result) {
    case CURLE_OK:
      // A status of 400 or more fails here as well as through CURLE_HTTP_RETURNED_ERROR, whichever
      // way curl reports it.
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

namespace {

void StartCurl() {
  static std::once_flag initialised;
  // call_once runs curl_global_init a single time even when the first fetches start on several
  // threads at once.
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// An easy handle set up for one GET with the options' limits, writing
// into `transfer`; null when curl cannot make one.
CURL* NewTransfer(const std::string& url, Transfer& transfer, curl_slist* headers) {
  StartCurl();
  CURL* curl = curl_easy_init();
  if (!curl) return nullptr;
  const HttpOptions& options = transfer.options;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // The same two schemes IsWebAddress accepts, enforced by curl for the first request and for
  // every redirect.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  // An error page is no body: it never reaches a sink.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, options.maxRedirects);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
  if (options.stallTimeoutMs > 0) {
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT,
                     static_cast<long>(std::clamp<std::uint64_t>(options.minBytesPerSecond, 1, LONG_MAX)));
    // Curl counts the stall in whole seconds, at least one: 2500 ms becomes 2 s and 400 ms becomes
    // 1 s.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, options.stallTimeoutMs / 1000));
  }
  // Lets curl refuse at once a body whose announced length is too large; Receive still counts
  // bodies that announce none.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
  if (options.acceptCompressed) curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  // Curl only points at the list, so the caller frees it after the handle is cleaned up.
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // Signals cannot time out name lookups in threads; the thread-safe way.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // The program's own machine is never reached through a proxy.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Receive);
  // Curl hands this pointer to Receive until cleanup, so the Transfer must not move meanwhile;
  // HttpFetchAll keeps each on the heap for that.
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  if (options.progress) {
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  }
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "ZNV");
  return curl;
}

std::string ResponseHeader(CURL* curl, const char* name) {
  curl_header* header = nullptr;
  // The first header of that name in the last response of a redirect chain; empty when it is
  // absent.
  if (curl_easy_header(curl, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header) return {};
  return header->value;
}

// What a finished transfer answers; the handle is cleaned up.
HttpResult FinishTransfer(CURL* curl, CURLcode result, Transfer& transfer) {
  HttpResult answer;
  // Every read from the handle happens before curl_easy_cleanup, after which the handle is gone.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  char* effective = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) answer.url = effective;
  answer.etag = ResponseHeader(curl, "ETag");
  answer.lastModified = ResponseHeader(curl, "Last-Modified");
  answer.contentType = ResponseHeader(curl, "Content-Type");
  curl_off_t elapsedUs = 0;
  if (curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME_T, &elapsedUs) == CURLE_OK) answer.elapsedMs = static_cast<long>(elapsedUs / 1000);
  curl_easy_cleanup(curl);
  answer.failure = FailureOf(result, answer.status, transfer);
  // The body moves out only on success, so a failed answer carries none.
  if (answer) answer.body = std::move(transfer.bytes);
  return answer;
}

curl_slist* HeaderList(const std::vector<std::string>& headers) {
  curl_slist* list = nullptr;
  // Each append returns the list's new head; an empty vector gives null and no header option is
  // set.
  for (const std::string& header : headers) list = curl_slist_append(list, header.c_str());
  return list;
}

// Why an address is not asked for at all.
HttpFailure AddressFailure(const std::string& url) {
  // Checked first, so an address holding a NUL, which would cut curl's C string short, is never
  // passed on.
  if (HasControlCharacter(url)) return HttpFailure::kMalformed;
  return IsWebAddress(url) ? HttpFailure::kNone : HttpFailure::kNotWebAddress;
}

HttpResult Refused(HttpFailure failure) {
  HttpResult answer;
  answer.failure = failure;
  return answer;
}

}  // namespace

HttpResult HttpFetch(const std::string& url, const HttpOptions& options) {
  if (const HttpFailure wrong = AddressFailure(url); wrong != HttpFailure::kNone) return Refused(wrong);
  Transfer transfer{options, {}};
  curl_slist* headers = HeaderList(options.headers);
  CURL* curl = NewTransfer(url, transfer, headers);
  if (!curl) {
    curl_slist_free_all(headers);
    return Refused(HttpFailure::kOther);
  }
  const CURLcode result = curl_easy_perform(curl);
  HttpResult answer = FinishTransfer(curl, result, transfer);
  // Freed only now, after FinishTransfer has cleaned up the handle that referred to the list.
  curl_slist_free_all(headers);
  return answer;
}

void HttpFetchAll(std::span<const HttpRequest> requests, const HttpOptions& options, std::size_t parallel,
                  const std::function<void(std::size_t, HttpResult)>& done) {
  StartCurl();
  CURLM* multi = curl_multi_init();
  // Per live handle: the request's index for done, the Transfer its callbacks point to, and the
  // header list to free afterwards.
  struct Running {
    std::size_t index;
    std::unique_ptr<Transfer> transfer;
    curl_slist* headers;
  };
  std::map<CURL*, Running> running;
  std::size_t next = 0;
  bool cancelled = false;
  // The entry leaves the map and the handle leaves the multi before FinishTransfer cleans the
  // handle up, then done gets the answer.
  auto finish = [&](CURL* curl, CURLcode result) {
    Running r = std::move(running.at(curl));
    running.erase(curl);
    curl_multi_remove_handle(multi, curl);
    HttpResult answer = FinishTransfer(curl, result, *r.transfer);
    curl_slist_free_all(r.headers);
    done(r.index, std::move(answer));
  };
  while (next < requests.size() || !running.empty()) {
    // A parallel of 0 is treated as 1; once cancelled, nothing more starts.
    while (!cancelled && next < requests.size() && running.size() < std::max<std::size_t>(parallel, 1)) {
      const std::size_t index = next++;
      const HttpRequest& request = requests[index];
      // A bad address is answered at once and takes no slot, so the loop goes on to fill it.
      if (const HttpFailure wrong = AddressFailure(request.url); wrong != HttpFailure::kNone) {
        done(index, Refused(wrong));
        continue;
      }
      auto transfer = std::make_unique<Transfer>(Transfer{options, {}});
      // The options' headers come first, then the request's own: options {A} and request {B} give
      // A, B.
      std::vector<std::string> all = options.headers;
      all.insert(all.end(), request.headers.begin(), request.headers.end());
      curl_slist* headers = HeaderList(all);
      CURL* curl = NewTransfer(request.url, *transfer, headers);
      if (!curl) {
        curl_slist_free_all(headers);
        done(index, Refused(HttpFailure::kOther));
        continue;
      }
      curl_multi_add_handle(multi, curl);
      // Keyed by handle, which is what curl_multi_info_read reports back.
      running.emplace(curl, Running{index, std::move(transfer), headers});
    }
    if (cancelled && next < requests.size()) {
      // What never started ends as cancelled too.
      while (next < requests.size()) done(next++, Refused(HttpFailure::kCancelled));
    }
    // Every started request has ended; the outer loop stops once none are left unstarted.
    if (running.empty()) continue;
    int active = 0;
    curl_multi_perform(multi, &active);
    int left = 0;
    // Every finished handle is collected in this round, each message naming its handle and its
    // result.
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
      if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
    // Waits at most 100 ms for activity, which bounds how long the next progress check waits.
    if (!running.empty()) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    // The caller's progress is asked between rounds: false stops everything.
    if (!cancelled && options.progress && !options.progress(0, 0)) {
      // Live transfers end now as cancelled, since FailureOf maps CURLE_ABORTED_BY_CALLBACK to
      // kCancelled; unstarted ones are answered at the top of the next round.
      cancelled = true;
      while (!running.empty()) finish(running.begin()->first, CURLE_ABORTED_BY_CALLBACK);
    }
  }
  curl_multi_cleanup(multi);
}

std::optional<std::vector<std::uint8_t>> HttpGet(const std::string& url, const HttpOptions& options) {
  HttpResult result = HttpFetch(url, options);
  // Any failure, a status of 400 or more included, gives nothing; an empty 200 answer gives empty
  // bytes.
  if (!result) return std::nullopt;
  return std::move(result.body);
}
