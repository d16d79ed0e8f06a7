// Streams made by GStreamer at test time and served by a local server:
// an HLS test pattern, an MPEG-TS stream, an MP3 radio with ICY titles,
// and the ways a stream fails (404, headers then silence, an end in
// mid-stream, an HLS playlist whose segments are missing, a server that
// wants a given User-Agent, one that is mended while the test runs).
#pragma once

#include <gst/gst.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/LocalServer.h"

namespace test_streams {

namespace fs = std::filesystem;

// Runs a gst-launch description to its end.
inline bool RunPipeline(const std::string& description) {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (!pipeline) {
    g_clear_error(&error);
    return false;
  }
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* end = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                               GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool ok = end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
  if (end) gst_message_unref(end);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return ok;
}

inline std::string Video(int seconds, const std::string& pattern = "ball") {
  return "videotestsrc num-buffers=" + std::to_string(seconds * 25) + " pattern=" + pattern +
         " ! video/x-raw,width=320,height=240,framerate=25/1 ! "
         "x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 ! h264parse";
}

inline std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

constexpr char kUserAgent[] = "ZnvTest/1.0";
constexpr int kIcyInterval = 4000;

// The streams' files in a folder of their own, and a server for them.
class StreamServer {
 public:
  explicit StreamServer(int seconds = 20)
      : folder_(fs::temp_directory_path() / ("znv-streams-" + std::to_string(getpid()))) {
    fs::create_directories(folder_ / "hls");
    const std::string hls = (folder_ / "hls").string();
    made_ = RunPipeline(Video(seconds) + " ! hlssink2 location=" + hls + "/seg%05d.ts playlist-location=" + hls +
                        "/index.m3u8 target-duration=1 max-files=0 playlist-length=0") &&
            RunPipeline(Video(seconds) + " ! mpegtsmux ! filesink location=" + (folder_ / "stream.ts").string()) &&
            RunPipeline(Video(4, "smpte") + " ! mpegtsmux ! filesink location=" + (folder_ / "bars.ts").string()) &&
            RunPipeline("audiotestsrc num-buffers=200 ! lamemp3enc ! filesink location=" +
                        (folder_ / "radio.mp3").string());
    ts_ = ReadFile(folder_ / "stream.ts");
    mp3_ = ReadFile(folder_ / "radio.mp3");
    bars_ = ReadFile(folder_ / "bars.ts");
    Serve();
  }
  ~StreamServer() {
    stop_ = true;
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  StreamServer(const StreamServer&) = delete;
  StreamServer& operator=(const StreamServer&) = delete;

  bool made() const { return made_ && !ts_.empty() && !mp3_.empty() && !bars_.empty(); }
  std::string Url(const std::string& path) const { return server_.Url(path); }
  // /mended answers 404 until mended.
  void Mend() { mended_ = true; }
  // How many times `path` was asked for.
  int Asked(const std::string& path) {
    std::lock_guard lock(askedMutex_);
    return asked_[path];
  }

 private:
  using Request = httplib::Request;
  using Response = httplib::Response;

  void Serve() {
    // Every route counts the requests for its path.
    auto route = [this](const std::string& pattern, LocalServer::Handler handler) {
      server_.Get(pattern, [this, handler = std::move(handler)](const Request& q, Response& r) {
        {
          std::lock_guard lock(askedMutex_);
          ++asked_[q.path];
        }
        handler(q, r);
      });
    };
    route(R"(/hls/(.+))", [this](const Request& q, Response& r) { ServeHls(q.matches[1], r); });
    route(R"(/agent/hls/(.+))", [this](const Request& q, Response& r) {
      if (q.get_header_value("User-Agent") != kUserAgent) {
        r.status = 403;
        return;
      }
      ServeHls(q.matches[1], r);
    });
    // A playlist whose segments are all missing.
    route("/holes/index.m3u8", [this](const Request&, Response& r) {
      r.set_content(ReadFile(folder_ / "hls" / "index.m3u8"), "application/vnd.apple.mpegurl");
    });
    route("/stream.ts", [this](const Request&, Response& r) { Chunked(r, ts_, ts_.size()); });
    // Colour bars: a picture no part of the player's own drawing is like.
    route("/bars.ts", [this](const Request&, Response& r) { Chunked(r, bars_, bars_.size()); });
    // The stream breaks off after a third of it, as a live stream that ends.
    route("/cut.ts", [this](const Request&, Response& r) { Chunked(r, ts_, ts_.size() / 3); });
    // A third of the stream, then the connection stays open with nothing.
    route("/stalls.ts", [this](const Request&, Response& r) { Chunked(r, ts_, ts_.size() / 3, true); });
    route("/headers-only", [this](const Request&, Response& r) { Chunked(r, "", 0, true); });
    route("/page.html", [](const Request&, Response& r) { r.set_content("<html><body>page</body></html>", "text/html"); });
    route("/mended.ts", [this](const Request&, Response& r) {
      if (!mended_) {
        r.status = 404;
        return;
      }
      Chunked(r, ts_, ts_.size());
    });
    route("/radio", [this](const Request& q, Response& r) { Radio(q.get_header_value("Icy-MetaData") == "1", r); });
  }

  void ServeHls(const std::string& name, Response& r) {
    const fs::path file = folder_ / "hls" / fs::path(name).filename();
    if (!fs::exists(file)) {
      r.status = 404;
      return;
    }
    r.set_content(ReadFile(file), name.ends_with(".m3u8") ? "application/vnd.apple.mpegurl" : "video/mp2t");
  }

  // Sends the first `length` bytes of `body` in pieces, then ends, or
  // when `hold` keeps the connection open with nothing more.
  void Chunked(Response& r, const std::string& body, std::size_t length, bool hold = false) {
    r.set_chunked_content_provider("video/mp2t", [this, &body, length, hold](std::size_t offset, httplib::DataSink& sink) {
      if (offset < length) {
        const std::size_t piece = std::min<std::size_t>(32 * 1024, length - offset);
        sink.write(body.data() + offset, piece);
        return !stop_.load();
      }
      while (hold && !stop_ && sink.is_writable()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      sink.done();
      return true;
    });
  }

  // An endless MP3 radio; with ICY metadata asked for, a title after every
  // kIcyInterval bytes of sound.
  void Radio(bool icy, Response& r) {
    if (icy) r.set_header("icy-metaint", std::to_string(kIcyInterval));
    r.set_header("icy-name", "Test Radio");
    auto at = std::make_shared<std::size_t>(0);
    r.set_chunked_content_provider("audio/mpeg", [this, icy, at](std::size_t, httplib::DataSink& sink) {
      std::string piece;
      for (std::size_t sent = 0; sent < kIcyInterval; ++sent) piece += mp3_[((*at)++) % mp3_.size()];
      if (icy) {
        std::string meta = "StreamTitle='测试节目 Song A';";
        meta.resize((meta.size() + 15) / 16 * 16, '\0');
        piece += char(meta.size() / 16);
        piece += meta;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return !stop_ && sink.write(piece.data(), piece.size());
    });
  }

  fs::path folder_;
  bool made_ = false;
  std::string ts_, mp3_, bars_;
  std::atomic<bool> mended_{false}, stop_{false};
  std::mutex askedMutex_;
  std::map<std::string, int> asked_;
  LocalServer server_{16};  // the stalling streams hold their threads
};

}  // namespace test_streams
