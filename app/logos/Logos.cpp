#include "app/logos/Logos.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/files/AtomicFile.h"
#include "platform/files/UserFolders.h"
#include "platform/picture/Picture.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLogosAtOnce = 8;

// A logo file read to show in the player, at most.
constexpr std::uintmax_t kLargestLogoFile = 8u << 20;

// A logo's files in the cache are named after its address.
std::string CacheKey(const std::string& address) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : address) hash = (hash ^ c) * 1099511628211ull;
  static const char digits[] = "0123456789abcdef";
  std::string key(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) key[static_cast<std::size_t>(i)] = digits[hash & 15];
  return key;
}

struct Cached {
  bool present = false;
  std::string etag, lastModified;
  fs::path bytes;
};

// The cached copy of `address`, when the cache has one of that very address.
Cached Lookup(const fs::path& folder, const std::string& address) {
  Cached cached;
  const std::string key = CacheKey(address);
  std::ifstream meta(folder / (key + ".meta"));
  std::string url;
  if (!std::getline(meta, url) || url != address) return cached;
  std::getline(meta, cached.etag);
  std::getline(meta, cached.lastModified);
  cached.bytes = folder / (key + ".logo");
  cached.present = fs::exists(cached.bytes);
  return cached;
}

// The cache's folder and what its logos take, counted as each is stored.
struct LogoCache {
  fs::path folder;
  std::uintmax_t total = 0;

  // Keeps `picture` for `address`, dropping the least recently used first
  // when it would not fit.
  void Store(const std::string& address, const HttpResult& answer, std::span<const std::uint8_t> picture) {
    if (picture.empty() || picture.size() > kLogoCacheBytes) return;
    if (total + picture.size() > kLogoCacheBytes) total = TrimLogoCache(folder, kLogoCacheBytes - picture.size());
    std::error_code error;
    fs::create_directories(folder, error);
    const std::string key = CacheKey(address);
    if (!WriteFileAtomically(folder / (key + ".logo"), picture)) return;
    total += picture.size();
    WriteFileAtomically(folder / (key + ".meta"), [&](std::ostream& out) {
      out << address << '\n' << answer.etag << '\n' << answer.lastModified << '\n';
    });
  }
};

std::vector<std::uint8_t> ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Marks a cached logo as just used: the trim drops the least recent first.
void Touch(const fs::path& file) {
  std::error_code error;
  fs::last_write_time(file, fs::file_time_type::clock::now(), error);
}

// A logo's picture as it is shown and kept; none when the bytes are no
// picture.
std::optional<Image> ShownLogo(std::span<const std::uint8_t> bytes) {
  std::optional<Image> image = DecodeImage(bytes);
  if (image) image = FitImage(*image, kKeptLogoSide);
  return image;
}

// One bitmap per item over one picture.
std::vector<HBITMAP> Bitmaps(const std::optional<Image>& image, std::size_t count) {
  std::vector<HBITMAP> bitmaps;
  if (!image || count == 0) return bitmaps;
  HBITMAP first = CreateBitmapFromPixels(image->width, image->height, image->pixels.data());
  if (!first) return bitmaps;
  bitmaps.push_back(first);
  const SharedBitmapPixels shared = GetSharedBitmapPixels(first);
  while (bitmaps.size() < count) {
    HBITMAP next = shared.buffer ? CreateBitmapFromSharedPixels(shared)
                                 : CreateBitmapFromPixels(image->width, image->height, image->pixels.data());
    if (!next) break;
    bitmaps.push_back(next);
  }
  return bitmaps;
}

// Bitmaps on their way to their items: those that never reach one (the
// item gone, or the batch given up before they were handed over) go with
// the holder.
struct ArrivingBitmaps {
  explicit ArrivingBitmaps(std::vector<HBITMAP> made) : bitmaps(std::move(made)) {}
  ~ArrivingBitmaps() {
    for (HBITMAP bitmap : bitmaps)
      if (bitmap) DeleteObject(bitmap);
  }
  ArrivingBitmaps(const ArrivingBitmaps&) = delete;
  ArrivingBitmaps& operator=(const ArrivingBitmaps&) = delete;
  std::vector<HBITMAP> bitmaps;
};

// Hands the bitmaps made for these items on.
using Arrived = std::function<void(std::vector<std::int32_t> items, std::vector<HBITMAP> bitmaps)>;

// The file a logo on this computer is in: a path as a playlist of local
// files gives it, or a file: address; empty for any other address.
fs::path LocalFile(const std::string& address) {
  if (address.starts_with("file://")) {
    std::string path;
    for (std::size_t i = 7; i < address.size(); ++i) {
      if (address[i] == '%' && i + 2 < address.size() && std::isxdigit(static_cast<unsigned char>(address[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(address[i + 2]))) {
        path += static_cast<char>(std::stoi(address.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        path += address[i];
      }
    }
    return path;
  }
  return address.find("://") == std::string::npos ? fs::path(address) : fs::path();
}

// A logo file's bytes; none when it cannot be read or is larger than
// `maxBytes`.
std::vector<std::uint8_t> ReadLogoFile(const fs::path& file, std::uintmax_t maxBytes) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  return error || size > maxBytes ? std::vector<std::uint8_t>() : ReadAll(file);
}

// A logo from a file is shown as it is: there is nothing to cache.
void ShowLocalLogo(const fs::path& file, const std::vector<std::int32_t>& owners, std::uint64_t maxBytes,
                   const Arrived& arrived) {
  std::vector<HBITMAP> bitmaps = Bitmaps(ShownLogo(ReadLogoFile(file, maxBytes)), owners.size());
  if (!bitmaps.empty()) arrived(owners, std::move(bitmaps));
}

// The batch's logos fetched (a few at a time, conditionally when the
// cache holds them), decoded, kept and handed to `arrived` as each comes.
void FetchLogos(const LogoBatch& batch, const CancelToken& token, const Arrived& arrived) {
  // One fetch per address, for every item that shows it.
  std::map<std::string, std::vector<std::int32_t>> items;
  for (const LogoRequest& request : batch.requests)
    if (!request.address.empty()) items[request.address].push_back(request.item);
  std::vector<HttpRequest> requests;
  std::vector<Cached> cached;
  for (const auto& [address, owners] : items) {
    if (!IsWebAddress(address)) {
      if (const fs::path file = LocalFile(address); !file.empty() && !token.cancelled())
        ShowLocalLogo(file, owners, batch.options.maxBytes, arrived);
      continue;
    }
    cached.push_back(Lookup(batch.folder, address));
    HttpRequest& request = requests.emplace_back(HttpRequest{address, {}});
    if (!cached.back().present) continue;
    if (!cached.back().etag.empty()) request.headers.push_back("If-None-Match: " + cached.back().etag);
    if (!cached.back().lastModified.empty()) request.headers.push_back("If-Modified-Since: " + cached.back().lastModified);
  }
  HttpOptions options = batch.options;
  options.maxBytes = std::min(options.maxBytes, kLargestLogoDownload);
  options.progress = [&token](std::uint64_t, std::uint64_t) { return !token.cancelled(); };
  LogoCache cache{batch.folder, TrimLogoCache(batch.folder, kLogoCacheBytes)};
  HttpFetchAll(requests, options, kLogosAtOnce, [&](std::size_t index, HttpResult answer) {
    const std::string& address = requests[index].url;
    const bool fresh = answer && answer.status != 304;
    std::vector<std::uint8_t> bytes;
    if (fresh) {
      bytes = std::move(answer.body);
    } else if (cached[index].present) {
      // Unchanged, or the server cannot be reached: the copy held will do.
      bytes = ReadAll(cached[index].bytes);
      Touch(cached[index].bytes);
    }
    if (bytes.empty() || token.cancelled()) return;
    const std::vector<std::int32_t>& owners = items.at(address);
    const std::optional<Image> shown = ShownLogo(bytes);
    std::vector<HBITMAP> bitmaps = Bitmaps(shown, owners.size());
    if (bitmaps.empty()) return;
    // Only what is a picture is kept, as it is shown.
    if (fresh) cache.Store(address, answer, EncodePng(*shown));
    arrived(owners, std::move(bitmaps));
  });
}

}  // namespace

fs::path LogoCacheFolder() { return UserFolder("XDG_CACHE_HOME", ".cache") / "znv" / "logos"; }

std::optional<Image> FetchPicture(const std::string& address, HttpOptions options, int side) {
  // Only a web address: a guide may not make the viewer read a local file.
  if (!IsWebAddress(address)) return std::nullopt;
  options.maxBytes = std::min(options.maxBytes, kLargestLogoDownload);
  const std::optional<std::vector<std::uint8_t>> bytes = HttpGet(address, options);
  std::optional<Image> image = bytes ? DecodeImage(*bytes) : std::nullopt;
  if (image) image = FitImage(*image, side);
  return image;
}

std::vector<std::uint8_t> KeptLogo(const std::string& address, const fs::path& cacheFolder) {
  if (const fs::path local = LocalFile(address); !local.empty()) return ReadLogoFile(local, kLargestLogoFile);
  const Cached cached = Lookup(cacheFolder, address);
  return cached.present ? ReadAll(cached.bytes) : std::vector<std::uint8_t>();
}

void LogoLoader::Load(std::vector<LogoRequest> requests, const HttpOptions& options, fs::path cacheFolder) {
  queue_.push_back({std::move(requests), options, std::move(cacheFolder)});
  if (!running_) FetchNext();
}

// Batches are fetched one after another, each by a job of its own; the
// window's thread hands the next one out as the last one ends.
void LogoLoader::FetchNext() {
  running_ = !queue_.empty();
  if (!running_) return;
  LogoBatch batch = std::move(queue_.front());
  queue_.pop_front();
  jobs_.RunBlocking(token_, [this, batch = std::move(batch)](const CancelToken& token) {
    FetchLogos(batch, token, [this, &token](std::vector<std::int32_t> items, std::vector<HBITMAP> bitmaps) {
      auto arriving = std::make_shared<ArrivingBitmaps>(std::move(bitmaps));
      jobs_.ToWindow(token, [this, items = std::move(items), arriving] {
        for (std::size_t i = 0; i < arriving->bitmaps.size(); ++i)
          if (list_.SetItemAvatar(items[i], arriving->bitmaps[i])) arriving->bitmaps[i] = nullptr;
      });
    });
    jobs_.ToWindow(token, [this] { FetchNext(); });
  });
}

void LogoLoader::Stop() {
  token_.Cancel();
  token_ = CancelToken();
  queue_.clear();
  running_ = false;
}

std::uintmax_t TrimLogoCache(const fs::path& folder, std::uintmax_t bytes) {
  struct Entry {
    fs::path logo;
    fs::file_time_type used;
    std::uintmax_t size;
  };
  std::vector<Entry> entries;
  std::uintmax_t total = 0;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() != ".logo") continue;
    const std::uintmax_t size = entry.file_size(error);
    entries.push_back({entry.path(), entry.last_write_time(error), size});
    total += size;
  }
  if (total <= bytes) return total;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
  for (const Entry& entry : entries) {
    if (total <= bytes) break;
    fs::remove(entry.logo, error);
    fs::path meta = entry.logo;
    fs::remove(meta.replace_extension(".meta"), error);
    total -= entry.size;
  }
  return total;
}
