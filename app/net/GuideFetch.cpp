#include "app/net/GuideFetch.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/net/FetchFailure.h"
#include "app/readers/Lines.h"

namespace {

constexpr long kGuideStallMs = 30000;
constexpr std::uint64_t kGuideMaxWireBytes = 2ull << 30;
// A real guide of 200 MB at half a megabit a second.
constexpr long kGuideTotalMs = 60 * 60 * 1000;
// Enough to keep the parser busy while the network delivers.
constexpr std::size_t kPipeBytes = 1 << 20;

// Bytes handed from the fetching thread to the reading one through a ring
// of fixed size: the writer waits while it is full, the reader while it is
// empty.
class BytePipe {
 public:
  BytePipe() : ring_(kPipeBytes) {}

  // False once the reader has left.
  bool Write(std::span<const std::uint8_t> bytes) {
    std::unique_lock lock(mutex_);
    while (!bytes.empty()) {
      changed_.wait(lock, [this] { return left_ || held_ < ring_.size(); });
      if (left_) return false;
      const std::size_t end = (start_ + held_) % ring_.size();
      const std::size_t n = std::min({bytes.size(), ring_.size() - held_, ring_.size() - end});
      std::memcpy(ring_.data() + end, bytes.data(), n);
      held_ += n;
      bytes = bytes.subspan(n);
      changed_.notify_all();
    }
    return true;
  }

  // No more bytes will come.
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

  // Up to `buffer.size()` bytes; 0 once closed and empty.
  std::size_t Read(std::span<char> buffer) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return closed_ || held_ > 0; });
    const std::size_t n = std::min({buffer.size(), held_, ring_.size() - start_});
    std::memcpy(buffer.data(), ring_.data() + start_, n);
    start_ = (start_ + n) % ring_.size();
    held_ -= n;
    changed_.notify_all();
    return n;
  }

  // The reader wants no more: writing fails from now on.
  void Leave() {
    std::lock_guard lock(mutex_);
    left_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<char> ring_;
  std::size_t start_ = 0, held_ = 0;
  bool closed_ = false, left_ = false;
};

// Why a read guide was not read whole, from the guide's side.
std::string EndInWords(const GuideReadEnd& read) {
  switch (read.end) {
    case GuideEnd::kWhole:
      return {};
    case GuideEnd::kBroken:
      if (read.errorLine > 0) return "节目单第 " + std::to_string(read.errorLine) + " 行有错";
      return "节目单格式有错";
    case GuideEnd::kNotGuide:
      return "不是 XMLTV 节目单";
    case GuideEnd::kInputFailed:
      return "压缩数据损坏";
    case GuideEnd::kTooLarge:
      return "节目单太大";
  }
  return {};
}

// A file's time of change stands for a server's Last-Modified.
std::string ChangedAt(const std::string& path) {
  std::error_code error;
  const auto changed = std::filesystem::last_write_time(path, error);
  return error ? std::string() : std::to_string(changed.time_since_epoch().count());
}

GuideFetchEnd ReadGuideFile(const std::string& path, GuideSink& sink, std::string_view language,
                            const std::atomic<bool>& cancelled, const GuideValidators* kept) {
  GuideFetchEnd read;
  read.validators.lastModified = ChangedAt(path);
  if (kept && !read.validators.lastModified.empty() && kept->lastModified == read.validators.lastModified) {
    read.unchanged = true;
    return read;
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) {
    read.read.end = GuideEnd::kInputFailed;
    read.failure = "无法打开文件";
    return read;
  }
  read.read = ReadGuideEntries(
      [&](std::span<char> buffer) -> long {
        if (cancelled) return -1;
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file.get());
        return n == 0 && std::ferror(file.get()) ? -1 : static_cast<long>(n);
      },
      sink, language);
  if (cancelled)
    read.failure = "已取消";
  else if (std::ferror(file.get()))
    read.failure = "无法读取文件";
  else
    read.failure = EndInWords(read.read);
  return read;
}

GuideFetchEnd FetchGuideFromWeb(const std::string& address, const HttpOptions& options, GuideSink& sink,
                                std::string_view language, const std::atomic<bool>& cancelled,
                                const GuideValidators* kept) {
  BytePipe pipe;
  HttpResult fetched;
  std::thread fetching([&] {
    HttpOptions streamed = options;
    if (kept && !kept->etag.empty()) streamed.headers.push_back("If-None-Match: " + kept->etag);
    if (kept && !kept->lastModified.empty()) streamed.headers.push_back("If-Modified-Since: " + kept->lastModified);
    streamed.sink = [&pipe](std::span<const std::uint8_t> piece) { return pipe.Write(piece); };
    streamed.progress = [&](std::uint64_t received, std::uint64_t total) {
      return !cancelled && (!options.progress || options.progress(received, total));
    };
    fetched = HttpFetch(address, streamed);
    pipe.Close();
  });
  // Whether the server answered "not modified" is known only once it
  // answered: until then the reader waits for bytes, and a 304 has none.
  GuideFetchEnd read;
  read.read = ReadGuideEntries(
      [&](std::span<char> buffer) -> long {
        if (cancelled) return -1;
        return static_cast<long>(pipe.Read(buffer));
      },
      sink, language);
  pipe.Leave();
  fetching.join();
  read.validators = {fetched.etag, fetched.lastModified};
  if (cancelled)
    read.failure = "已取消";
  else if (fetched && fetched.status == 304)
    read.unchanged = true;
  else if (read.read.end != GuideEnd::kWhole && !fetched && fetched.failure != HttpFailure::kCancelled)
    // The reader's complaint about bytes that broke off would hide what
    // went wrong; a fetch the reader left early failed as cancelled.
    read.failure = fetched.failure == HttpFailure::kTooLarge ? "节目单太大" : FetchFailureInWords(fetched, options);
  else
    read.failure = EndInWords(read.read);
  return read;
}

}  // namespace

HttpOptions GuideFetchOptions(const HttpOptions& pageOptions) {
  return LongDownloadOptions(pageOptions, kGuideTotalMs, kGuideStallMs, kGuideMaxWireBytes);
}

GuideFetchEnd FetchGuideInto(const std::string& address, const HttpOptions& options, GuideSink& sink,
                             std::string_view language, const std::atomic<bool>& cancelled,
                             const GuideValidators* kept) {
  if (IsWebAddress(address)) return FetchGuideFromWeb(address, options, sink, language, cancelled, kept);
  return ReadGuideFile(address, sink, language, cancelled, kept);
}

FetchedGuide FetchGuide(const std::string& address, const HttpOptions& options, const GuideRequest& request,
                        const std::atomic<bool>& cancelled) {
  GuideWindow window(request);
  GuideFetchEnd end = FetchGuideInto(address, options, window, request.language, cancelled);
  return {window.Finish(end.read), std::move(end.failure)};
}

std::vector<std::string> PlaylistGuideAddresses(const Playlist& playlist, std::string_view playlistAddress) {
  std::vector<std::string> addresses;
  ForEachListed(playlist.guideAddress,
                [&](std::string_view one) { addresses.push_back(ResolveAddress(playlistAddress, one)); });
  return addresses;
}
