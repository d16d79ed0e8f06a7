/*
 * Plays one channel's stream with a GStreamer playbin3 and draws it into a GTK overlay: black
 * curtain, audio-only logo and title, status words with a retry button, volume level and a control
 * bar. Play, Retry and BackToLive lead to Impl::Start, which sets the headers and URI, starts the
 * pipeline and a 250 ms Tick. Bus messages arrive on the main loop through OnMessage and move
 * `phase` among connecting, buffering, playing, failed and ended; a failure after playback began
 * is retried once through Interrupt. Two callbacks run on streaming threads: OnSourceSetup, which
 * reads `headers` under `headersMutex`, and OnPicture, which sends its work to the window thread
 * tagged with `generation`.
 */
#include "app/media/StreamPlayer.h"

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <regex>

namespace {

using Clock = std::chrono::steady_clock;

// How often Tick samples the position and checks the start and stall limits.
constexpr int kTickMs = 250;
// How long the bar stays after pointer movement; it is hidden only in full screen.
constexpr int kBarShowsMs = 3000;
// How long the volume or mute label stays after a key or wheel change.
constexpr int kLevelShowsMs = 1200;
// The audio-only logo is scaled to fit inside a square of this many pixels.
constexpr int kLogoSize = 128;
// A stream may carry a track nothing here can play (teletext, say) and
// still play; a part missing before anything plays is given this long.
constexpr int kMissingPartGraceMs = 2000;

constexpr char kStyle[] = R"(
  .player-curtain { background-color: #000000; }
  .player-words-box { background-color: rgba(0, 0, 0, 0.65); border-radius: 6px; padding: 8px 14px; }
  .player-words { color: #ffffff; font-size: 14px; }
  .player-title { color: #ffffff; font-size: 16px; font-weight: bold; }
  .player-bar { background-color: rgba(0, 0, 0, 0.65); padding: 2px 6px; }
  .player-bar > label { color: #ffffff; }
)";

// Addresses GStreamer accepts as URIs pass unchanged; anything else is treated as a file path. If
// that conversion fails, the address is returned as it was.
std::string Uri(const std::string& address) {
  if (gst_uri_is_valid(address.c_str())) return address;
  gchar* uri = gst_filename_to_uri(address.c_str(), nullptr);
  std::string result = uri ? uri : address;
  g_free(uri);
  return result;
}

// Sources differ by scheme; only some have `user-agent` or `extra-headers`, so each property is
// looked up before it is set.
bool HasProperty(GObject* object, const char* name) {
  return g_object_class_find_property(G_OBJECT_GET_CLASS(object), name) != nullptr;
}

// Why a stream fails, in the viewer's words: the HTTP status when the
// server gave one, else what kind of failure GStreamer reports. A network
// source that fails before any answer says no more than that it stopped.
std::string FailureWords(const GError* error, const std::string& debug, const std::string& missingPart,
                         bool fromNetwork) {
  // A missing plugin already noted explains the failure better than the error that followed it, so
  // it comes first.
  if (!missingPart.empty()) return missingPart;
  const std::string said = std::string(error->message) + "\n" + debug;
  // The status must be in parentheses and be a 4xx or 5xx code. For example, "... (404) ..." in
  // the message or debug text gives "HTTP 404", while a bare "404" is not matched.
  static const std::regex status(R"(\((4\d\d|5\d\d)\))");
  if (std::smatch m; std::regex_search(said, m, status)) return "HTTP " + m[1].str();
  // These phrases are looked for in the joined message and debug text, in this order, before the
  // domain and code are checked.
  if (said.find("refused") != std::string::npos) return "无法连接：连接被拒绝";
  if (said.find("fragment") != std::string::npos) return "分段无法读取";
  if (said.find("resolve") != std::string::npos) return "无法连接：找不到服务器";
  // The network source reports a generic stream failure when no answer ever came; only for that
  // source does it mean the connection failed.
  if (fromNetwork && error->domain == GST_STREAM_ERROR && error->code == GST_STREAM_ERROR_FAILED) return "无法连接";
  if (error->domain == GST_RESOURCE_ERROR) {
    if (error->code == GST_RESOURCE_ERROR_NOT_FOUND || error->code == GST_RESOURCE_ERROR_OPEN_READ ||
        error->code == GST_RESOURCE_ERROR_OPEN_READ_WRITE)
      return "无法连接";
    if (error->code == GST_RESOURCE_ERROR_READ) return "读取中断";
  }
  // Any other stream-domain error ends here with the generic "no playable stream" words.
  if (error->domain == GST_STREAM_ERROR) {
    if (error->code == GST_STREAM_ERROR_CODEC_NOT_FOUND) return "不支持的格式";
    if (error->code == GST_STREAM_ERROR_DECODE) return "无法解码";
    return "没有可播放的流";
  }
  if (error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN) return "不支持的格式";
  // With no known category, GStreamer's own message is shown as it is.
  return error->message;
}

}  // namespace

// Holds all player state. The GTK members are touched only on the window's thread, as are the bus
// watch and timeout callbacks; only `headers` (under the mutex), `pictureSeen` and `generation`
// are reached from streaming threads.
struct StreamPlayer::Impl {
  explicit Impl(Jobs& jobs) : jobs(jobs) {}
  // Set by the constructor right after construction, before the widgets' signal handlers can run.
  StreamPlayer* owner = nullptr;
  Jobs& jobs;
  PlayerLimits limits;
  GstElement* playbin = nullptr;
  GtkWidget* root = nullptr;  // an event box over everything, for the pointer
  GtkWidget* videoArea = nullptr;
  // Black over the video from the moment a stream is asked for or stopped
  // until the new stream's first picture: the sink keeps showing the last
  // frame it drew, which must never stand under another channel's name.
  GtkWidget* curtain = nullptr;
  GtkWidget* wordsBox = nullptr;
  GtkWidget* words = nullptr;
  GtkWidget* retry = nullptr;
  GtkWidget* audioBox = nullptr;
  GtkWidget* logo = nullptr;
  GtkWidget* titleLabel = nullptr;
  GtkWidget* bar = nullptr;
  GtkWidget* muteButton = nullptr;
  GtkWidget* volumeScale = nullptr;
  GtkWidget* level = nullptr;  // the volume for a moment after a key or the wheel changed it
  // A past programme's time bar: where it is, in the times it was shown.
  GtkWidget* programmeBox = nullptr;
  GtkWidget* programmeScale = nullptr;
  GtkWidget* programmeClock = nullptr;
  bool movingScale = false;  // the scale follows the stream, not the user
  // GLib source ids; 0 means none is pending. Each callback zeroes its own id before doing
  // anything that might remove sources.
  guint busWatch = 0, ticker = 0, barHider = 0, missingGrace = 0, levelHider = 0;

  // The stream last asked for. Start reads its address and headers, ShowLogo its logo and the
  // programme bar its programme.
  StreamToPlay stream;
  // The request headers, read by source-setup on a streaming thread.
  std::mutex headersMutex;
  StreamHeaders headers;

  // Messages and callbacks arriving in the stopped, failed or ended phase are ignored by
  // OnMessage.
  Phase phase = Phase::kStopped;
  // `message` mirrors the words on screen and is what onHalted receives.
  std::string message, title;
  std::string missingPart;  // in words, when GStreamer lacks what the stream needs
  bool audioOnly = false;
  // True when the pipeline reported NO_PREROLL on start; such streams are never paused to buffer.
  bool live = false;
  bool pausedToBuffer = false;
  bool started = false;  // the position has moved since this start
  bool retried = false;  // a mid-play failure was started again once
  bool fullScreen = false;
  // -1 until Tick reads a position, so the first positive position counts as progress.
  std::int64_t lastPosition = -1;
  Clock::time_point startedAt, lastProgress;
  // Reset by each Start; the first buffer at the sink flips it, and later buffers skip the
  // window-thread job.
  std::atomic<bool> pictureSeen{false};
  // Cancelled with the player: what the window's thread is told later is
  // dropped then.
  CancelToken alive;
  // Increased on every stop, so work queued for the window thread under an older value is dropped.
  std::atomic<unsigned> generation{0};

  // An empty text hides the whole box. With no button name the retry button is hidden, and its old
  // label stays unchanged until a name is given.
  void ShowWords(const std::string& text, const char* button = nullptr) {
    message = text;
    gtk_label_set_text(GTK_LABEL(words), text.c_str());
    gtk_widget_set_visible(wordsBox, !text.empty());
    if (button) gtk_button_set_label(GTK_BUTTON(retry), button);
    gtk_widget_set_visible(retry, button != nullptr);
  }

  void ShowAudioOnly(bool on) {
    audioOnly = on;
    gtk_widget_set_visible(audioBox, on);
  }

  void ShowLogo() {
    gtk_image_clear(GTK_IMAGE(logo));
    if (stream.logo.empty()) return;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    // Written in one call because the logo bytes are already whole in memory.
    const bool written = gdk_pixbuf_loader_write(loader, stream.logo.data(), stream.logo.size(), nullptr);
    // Closed once whatever the write gave: a loader must be closed before it goes.
    if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
      if (GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader)) {
        const int w = gdk_pixbuf_get_width(picture), h = gdk_pixbuf_get_height(picture);
        // Keeps the aspect ratio: a 256×64 logo gives scale min(0.5, 2) = 0.5 and becomes 128×32.
        // The max(1, …) keeps a very thin logo from reaching a zero size.
        const double scale = std::min(1.0 * kLogoSize / w, 1.0 * kLogoSize / h);
        GdkPixbuf* sized = gdk_pixbuf_scale_simple(picture, std::max(1, int(w * scale)), std::max(1, int(h * scale)),
                                                   GDK_INTERP_BILINEAR);
        gtk_image_set_from_pixbuf(GTK_IMAGE(logo), sized);
        g_object_unref(sized);
      }
    }
    g_object_unref(loader);
  }

  std::string ConnectingWords() const {
    return stream.name.empty() ? "正在连接…" : "正在连接 " + stream.name + "…";
  }

  // Whatever the last start left waiting goes with it.
  void Start() {
    // Stops the old pipeline and removes its ticker and grace timer, and shows the curtain, so
    // nothing from the previous start can act on this one.
    Halt();
    {
      // Copied under the lock because OnSourceSetup reads `headers` on a streaming thread once the
      // pipeline runs.
      std::lock_guard lock(headersMutex);
      headers = stream.headers;
    }
    g_object_set(playbin, "uri", Uri(stream.address).c_str(), nullptr);
    phase = Phase::kConnecting;
    missingPart.clear();
    title.clear();
    gtk_label_set_text(GTK_LABEL(titleLabel), "");
    ShowAudioOnly(false);
    pausedToBuffer = false;
    started = false;
    lastPosition = -1;
    pictureSeen = false;
    startedAt = lastProgress = Clock::now();
    ShowWords(ConnectingWords());
    // Hides the programme bar for a live channel, or resets it to the programme's start.
    ShowProgrammeBar();
    const GstStateChangeReturn result = gst_element_set_state(playbin, GST_STATE_PLAYING);
    // A NO_PREROLL result is how GStreamer marks a live source; OnBuffering relies on this flag.
    live = result == GST_STATE_CHANGE_NO_PREROLL;
    // Set after the pipeline starts; Halt above removed any earlier ticker, so at most one runs.
    ticker = g_timeout_add(kTickMs, Tick, this);
  }

  void Halt() {
    StopPipeline();
    // Covers the sink's last frame until OnPicture lifts it for the next stream.
    gtk_widget_set_visible(curtain, TRUE);
  }

  // The stream stopped and nothing of it to come; the widgets are left as
  // they are (at the end they may be gone with their window).
  void StopPipeline() {
    // Set to NULL first so no further buffers or messages come from this run. The generation bump
    // then voids any picture job already queued.
    gst_element_set_state(playbin, GST_STATE_NULL);
    ++generation;
    if (ticker) g_source_remove(ticker);
    ticker = 0;
    if (missingGrace) g_source_remove(missingGrace);
    missingGrace = 0;
  }

  // Halted runs last, so onHalted sees the failure words already in `message`.
  void Fail(const std::string& why) {
    Halt();
    phase = Phase::kFailed;
    ShowWords("无法播放：" + why, "重试");
    Halted();
  }

  void Halted() {
    if (owner->onHalted) owner->onHalted(message);
  }

  // A failure after the stream played: started again once, then shown.
  void Interrupt(const std::string& why) {
    // Clears nothing itself. Retry and Play reset `retried`, so every user start gets one
    // automatic restart.
    if (retried) return Fail(why);
    retried = true;
    Start();
    // Placed after Start, which put up the connecting words, to replace them with the interruption
    // notice.
    ShowWords("播放中断，正在重试…");
  }

  // Called from Tick on each position change. It leaves the buffering phase alone while paused to
  // buffer, so the buffering words stay until OnBuffering resumes.
  void Progressed() {
    lastProgress = Clock::now();
    started = true;
    if (phase == Phase::kConnecting || (phase == Phase::kBuffering && !pausedToBuffer)) {
      phase = Phase::kPlaying;
      ShowWords("");
    }
  }

  // ---- a past programme ----

  bool WatchingAgain() const { return !stream.programme.title.empty(); }

  // Runs on every Start. The scale covers the programme's length in seconds, at least 1, so a
  // programme of 3600 s gives 0..3600.
  void ShowProgrammeBar() {
    gtk_widget_set_visible(programmeBox, WatchingAgain());
    if (!WatchingAgain()) return;
    // The guard makes the scale's value-changed handler skip Seek while the code itself moves the
    // scale.
    movingScale = true;
    gtk_range_set_range(GTK_RANGE(programmeScale), 0,
                        static_cast<double>(std::max<std::int64_t>(1, stream.programme.stop - stream.programme.start)));
    gtk_range_set_value(GTK_RANGE(programmeScale), 0);
    movingScale = false;
    ShowProgrammeClock(0);
  }

  // Seconds are counted from the programme's start time. 90.5 s into a programme that began at
  // 20:00:00 shows 20:01:30, next to the stop time.
  void ShowProgrammeClock(double seconds) {
    const auto clock = [](std::int64_t time) {
      const std::time_t t = static_cast<std::time_t>(time);
      std::tm local{};
      localtime_r(&t, &local);
      char text[16];
      std::strftime(text, sizeof text, "%H:%M:%S", &local);
      return std::string(text);
    };
    const std::string text = stream.programme.title + "  " +
                             clock(stream.programme.start + static_cast<std::int64_t>(seconds)) + " / " +
                             clock(stream.programme.stop);
    gtk_label_set_text(GTK_LABEL(programmeClock), text.c_str());
  }

  void FollowProgramme(gint64 position) {
    if (!WatchingAgain()) return;
    // Positions are nanoseconds (GST_SECOND per second); the scale and clock work in seconds.
    const double seconds = static_cast<double>(position) / GST_SECOND;
    movingScale = true;
    gtk_range_set_value(GTK_RANGE(programmeScale), seconds);
    movingScale = false;
    ShowProgrammeClock(seconds);
  }

  void Seek(double seconds) {
    const double end = static_cast<double>(stream.programme.stop - stream.programme.start);
    // Keeps the seek at least one second before the end. For a 3600 s programme, 5000 becomes 3599
    // and -10 becomes 0; a zero-length programme always seeks to 0.
    seconds = std::clamp(seconds, 0.0, std::max(0.0, end - 1));
    gst_element_seek_simple(playbin, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                            static_cast<gint64>(seconds * GST_SECOND));
    // A seek's new position takes a moment: no stall meanwhile.
    lastProgress = Clock::now();
  }

  // Runs every kTickMs on the main loop. Progress is a position change greater than zero; without
  // one, the start limit applies before playback and the stall limit after.
  static gboolean Tick(gpointer data) {
    auto* self = static_cast<Impl*>(data);
    gint64 position = -1;
    if (gst_element_query_position(self->playbin, GST_FORMAT_TIME, &position) && position != self->lastPosition &&
        position > 0) {
      self->lastPosition = position;
      self->Progressed();
      self->FollowProgramme(position);
    }
    const auto now = Clock::now();
    const auto since = [now](Clock::time_point t) {
      return std::chrono::duration_cast<std::chrono::milliseconds>(now - t).count();
    };
    if (!self->started && since(self->startedAt) > self->limits.startMs) {
      // Zeroed before Fail: Fail→Halt→StopPipeline would otherwise remove this very source, which
      // is ended by returning G_SOURCE_REMOVE instead.
      self->ticker = 0;
      // The limit is shown in whole seconds, rounded down: a startMs of 2500 reads as 2.
      self->Fail(std::to_string(self->limits.startMs / 1000) + " 秒内没有收到可播放的数据");
      return G_SOURCE_REMOVE;
    }
    if (self->started && since(self->lastProgress) > self->limits.stallMs) {
      // Zeroed for the same reason. Interrupt may call Start, which adds a new ticker; returning
      // REMOVE ends only this one.
      self->ticker = 0;
      self->Interrupt(std::to_string(self->limits.stallMs / 1000) + " 秒没有收到新的数据");
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
  }

  // A stream with an end is paused while it buffers. A live one is not:
  // paused, it falls behind the live edge and freezes on its first
  // picture (and a live HLS stream paused so cannot be stopped cleanly).
  void OnBuffering(int percent) {
    // Any buffering message counts as progress, so a stream that buffers slowly is not taken for a
    // stall.
    lastProgress = Clock::now();
    if (live || !HasEnd()) return;
    if (percent < 100) {
      // Paused only on the first message below 100%; later percentages just update the words.
      if (!pausedToBuffer) gst_element_set_state(playbin, GST_STATE_PAUSED);
      pausedToBuffer = true;
      phase = Phase::kBuffering;
      ShowWords("正在缓冲 " + std::to_string(percent) + "%");
    } else if (pausedToBuffer) {
      pausedToBuffer = false;
      gst_element_set_state(playbin, GST_STATE_PLAYING);
      // If nothing had played yet, the connecting words return and the phase is left for
      // Progressed to set.
      if (started) phase = Phase::kPlaying;
      ShowWords(started ? "" : ConnectingWords());
    }
  }

  // A known positive duration marks a stream with an end; live streams usually report none.
  bool HasEnd() const {
    gint64 duration = -1;
    return gst_element_query_duration(playbin, GST_FORMAT_TIME, &duration) && duration > 0;
  }

  void OnEnd() {
    // End-of-stream without a duration means a live stream stopped, which counts as an
    // interruption and so is restarted once.
    if (!HasEnd()) return Interrupt("流已结束");
    Halt();
    phase = Phase::kEnded;
    ShowWords("播放结束", "重新播放");
    Halted();
  }

  void OnStreamsSelected(GstMessage* msg) {
    GstStreamCollection* collection = nullptr;
    gst_message_parse_streams_selected(msg, &collection);
    bool video = false, audio = false;
    // Each selected stream is returned with a reference, so each is released after its type is
    // read.
    for (guint i = 0; i < gst_message_streams_selected_get_size(msg); ++i) {
      GstStream* s = gst_message_streams_selected_get_stream(msg, i);
      const GstStreamType type = gst_stream_get_stream_type(s);
      video |= (type & GST_STREAM_TYPE_VIDEO) != 0;
      audio |= (type & GST_STREAM_TYPE_AUDIO) != 0;
      gst_object_unref(s);
    }
    if (collection) gst_object_unref(collection);
    // The logo is loaded only for audio-only streams; the box is shown or hidden either way.
    if (audio && !video) ShowLogo();
    ShowAudioOnly(audio && !video);
  }

  // What is missing in words: a stream that is no media at all (a web
  // page, say) is named by its type, a format by GStreamer's description.
  void OnMissingPart(GstMessage* msg) {
    // Only the first missing part is kept, and only that one can arm the grace timer.
    if (!missingPart.empty()) return;
    const GstStructure* s = gst_message_get_structure(msg);
    std::string type;
    // The caps in `detail` name what could not be handled, for example "text/html" when a web page
    // is served.
    if (const GValue* detail = gst_structure_get_value(s, "detail"); detail && GST_VALUE_HOLDS_CAPS(detail)) {
      const GstCaps* caps = gst_value_get_caps(detail);
      if (gst_caps_get_size(caps) > 0) type = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    }
    // A type outside audio/, video/ and application/ means the address served something that is
    // not media at all.
    const bool media = type.starts_with("audio/") || type.starts_with("video/") || type.starts_with("application/");
    if (!media && !type.empty()) {
      missingPart = "不是可播放的流（" + type + "）";
    } else {
      gchar* what = gst_missing_plugin_message_get_description(msg);
      // GStreamer's description is preferred; the caps name, possibly empty, stands in when it
      // gives none.
      missingPart = std::string("不支持的格式：") + (what ? what : type.c_str());
      g_free(what);
    }
    // After playback has begun, the part is only noted, for the words of a later failure.
    if (started || missingGrace) return;
    missingGrace = g_timeout_add(kMissingPartGraceMs, [](gpointer data) {
      auto* self = static_cast<Impl*>(data);
      // Zeroed before Fail, which would otherwise remove this running source through StopPipeline.
      self->missingGrace = 0;
      if (!self->started) self->Fail(self->missingPart);
      return G_SOURCE_REMOVE;
    }, this);
  }

  void OnTags(GstMessage* msg) {
    GstTagList* tags = nullptr;
    gst_message_parse_tag(msg, &tags);
    gchar* text = nullptr;
    // Only a non-empty title replaces the shown one; Start clears it for each new stream.
    if (gst_tag_list_get_string(tags, GST_TAG_TITLE, &text) && text && *text) {
      title = text;
      gtk_label_set_text(GTK_LABEL(titleLabel), text);
    }
    g_free(text);
    gst_tag_list_unref(tags);
  }

  static gboolean OnMessage(GstBus*, GstMessage* msg, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // The bus can still hold messages sent before the pipeline was halted; they must not fail or
    // restart a player that has already stopped.
    if (self->phase == Phase::kStopped || self->phase == Phase::kFailed || self->phase == Phase::kEnded)
      return G_SOURCE_CONTINUE;
    switch (GST_MESSAGE_TYPE(msg)) {
      case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(msg, &error, &debug);
        GstElementFactory* kind = GST_IS_ELEMENT(GST_MESSAGE_SRC(msg))
                                      ? gst_element_get_factory(GST_ELEMENT(GST_MESSAGE_SRC(msg)))
                                      : nullptr;
        // Compared by factory name because FailureWords treats a generic stream failure from the
        // HTTP source as a failed connection.
        const bool fromNetwork = kind && std::string_view(GST_OBJECT_NAME(kind)) == "souphttpsrc";
        const std::string why = FailureWords(error, debug ? debug : "", self->missingPart, fromNetwork);
        g_error_free(error);
        g_free(debug);
        // Before any progress a failure is final; after it, Interrupt restarts once.
        if (self->started)
          self->Interrupt(why);
        else
          self->Fail(why);
        break;
      }
      case GST_MESSAGE_EOS:
        self->OnEnd();
        break;
      case GST_MESSAGE_BUFFERING: {
        int percent = 0;
        gst_message_parse_buffering(msg, &percent);
        self->OnBuffering(percent);
        break;
      }
      case GST_MESSAGE_STREAMS_SELECTED:
        self->OnStreamsSelected(msg);
        break;
      case GST_MESSAGE_TAG:
        self->OnTags(msg);
        break;
      case GST_MESSAGE_ELEMENT:
        if (gst_is_missing_plugin_message(msg)) self->OnMissingPart(msg);
        break;
      default:
        break;
    }
    return G_SOURCE_CONTINUE;
  }

  // On a streaming thread, before the first request of each source.
  static void OnSourceSetup(GstElement*, GstElement* source, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    std::lock_guard lock(self->headersMutex);
    GObject* object = G_OBJECT(source);
    if (!self->headers.userAgent.empty() && HasProperty(object, "user-agent"))
      g_object_set(object, "user-agent", self->headers.userAgent.c_str(), nullptr);
    if (!self->headers.referrer.empty() && HasProperty(object, "extra-headers")) {
      // The referrer goes out as a "Referer" request header, the spelling HTTP uses.
      GstStructure* extra = gst_structure_new("extra-headers", "Referer", G_TYPE_STRING,
                                              self->headers.referrer.c_str(), nullptr);
      g_object_set(object, "extra-headers", extra, nullptr);
      gst_structure_free(extra);
    }
  }

  // On a streaming thread: the first picture of a start reaches the sink.
  static GstPadProbeReturn OnPicture(GstPad*, GstPadProbeInfo*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (self->pictureSeen.exchange(true)) return GST_PAD_PROBE_OK;
    // The word may reach the window's thread after the player is gone, or
    // after another start: it is dropped then.
    self->jobs.ToWindow(self->alive, [self, generation = self->generation.load()] {
      if (generation != self->generation) return;
      gtk_widget_set_visible(self->curtain, FALSE);
      if (self->owner->onFirstPicture) self->owner->onFirstPicture();
    });
    return GST_PAD_PROBE_OK;
  }

  void ShowLevelForAWhile() {
    const bool mutedNow = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(muteButton));
    // Rounded to the nearest percent: a scale value of 49.6 shows 50%.
    const int percent = static_cast<int>(gtk_range_get_value(GTK_RANGE(volumeScale)) + 0.5);
    gtk_label_set_text(GTK_LABEL(level), mutedNow ? "静音" : ("音量 " + std::to_string(percent) + "%").c_str());
    gtk_widget_set_visible(level, TRUE);
    // A repeat key press restarts the hide timer instead of adding a second one.
    if (levelHider) g_source_remove(levelHider);
    levelHider = g_timeout_add(kLevelShowsMs, [](gpointer data) {
      auto* self = static_cast<Impl*>(data);
      self->levelHider = 0;
      gtk_widget_set_visible(self->level, FALSE);
      return G_SOURCE_REMOVE;
    }, this);
  }

  void ShowBarForAWhile() {
    gtk_widget_set_visible(bar, TRUE);
    // Out of full screen the bar always stays visible, so no hide timer is set.
    if (!fullScreen) return;
    if (barHider) g_source_remove(barHider);
    barHider = g_timeout_add(kBarShowsMs, [](gpointer data) {
      auto* self = static_cast<Impl*>(data);
      self->barHider = 0;
      // Checks again in case full screen ended while the timer waited.
      if (self->fullScreen) gtk_widget_set_visible(self->bar, FALSE);
      return G_SOURCE_REMOVE;
    }, this);
  }

  void BuildWidgets(GstElement* videoSink) {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);

    // The gtksink creates its own drawing widget; g_object_get returns a reference, released after
    // the overlay holds the widget.
    g_object_get(videoSink, "widget", &videoArea, nullptr);
    gtk_widget_set_hexpand(videoArea, TRUE);
    gtk_widget_set_vexpand(videoArea, TRUE);
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), videoArea);
    g_object_unref(videoArea);

    curtain = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(curtain), "player-curtain");
    // With no_show_all set, a show_all on the window cannot reveal overlays that are meant to be
    // hidden; visibility stays with this code.
    gtk_widget_set_no_show_all(curtain, TRUE);
    gtk_widget_show(curtain);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), curtain);
    // Pass-through lets pointer movement over the curtain reach the event box, so the bar still
    // appears on a black screen.
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), curtain, TRUE);

    audioBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    logo = gtk_image_new();
    titleLabel = gtk_label_new("");
    gtk_label_set_line_wrap(GTK_LABEL(titleLabel), TRUE);
    gtk_label_set_justify(GTK_LABEL(titleLabel), GTK_JUSTIFY_CENTER);
    gtk_style_context_add_class(gtk_widget_get_style_context(titleLabel), "player-title");
    gtk_box_pack_start(GTK_BOX(audioBox), logo, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(audioBox), titleLabel, FALSE, FALSE, 0);
    gtk_widget_set_halign(audioBox, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(audioBox, GTK_ALIGN_CENTER);
    gtk_widget_show_all(audioBox);
    gtk_widget_set_no_show_all(audioBox, TRUE);
    gtk_widget_hide(audioBox);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), audioBox);

    wordsBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    words = gtk_label_new("");
    gtk_label_set_line_wrap(GTK_LABEL(words), TRUE);
    gtk_label_set_justify(GTK_LABEL(words), GTK_JUSTIFY_CENTER);
    gtk_style_context_add_class(gtk_widget_get_style_context(words), "player-words");
    gtk_style_context_add_class(gtk_widget_get_style_context(wordsBox), "player-words-box");
    retry = gtk_button_new_with_label("重试");
    gtk_widget_set_halign(retry, GTK_ALIGN_CENTER);
    // Routed through the public Retry, which resets `retried` before Start.
    g_signal_connect_swapped(retry, "clicked", G_CALLBACK(+[](StreamPlayer* player) { player->Retry(); }), owner);
    gtk_box_pack_start(GTK_BOX(wordsBox), words, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(wordsBox), retry, FALSE, FALSE, 0);
    gtk_widget_set_halign(wordsBox, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(wordsBox, GTK_ALIGN_END);
    gtk_widget_set_margin_bottom(wordsBox, 48);
    gtk_widget_show_all(wordsBox);
    gtk_widget_set_no_show_all(wordsBox, TRUE);
    gtk_widget_hide(wordsBox);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), wordsBox);

    level = gtk_label_new("");
    gtk_style_context_add_class(gtk_widget_get_style_context(level), "player-words");
    gtk_style_context_add_class(gtk_widget_get_style_context(level), "player-words-box");
    gtk_widget_set_halign(level, GTK_ALIGN_END);
    gtk_widget_set_valign(level, GTK_ALIGN_START);
    gtk_widget_set_margin_top(level, 12);
    gtk_widget_set_margin_end(level, 12);
    gtk_widget_set_no_show_all(level, TRUE);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), level);
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), level, TRUE);

    bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_style_context_add_class(gtk_widget_get_style_context(bar), "player-bar");
    GtkWidget* stop = gtk_button_new_with_label("停止");
    g_signal_connect_swapped(stop, "clicked", G_CALLBACK(+[](StreamPlayer* player) { player->Stop(); }), owner);
    muteButton = gtk_toggle_button_new_with_label("静音");
    // Mute lives on the toggle button; muted() and SetMuted read and drive it, and this handler
    // passes it to playbin.
    g_signal_connect(muteButton, "toggled", G_CALLBACK(+[](GtkToggleButton* button, gpointer data) {
      auto* self = static_cast<Impl*>(data);
      g_object_set(self->playbin, "mute", gtk_toggle_button_get_active(button), nullptr);
    }), this);
    volumeScale = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
    gtk_scale_set_draw_value(GTK_SCALE(volumeScale), FALSE);
    gtk_widget_set_size_request(volumeScale, 100, -1);
    // Every volume change, whether dragged, set by key or set by SetVolume, goes through here to
    // playbin and onVolumeChanged.
    g_signal_connect(volumeScale, "value-changed", G_CALLBACK(+[](GtkRange* range, gpointer data) {
      auto* self = static_cast<Impl*>(data);
      const double volume = gtk_range_get_value(range) / 100;
      g_object_set(self->playbin, "volume", volume, nullptr);
      if (self->owner->onVolumeChanged) self->owner->onVolumeChanged(volume);
    }), this);
    programmeBox = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    programmeClock = gtk_label_new("");
    // The range is replaced by ShowProgrammeBar when a programme is played.
    programmeScale = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 1, 1);
    gtk_scale_set_draw_value(GTK_SCALE(programmeScale), FALSE);
    gtk_widget_set_hexpand(programmeScale, TRUE);
    g_signal_connect(programmeScale, "value-changed", G_CALLBACK(+[](GtkRange* range, gpointer data) {
      auto* self = static_cast<Impl*>(data);
      if (!self->movingScale) self->Seek(gtk_range_get_value(range));
    }), this);
    GtkWidget* live = gtk_button_new_with_label("直播");
    g_signal_connect_swapped(live, "clicked", G_CALLBACK(+[](StreamPlayer* player) { player->BackToLive(); }), owner);
    gtk_box_pack_start(GTK_BOX(programmeBox), programmeClock, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(programmeBox), programmeScale, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(programmeBox), live, FALSE, FALSE, 0);
    gtk_widget_show_all(programmeBox);
    gtk_widget_set_no_show_all(programmeBox, TRUE);
    gtk_widget_hide(programmeBox);
    gtk_box_pack_start(GTK_BOX(bar), stop, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bar), muteButton, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bar), gtk_label_new("音量"), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bar), volumeScale, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bar), programmeBox, TRUE, TRUE, 6);
    gtk_widget_set_valign(bar, GTK_ALIGN_END);
    gtk_widget_set_halign(bar, GTK_ALIGN_FILL);
    gtk_widget_show_all(bar);
    gtk_widget_set_no_show_all(bar, TRUE);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), bar);

    root = gtk_event_box_new();
    gtk_widget_add_events(root, GDK_POINTER_MOTION_MASK);
    gtk_container_add(GTK_CONTAINER(root), overlay);
    // Any pointer movement over the player shows the bar, which in full screen hides again after
    // kBarShowsMs. FALSE lets the event continue.
    g_signal_connect(root, "motion-notify-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) {
      static_cast<Impl*>(data)->ShowBarForAWhile();
      return FALSE;
    }), this);
    // Takes ownership of the floating root, so the player keeps it until the destructor, even
    // while no window holds it.
    g_object_ref_sink(root);
  }
};

StreamPlayer::StreamPlayer(Jobs& jobs, PlayerLimits limits) : impl_(std::make_unique<Impl>(jobs)) {
  // Initialised here so the first player works without earlier setup; later players skip it.
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  Impl& p = *impl_;
  p.owner = this;
  p.limits = limits;
  p.playbin = gst_element_factory_make("playbin3", nullptr);
  GstElement* videoSink = gst_element_factory_make("gtksink", nullptr);
  g_object_set(p.playbin, "video-sink", videoSink, nullptr);
  p.BuildWidgets(videoSink);
  if (GstPad* pad = gst_element_get_static_pad(videoSink, "sink")) {
    // No destroy notify: the probe's data is the Impl, which outlives the pipeline.
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, Impl::OnPicture, &p, nullptr);
    gst_object_unref(pad);
  }
  g_signal_connect(p.playbin, "source-setup", G_CALLBACK(Impl::OnSourceSetup), &p);
  GstBus* bus = gst_element_get_bus(p.playbin);
  // The watch runs OnMessage on the default main loop, the same thread as the GTK work.
  p.busWatch = gst_bus_add_watch(bus, Impl::OnMessage, &p);
  gst_object_unref(bus);
  // Makes the scale and playbin agree from the start.
  SetVolume(1.0);
}

StreamPlayer::~StreamPlayer() {
  Impl& p = *impl_;
  // Cancelled first, so window jobs already queued by OnPicture are dropped rather than run on a
  // freed player.
  p.alive.Cancel();
  // The pipeline goes to NULL before its bus watch and reference are released.
  p.StopPipeline();
  if (p.barHider) g_source_remove(p.barHider);
  if (p.levelHider) g_source_remove(p.levelHider);
  g_source_remove(p.busWatch);
  gst_object_unref(p.playbin);
  // Destroyed while it may still be inside a window, then the reference taken in BuildWidgets is
  // dropped.
  gtk_widget_destroy(p.root);
  g_object_unref(p.root);
}

GtkWidget* StreamPlayer::widget() const { return impl_->root; }

void StreamPlayer::Play(StreamToPlay stream) {
  impl_->stream = std::move(stream);
  Retry();
}

// Resetting `retried` gives each start asked for by the user a fresh automatic restart.
void StreamPlayer::Retry() {
  impl_->retried = false;
  impl_->Start();
}

void StreamPlayer::Stop() {
  Impl& p = *impl_;
  p.Halt();
  p.phase = Phase::kStopped;
  p.ShowAudioOnly(false);
  // With no stream ever chosen, nothing is shown; otherwise the stopped words come with a play
  // button that restarts through Retry.
  p.ShowWords(p.stream.address.empty() ? "" : "已停止", p.stream.address.empty() ? nullptr : "播放");
  p.Halted();
}

void StreamPlayer::SetVolume(double volume) {
  gtk_range_set_value(GTK_RANGE(impl_->volumeScale), std::clamp(volume, 0.0, 1.0) * 100);
  // Set directly as well, because setting the scale to the value it already has emits no
  // value-changed.
  g_object_set(impl_->playbin, "volume", std::clamp(volume, 0.0, 1.0), nullptr);
}

double StreamPlayer::volume() const { return gtk_range_get_value(GTK_RANGE(impl_->volumeScale)) / 100; }

void StreamPlayer::SetMuted(bool muted) { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(impl_->muteButton), muted); }

bool StreamPlayer::muted() const { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(impl_->muteButton)); }

void StreamPlayer::ChangeVolumeBy(double step) {
  // Through the scale, so that the volume is kept as a drag keeps it.
  gtk_range_set_value(GTK_RANGE(impl_->volumeScale), std::clamp(volume() + step, 0.0, 1.0) * 100);
  impl_->ShowLevelForAWhile();
}

void StreamPlayer::ToggleMute() {
  SetMuted(!muted());
  impl_->ShowLevelForAWhile();
}

std::string StreamPlayer::levelShown() const {
  // Empty once the hide timer has hidden the label.
  return gtk_widget_get_visible(impl_->level) ? gtk_label_get_text(GTK_LABEL(impl_->level)) : "";
}

// Leaving full screen shows the bar at once; a pending hide timer then finds fullScreen false and
// leaves it shown.
void StreamPlayer::SetFullScreen(bool on) {
  impl_->fullScreen = on;
  if (on)
    impl_->ShowBarForAWhile();
  else
    gtk_widget_set_visible(impl_->bar, TRUE);
}

bool StreamPlayer::watchingAgain() const { return impl_->WatchingAgain(); }

double StreamPlayer::programmePosition() const {
  gint64 position = -1;
  // -1 when not watching a past programme or the position is unknown; SeekBy relies on this.
  if (!impl_->WatchingAgain() || !gst_element_query_position(impl_->playbin, GST_FORMAT_TIME, &position) ||
      position < 0)
    return -1;
  return static_cast<double>(position) / GST_SECOND;
}

void StreamPlayer::SeekTo(double seconds) {
  if (impl_->WatchingAgain()) impl_->Seek(seconds);
}

void StreamPlayer::SeekBy(double seconds) {
  const double at = programmePosition();
  // Does nothing when the current position is unknown.
  if (at >= 0) SeekTo(at + seconds);
}

void StreamPlayer::BackToLive() {
  Impl& p = *impl_;
  if (!p.WatchingAgain() || p.stream.programme.liveAddress.empty()) return;
  // The live address replaces the programme's; clearing the programme ends WatchingAgain, so Start
  // hides the programme bar.
  p.stream.address = std::move(p.stream.programme.liveAddress);
  p.stream.programme = {};
  Retry();
}

StreamPlayer::Phase StreamPlayer::phase() const { return impl_->phase; }
std::string StreamPlayer::message() const { return impl_->message; }
std::string StreamPlayer::title() const { return impl_->title; }
bool StreamPlayer::audioOnly() const { return impl_->audioOnly; }
bool StreamPlayer::barShown() const { return gtk_widget_get_visible(impl_->bar); }
