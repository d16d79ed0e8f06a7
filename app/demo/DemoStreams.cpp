#include "app/demo/DemoStreams.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/demo/DemoChannels.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Stream = DemoChannel::Stream;

// A radio's listener asks for titles; one comes after every so many bytes
// of sound, and it names another song every few seconds.
constexpr int kIcyInterval = 8000;
constexpr auto kSongLength = std::chrono::seconds(4);
const char* const kSongs[] = {"演示乐队 – 春天的风", "演示乐队 – 夏夜星空", "Demo Band – Autumn Leaves",
                              "Demo Band – Winter Light"};

// What a plain stream keeps for viewers that fall behind: a few seconds.
constexpr std::size_t kKeptPieces = 256;
// An HLS playlist is served once it holds two segments, as a live one
// always does: a player given a single segment reaches the live edge at
// once, and GStreamer's HLS reader then loses its place at the next
// update (and aborts the program when it is stopped). That takes a few
// seconds.
constexpr std::size_t kFirstSegments = 2;
constexpr auto kFirstSegmentsLimit = std::chrono::seconds(10);
constexpr auto kViewerWait = std::chrono::milliseconds(500);

// ---- the pipelines ----

// The test picture, moving, with the channel's name (set on "label") and
// the clock drawn on it, in H.264.
constexpr char kPicture[] =
    "videotestsrc is-live=true pattern=smpte horizontal-speed=2 ! video/x-raw,width=480,height=270,framerate=25/1 ! "
    "textoverlay name=label valignment=top halignment=left font-desc=\"Sans Bold 20\" shaded-background=true ! "
    "clockoverlay time-format=\"%H:%M:%S\" valignment=bottom halignment=right "
    "font-desc=\"Monospace Bold 18\" shaded-background=true ! "
    "videoconvert ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 bitrate=700 ! h264parse name=pictures";

// A quiet tick a second, in AAC; `pitch` tells tracks apart.
std::string Sound(int pitch) {
  return "audiotestsrc is-live=true wave=ticks volume=0.3 freq=" + std::to_string(pitch) +
         " ! audioconvert ! avenc_aac ! aacparse";
}

std::string Description(Stream stream) {
  const std::string picture = kPicture;
  switch (stream) {
    case Stream::kHls:
      return picture + " ! hls.video " + Sound(660) +
             " ! hls.audio hlssink2 name=hls target-duration=2 max-files=8 playlist-length=5";
    case Stream::kTransportStream:
      return "mpegtsmux name=mux alignment=7 ! appsink name=out sync=false " + picture + " ! mux. " + Sound(660) +
             " ! mux.";
    case Stream::kTwoLanguages:
      return "mpegtsmux name=mux alignment=7 ! appsink name=out sync=false " + picture + " ! mux. " + Sound(660) +
             " ! taginject tags=\"language-code=jpn\" ! mux. " + Sound(880) +
             " ! taginject tags=\"language-code=eng\" ! mux.";
    case Stream::kRadio:
      return "audiotestsrc is-live=true wave=sine freq=330 volume=0.15 ! audioconvert ! "
             "lamemp3enc target=bitrate bitrate=96 cbr=true ! appsink name=out sync=false";
    case Stream::kDead: break;
  }
  return {};
}

// ---- one channel's stream ----

// The bytes of a plain stream as its encoder hands them out: the last few
// pieces, numbered, for each viewer to read from its own place.
struct Broadcast {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<std::string> pieces;
  std::uint64_t firstNumber = 0;  // of pieces.front()
  // The newest piece a picture can start from: the muxer marks none, so
  // the piece after a key frame went into it.
  std::optional<std::uint64_t> lastKeyFrame;
  bool keyFrameComing = false;
  bool over = false;  // the encoder stopped: its viewers leave

  std::uint64_t End() const { return firstNumber + pieces.size(); }
};

struct Live {
  explicit Live(const DemoChannel& c, fs::path f) : channel(c), folder(std::move(f)) {}

  const DemoChannel& channel;
  const fs::path folder;  // HLS: where the segments and the playlist are written
  std::mutex mutex;       // guards what follows
  GstElement* pipeline = nullptr;
  int viewers = 0;  // requests being answered
  Clock::time_point lastAsked;
  Broadcast broadcast;
};

GstFlowReturn TakePiece(GstAppSink* sink, gpointer data) {
  Broadcast& broadcast = *static_cast<Broadcast*>(data);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_EOS;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    {
      std::lock_guard lock(broadcast.mutex);
      if (broadcast.keyFrameComing) {
        broadcast.lastKeyFrame = broadcast.End();
        broadcast.keyFrameComing = false;
      }
      broadcast.pieces.emplace_back(reinterpret_cast<const char*>(map.data), map.size);
      if (broadcast.pieces.size() > kKeptPieces) {
        broadcast.pieces.pop_front();
        ++broadcast.firstNumber;
      }
    }
    broadcast.arrived.notify_all();
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

GstPadProbeReturn NoteKeyFrame(GstPad*, GstPadProbeInfo* info, gpointer data) {
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  if (buffer && !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT)) {
    Broadcast& broadcast = *static_cast<Broadcast*>(data);
    std::lock_guard lock(broadcast.mutex);
    broadcast.keyFrameComing = true;
  }
  return GST_PAD_PROBE_OK;
}

void SetProperty(GstElement* pipeline, const char* element, const char* property, const std::string& value) {
  if (GstElement* found = gst_bin_get_by_name(GST_BIN(pipeline), element)) {
    g_object_set(found, property, value.c_str(), nullptr);
    gst_object_unref(found);
  }
}

// With the live record's lock held: the channel's pipeline running,
// unless it could not be made.
bool Start(Live& live) {
  if (live.pipeline) return true;
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(Description(live.channel.stream).c_str(), &error);
  if (error) {
    std::fprintf(stderr, "znv: the demo cannot encode %s: %s\n", live.channel.name, error->message);
    g_clear_error(&error);
    if (pipeline) gst_object_unref(pipeline);
    return false;
  }
  SetProperty(pipeline, "label", "text", live.channel.name);
  if (live.channel.stream == Stream::kHls) {
    std::error_code ignored;
    fs::remove_all(live.folder, ignored);
    fs::create_directories(live.folder, ignored);
    SetProperty(pipeline, "hls", "location", (live.folder / "seg%05d.ts").string());
    SetProperty(pipeline, "hls", "playlist-location", (live.folder / "index.m3u8").string());
  } else if (GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out")) {
    {
      std::lock_guard lock(live.broadcast.mutex);
      live.broadcast.over = false;
    }
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = TakePiece;
    gst_app_sink_set_callbacks(GST_APP_SINK(out), &callbacks, &live.broadcast, nullptr);
    gst_object_unref(out);
    if (GstElement* pictures = gst_bin_get_by_name(GST_BIN(pipeline), "pictures")) {
      GstPad* pad = gst_element_get_static_pad(pictures, "src");
      gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, NoteKeyFrame, &live.broadcast, nullptr);
      gst_object_unref(pad);
      gst_object_unref(pictures);
    }
  }
  if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    std::fprintf(stderr, "znv: the demo cannot encode %s\n", live.channel.name);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return false;
  }
  live.pipeline = pipeline;
  return true;
}

// With the live record's lock held.
void Stop(Live& live) {
  if (!live.pipeline) return;
  gst_element_set_state(live.pipeline, GST_STATE_NULL);
  gst_object_unref(live.pipeline);
  live.pipeline = nullptr;
  {
    std::lock_guard lock(live.broadcast.mutex);
    Broadcast& b = live.broadcast;
    b.over = true;
    b.firstNumber = b.End();
    b.pieces.clear();
    b.lastKeyFrame.reset();
    b.keyFrameComing = false;
  }
  live.broadcast.arrived.notify_all();
  std::error_code ignored;
  fs::remove_all(live.folder, ignored);
}

// An error stops the pipeline; the next request starts it afresh.
bool Failed(Live& live) {
  GstBus* bus = gst_element_get_bus(live.pipeline);
  GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
  gst_object_unref(bus);
  if (!message) return false;
  GError* error = nullptr;
  gst_message_parse_error(message, &error, nullptr);
  std::fprintf(stderr, "znv: the demo's %s stopped: %s\n", live.channel.name, error ? error->message : "?");
  g_clear_error(&error);
  gst_message_unref(message);
  return true;
}

// A whole media playlist with its first segments, or nothing yet: the
// encoder rewrites the file in place.
std::optional<std::string> ReadyPlaylist(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), {}};
  std::size_t segments = 0;
  for (std::size_t at = text.find("#EXTINF"); at != std::string::npos; at = text.find("#EXTINF", at + 1)) ++segments;
  if (text.starts_with("#EXTM3U") && segments >= kFirstSegments && text.ends_with(".ts\n")) return text;
  return std::nullopt;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The current song of a radio, as an ICY metadata block: a length byte in
// sixteens, then the text padded with NULs.
std::string TitleBlock() {
  const auto songs = std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()) / kSongLength;
  std::string text = std::string("StreamTitle='") + kSongs[songs % std::size(kSongs)] + "';";
  text.resize((text.size() + 15) / 16 * 16, '\0');
  return static_cast<char>(text.size() / 16) + text;
}

}  // namespace

struct DemoStreams::Impl {
  explicit Impl(std::chrono::milliseconds idle) : idleAfter(idle) {}

  // One request of a plain stream, for as long as it is answered.
  struct Viewer {
    Impl& streams;
    Live& live;
    bool titles;
    std::uint64_t next = 0;  // the piece it reads next
    int untilTitle = kIcyInterval;
    ~Viewer() { streams.Leave(live); }
  };

  const std::chrono::milliseconds idleAfter;
  fs::path folder;
  std::vector<std::unique_ptr<Live>> lives;
  std::atomic<bool> closing{false};
  std::mutex watchMutex;
  std::condition_variable watchWake;
  bool encoding = false;  // guarded by watchMutex
  std::thread watcher;

  Live* Find(int id) {
    for (auto& live : lives)
      if (live->channel.id == id) return live.get();
    return nullptr;
  }

  // Stops each pipeline nobody has asked for a while, or that failed.
  // While anything is encoded, a look four times a second; while nothing
  // is, a sleep until something starts.
  void WatchIdle() {
    std::unique_lock wait(watchMutex);
    while (!closing) {
      if (encoding)
        watchWake.wait_for(wait, std::chrono::milliseconds(250));
      else
        watchWake.wait(wait, [this] { return closing || encoding; });
      int running = 0;
      for (auto& live : lives) {
        std::lock_guard lock(live->mutex);
        if (live->pipeline && (Failed(*live) || (live->viewers == 0 && Clock::now() - live->lastAsked > idleAfter)))
          Stop(*live);
        running += live->pipeline != nullptr;
      }
      encoding = running > 0;
    }
  }

  // Marks the channel asked for, and has it encoded; a request answered
  // keeps it encoded until it Leaves.
  bool Ask(Live& live) {
    {
      std::lock_guard lock(live.mutex);
      live.lastAsked = Clock::now();
      if (!Start(live)) return false;
      ++live.viewers;
    }
    {
      std::lock_guard wake(watchMutex);
      encoding = true;
    }
    watchWake.notify_all();
    return true;
  }

  void Leave(Live& live) {
    std::lock_guard lock(live.mutex);
    --live.viewers;
    live.lastAsked = Clock::now();
  }

  void ServeHls(Live& live, const std::string& name, httplib::Response& response) {
    if (!Ask(live)) {
      response.status = 503;
      return;
    }
    // Waiting for the first segments counts as watching.
    struct Leaving {
      Impl& streams;
      Live& live;
      ~Leaving() { streams.Leave(live); }
    } leaving{*this, live};
    if (name == "index.m3u8") {
      const auto limit = Clock::now() + kFirstSegmentsLimit;
      std::optional<std::string> playlist;
      while (!(playlist = ReadyPlaylist(live.folder / name)) && !closing && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!playlist) {
        response.status = 503;
        return;
      }
      response.set_header("Cache-Control", "no-cache");
      response.set_content(*playlist, "application/vnd.apple.mpegurl");
      return;
    }
    std::string segment = ReadFile(live.folder / name);
    if (segment.empty()) {
      response.status = 404;
      return;
    }
    response.set_content(std::move(segment), "video/mp2t");
  }

  // A plain stream from where its pictures can start, as it is encoded,
  // for as long as the viewer reads; a radio's with titles when asked.
  void ServePlain(Live& live, bool titles, httplib::Response& response) {
    if (!Ask(live)) {
      response.status = 503;
      return;
    }
    auto viewer = std::make_shared<Viewer>(*this, live, titles);
    {
      std::lock_guard lock(live.broadcast.mutex);
      const Broadcast& b = live.broadcast;
      viewer->next = b.lastKeyFrame ? std::max(*b.lastKeyFrame, b.firstNumber) : b.End();
    }
    const bool radio = live.channel.stream == Stream::kRadio;
    if (radio) {
      response.set_header("icy-name", live.channel.name);
      if (titles) response.set_header("icy-metaint", std::to_string(kIcyInterval));
    }
    response.set_chunked_content_provider(radio ? "audio/mpeg" : "video/mp2t",
                                          [this, viewer](std::size_t, httplib::DataSink& sink) {
                                            return Send(*viewer, sink);
                                          });
  }

  bool Send(Viewer& viewer, httplib::DataSink& sink) {
    Broadcast& broadcast = viewer.live.broadcast;
    std::string bytes;
    {
      std::unique_lock lock(broadcast.mutex);
      broadcast.arrived.wait_for(lock, kViewerWait,
                                 [&] { return broadcast.over || closing || broadcast.End() > viewer.next; });
      if (broadcast.over || closing) return false;
      // A viewer that fell behind what is kept goes on from the oldest kept.
      viewer.next = std::max(viewer.next, broadcast.firstNumber);
      for (; viewer.next < broadcast.End(); ++viewer.next) bytes += broadcast.pieces[viewer.next - broadcast.firstNumber];
    }
    if (bytes.empty()) return sink.is_writable();
    if (viewer.titles) bytes = WithTitles(viewer, bytes);
    return sink.write(bytes.data(), bytes.size());
  }

  static std::string WithTitles(Viewer& viewer, std::string_view sound) {
    std::string out;
    while (!sound.empty()) {
      const std::size_t piece = std::min<std::size_t>(sound.size(), static_cast<std::size_t>(viewer.untilTitle));
      out.append(sound.substr(0, piece));
      sound.remove_prefix(piece);
      viewer.untilTitle -= static_cast<int>(piece);
      if (viewer.untilTitle == 0) {
        out += TitleBlock();
        viewer.untilTitle = kIcyInterval;
      }
    }
    return out;
  }
};

DemoStreams::DemoStreams(std::chrono::milliseconds idleAfter) : impl_(std::make_unique<Impl>(idleAfter)) {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  std::string folder = (fs::temp_directory_path() / "znv-demo-XXXXXX").string();
  if (mkdtemp(folder.data())) impl_->folder = folder;
  for (const DemoChannel& channel : DemoChannels())
    if (channel.stream != Stream::kDead)
      impl_->lives.push_back(std::make_unique<Live>(channel, impl_->folder / std::to_string(channel.id)));
  impl_->watcher = std::thread([impl = impl_.get()] { impl->WatchIdle(); });
}

DemoStreams::~DemoStreams() {
  {
    std::lock_guard wake(impl_->watchMutex);
    impl_->closing = true;
  }
  impl_->watchWake.notify_all();
  impl_->watcher.join();
  for (auto& live : impl_->lives) {
    std::lock_guard lock(live->mutex);
    Stop(*live);
  }
  std::error_code ignored;
  if (!impl_->folder.empty()) fs::remove_all(impl_->folder, ignored);
}

void DemoStreams::Close() {
  {
    std::lock_guard wake(impl_->watchMutex);
    impl_->closing = true;
  }
  impl_->watchWake.notify_all();
  for (auto& live : impl_->lives) live->broadcast.arrived.notify_all();
}

void DemoStreams::Serve(httplib::Server& server) {
  Impl& streams = *impl_;
  server.Get(R"(/live/(\d+)/(index\.m3u8|seg\d+\.ts))", [&streams](const httplib::Request& request,
                                                                 httplib::Response& response) {
    Live* live = streams.Find(std::atoi(request.matches[1].str().c_str()));
    if (!live || live->channel.stream != Stream::kHls) {
      response.status = 404;
      return;
    }
    streams.ServeHls(*live, request.matches[2], response);
  });
  server.Get(R"(/live/(\d+)\.(ts|mp3))", [&streams](const httplib::Request& request, httplib::Response& response) {
    Live* live = streams.Find(std::atoi(request.matches[1].str().c_str()));
    const bool radio = request.matches[2] == "mp3";
    if (!live || live->channel.stream == Stream::kHls || (live->channel.stream == Stream::kRadio) != radio) {
      response.status = 404;
      return;
    }
    streams.ServePlain(*live, radio && request.get_header_value("Icy-MetaData") == "1", response);
  });
}

int DemoStreams::Encoding() const {
  int running = 0;
  for (auto& live : impl_->lives) {
    std::lock_guard lock(live->mutex);
    running += live->pipeline != nullptr;
  }
  return running;
}
