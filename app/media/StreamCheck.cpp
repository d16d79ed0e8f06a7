/*
 * Judges whether a stream address plays by reading only the start of what it sends. It accepts a
 * transport stream recognised by its sync bytes, or an audio or video content type that brings
 * bytes. It also accepts an HLS playlist whose first variant, followed down a few levels, or whose
 * first segment answers. One Check holds a single deadline for every request it makes, so the
 * playlist, variant and segment together stay within limitMs. CheckStreams runs checks on several
 * threads that take request indices from a shared counter and report each verdict with its index.
 */
#include "app/media/StreamCheck.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <thread>
#include <vector>

#include "app/net/FetchFailure.h"
#include "app/readers/Lines.h"
#include "app/readers/Playlist.h"

namespace {

using Clock = std::chrono::steady_clock;

// Enough to hold a media playlist's first lines, or a few transport
// stream packets.
constexpr std::size_t kEnoughBytes = 16 * 1024;
// The size of one MPEG transport stream packet.
constexpr std::size_t kTsPacket = 188;
// A master playlist names a variant, which is itself a playlist: no more
// levels than that are followed.
constexpr int kPlaylistLevels = 3;

// What one request brought back: the start of its body, or why not.
struct Answer {
  // When failed is set, bytes may still hold whatever arrived before the failure.
  HttpResult result;
  std::vector<std::uint8_t> bytes;
  bool failed = false;
  std::string failure;  // in words, when failed
};

// Holds references to the request, options and cancel flag, so these must outlive Run. CheckStream
// builds and runs a Check within a single expression.
class Check {
 public:
  // The deadline is fixed here, so time spent on the playlist shortens what the variant and the
  // segment get.
  Check(const StreamRequest& request, const HttpOptions& options, const std::atomic<bool>& cancelled, long limitMs)
      : request_(request), options_(options), cancelled_(cancelled),
        deadline_(Clock::now() + std::chrono::milliseconds(limitMs)), limitMs_(limitMs) {}

  StreamVerdict Run() { return Judge(request_.address, kPlaylistLevels); }

 private:
  // Reads the start of `address` until `enough` bytes came or it ended.
  Answer Ask(const std::string& address, std::size_t enough) {
    Answer answer;
    // Recomputed for each request: with an 8000 ms limit and a playlist that took 3000 ms, the
    // next request gets 5000 ms.
    const long left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    if (left <= 0 || cancelled_) return Dead(answer, TimeOut());
    HttpOptions options = options_;
    options.totalTimeoutMs = left;
    // No stall timeout and no byte cap, because the sink ends the transfer itself. Compression is
    // off so the raw bytes can be inspected. The caller's headers are replaced by the stream's own
    // user agent and referrer.
    options.stallTimeoutMs = 0;
    options.maxRedirects = 5;
    options.maxBytes = UINT64_MAX;
    options.acceptCompressed = false;
    options.headers.clear();
    const StreamHeaders& headers = request_.headers;
    if (!headers.userAgent.empty()) options.headers.push_back("User-Agent: " + headers.userAgent);
    if (!headers.referrer.empty()) options.headers.push_back("Referer: " + headers.referrer);
    bool full = false;
    // The sink stops the transfer once enough has come. A piece is kept whole, so with enough at
    // 16384 two pieces of 10000 leave 20000 bytes.
    options.sink = [&](std::span<const std::uint8_t> piece) {
      answer.bytes.insert(answer.bytes.end(), piece.begin(), piece.end());
      full = answer.bytes.size() >= enough;
      return !full;
    };
    options.progress = [this](std::uint64_t, std::uint64_t) { return !cancelled_; };
    answer.result = HttpFetch(address, options);
    // A transfer cut short by the sink counts as an answer whatever the result says.
    if (answer.result || full) return answer;
    // A time-out and a cancellation are both reported in the same time-out words.
    if (answer.result.failure == HttpFailure::kTimedOut || cancelled_) return Dead(answer, TimeOut());
    return Dead(answer, FetchFailureInWords(answer.result, options));
  }

  StreamVerdict Judge(const std::string& address, int levels) {
    Answer answer = Ask(address, kEnoughBytes);
    if (answer.failed) return {false, answer.failure};
    const std::string_view text(reinterpret_cast<const char*>(answer.bytes.data()), answer.bytes.size());
    // Relative lines are resolved against the final address after redirects, when the result gives
    // one.
    if (IsHlsPlaylist(text)) return JudgePlaylist(text, answer.result.url.empty() ? address : answer.result.url, levels);
    // The sync test comes before the content type, so a transport stream served as text/plain
    // still passes.
    if (HasTsSync(answer.bytes)) return {true, {}};
    const std::string type = MediaType(answer.result.contentType);
    if (type.starts_with("audio/") || type.starts_with("video/")) {
      if (answer.bytes.empty()) return {false, "没有收到数据"};
      return {true, {}};
    }
    // The failure names the lowercased type without its parameters, or says the type is unknown.
    return {false, "不是可播放的流（" + (type.empty() ? std::string("类型不明") : type) + "）"};
  }

  // The first variant of a master playlist is judged as a playlist; the
  // first segment of a media playlist has to answer with bytes.
  StreamVerdict JudgePlaylist(std::string_view text, const std::string& address, int levels) {
    bool variantNext = false;
    LineSplitter lines(text);
    for (std::string_view line; lines.Next(line);) {
      line = Trim(line);
      // The tag marks the next line that is neither blank nor a comment as a variant's address
      // rather than a segment's.
      if (line.starts_with("#EXT-X-STREAM-INF")) variantNext = true;
      if (line.empty() || line.front() == '#') continue;
      const std::string next = ResolveAddress(address, line);
      if (variantNext) {
        // Run starts at 3 levels. A master at 3 hands its variant to 2, and that one's variant to
        // 1, where any further variant is refused. At most three playlists are read.
        if (levels <= 1) return {false, "播放列表嵌套太深"};
        return Judge(next, levels - 1);
      }
      // A single byte is enough to show that a segment answers, and the sink stops the transfer
      // right after the first piece.
      const Answer segment = Ask(next, 1);
      if (segment.failed) return {false, "分段无法读取：" + segment.failure};
      if (segment.bytes.empty()) return {false, "分段是空的"};
      return {true, {}};
    }
    return {false, "播放列表中没有分段"};
  }

  static bool IsHlsPlaylist(std::string_view text) {
    // Skips a UTF-8 byte order mark, then spaces, CRs and LFs (tabs are not skipped), before
    // looking for the header tag.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\r' || text.front() == '\n')) text.remove_prefix(1);
    return text.starts_with("#EXTM3U");
  }

  // Three packets in a row that start with the sync byte, from some offset
  // within the first packet.
  static bool HasTsSync(const std::vector<std::uint8_t>& bytes) {
    // Needs at least 377 bytes for offset 0, since the third packet's first byte is at 376.
    // Offsets 0 to 187 are tried.
    for (std::size_t start = 0; start < kTsPacket && start + 2 * kTsPacket < bytes.size(); ++start)
      if (bytes[start] == 0x47 && bytes[start + kTsPacket] == 0x47 && bytes[start + 2 * kTsPacket] == 0x47)
        return true;
    return false;
  }

  static std::string MediaType(std::string_view contentType) {
    // "Video/MP2T; charset=x" becomes "video/mp2t".
    std::string type(Trim(contentType.substr(0, contentType.find(';'))));
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type;
  }

  // Rounds the limit up to whole seconds: 8500 ms is reported as 9 seconds.
  std::string TimeOut() const { return std::to_string((limitMs_ + 999) / 1000) + " 秒内没有应答"; }

  static Answer& Dead(Answer& answer, std::string failure) {
    answer.failed = true;
    answer.failure = std::move(failure);
    return answer;
  }

  const StreamRequest& request_;
  const HttpOptions& options_;
  const std::atomic<bool>& cancelled_;
  const Clock::time_point deadline_;
  const long limitMs_;
};

}  // namespace

StreamVerdict CheckStream(const StreamRequest& request, const HttpOptions& options,
                          const std::atomic<bool>& cancelled, long limitMs) {
  return Check(request, options, cancelled, limitMs).Run();
}

void CheckStreams(std::span<const StreamRequest> requests, const HttpOptions& options, std::size_t atOnce,
                  const std::atomic<bool>& cancelled,
                  const std::function<void(std::size_t, const StreamVerdict&)>& done, long limitMs) {
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> checkers;
  // At least one thread, but never more than there are requests. With atOnce 16 and 5 requests
  // there are 5 threads; with none there are none and the function returns at once.
  const std::size_t count = std::min(std::max<std::size_t>(atOnce, 1), requests.size());
  for (std::size_t i = 0; i < count; ++i)
    checkers.emplace_back([&] {
      // Each thread takes the next untaken index until all are taken or the flag is set. done is
      // called from these threads, possibly at the same time and in any order.
      for (std::size_t index; !cancelled && (index = next++) < requests.size();) {
        const StreamVerdict verdict = CheckStream(requests[index], options, cancelled, limitMs);
        // A verdict finished after cancellation is dropped.
        if (!cancelled) done(index, verdict);
      }
    });
  // Returns only after every thread has ended, so the references the threads hold to these locals
  // stay valid.
  for (std::thread& checker : checkers) checker.join();
}
