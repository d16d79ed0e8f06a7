// The stream player in a real GTK window on a private X server, playing
// streams that GStreamer made for the test from a local server: frames
// arrive on screen, a radio shows its logo and title, every failure says
// why within the player's start limit and 重试 plays once the server is
// mended, a stream that breaks off is tried again once.
#include "app/media/StreamPlayer.h"

#include <arpa/inet.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/demo/DemoChannels.h"
#include "app/demo/DemoServer.h"
#include "platform/host/GtkHost.h"
#include "tests/support/Desktop.h"
#include "tests/support/GtkScreen.h"
#include "tests/support/TestStreams.h"

namespace {

using namespace std::chrono_literals;
using test_streams::StreamServer;

class Player : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    desktop = new Desktop;
    ASSERT_TRUE(desktop->Start());
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    streams = new StreamServer;
    ASSERT_TRUE(streams->made()) << "GStreamer could not make the test streams";
  }
  static void TearDownTestSuite() {
    delete streams;
    delete desktop;
  }

  void SetUp() override {
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    ASSERT_NO_FATAL_FAILURE(UsePlayer(kLimits));
  }
  // A new player in the window, with these limits.
  void UsePlayer(PlayerLimits limits) {
    if (player) gtk_container_remove(GTK_CONTAINER(window), player->widget());
    player = std::make_unique<StreamPlayer>(jobs, limits);
    gtk_container_add(GTK_CONTAINER(window), player->widget());
    gtk_widget_show_all(window);
    player->onFirstPicture = [this] { ++pictures; };
    ASSERT_TRUE(PumpGtkUntil([&] { return gtk_widget_get_mapped(player->widget()); }, 5s));
  }
  void TearDown() override {
    player.reset();
    gtk_widget_destroy(window);
  }

  void Play(const std::string& path, StreamHeaders headers = {}, std::vector<std::uint8_t> logo = {}) {
    player->Play({path.starts_with("http") ? path : streams->Url(path), std::move(headers), std::move(logo), {}, {}});
  }

  // The player's area above its bar, as the screen shows it.
  std::vector<std::uint32_t> Picture() { return WidgetPixels(window, player->widget(), 40); }

  // A square PNG of one colour, as a logo file would be.
  static std::vector<std::uint8_t> Logo(std::uint32_t rgb, int size) {
    GdkPixbuf* square = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
    gdk_pixbuf_fill(square, rgb << 8 | 0xff);
    gchar* bytes = nullptr;
    gsize length = 0;
    gdk_pixbuf_save_to_buffer(square, &bytes, &length, "png", nullptr, nullptr);
    std::vector<std::uint8_t> file(bytes, bytes + length);
    g_free(bytes);
    g_object_unref(square);
    return file;
  }

  static std::size_t Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
    return n;
  }

  // A port nothing listens on: bound for a moment, then let go.
  static int ClosedPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
  }

  // The button with this label in the player, or none.
  static GtkWidget* Button(GtkWidget* widget, const char* label) {
    if (GTK_IS_BUTTON(widget) && g_strcmp0(gtk_button_get_label(GTK_BUTTON(widget)), label) == 0) return widget;
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* child = children; child && !found; child = child->next)
      found = Button(GTK_WIDGET(child->data), label);
    g_list_free(children);
    return found;
  }
  bool Shown(const char* label) {
    GtkWidget* button = Button(player->widget(), label);
    return button && gtk_widget_is_visible(button);
  }
  // The button over the picture with this label, clicked.
  bool Click(const char* label) {
    if (!Shown(label)) return false;
    gtk_button_clicked(GTK_BUTTON(Button(player->widget(), label)));
    return true;
  }

  bool Playing(std::chrono::milliseconds limit = 10s) {
    return PumpGtkUntil([&] { return player->phase() == StreamPlayer::Phase::kPlaying; }, limit);
  }

  // Shorter than a viewer's, so that failures come soon; long enough for
  // a sanitizer's build.
  static constexpr PlayerLimits kLimits = {.startMs = 5000, .stallMs = 3000};

  static Desktop* desktop;
  static StreamServer* streams;
  GtkWidget* window = nullptr;
  Jobs jobs{RunOnGtkThread};
  std::unique_ptr<StreamPlayer> player;
  int pictures = 0;
};

Desktop* Player::desktop = nullptr;
StreamServer* Player::streams = nullptr;

TEST_F(Player, hls_and_mpeg_ts_streams_show_moving_pictures) {
  for (const std::string path : {"/hls/index.m3u8", "/stream.ts"}) {
    SCOPED_TRACE(path);
    pictures = 0;
    Play(path);
    ASSERT_TRUE(PumpGtkUntil([&] { return pictures > 0; }, 10s)) << player->message();
    ASSERT_TRUE(Playing());
    EXPECT_EQ(player->message(), "");
    EXPECT_FALSE(player->audioOnly());
    PumpGtk(500ms);
    const auto first = Picture();
    PumpGtk(800ms);
    const auto later = Picture();
    ASSERT_FALSE(first.empty());
    // The test pattern's ball moves: frames really arrive on screen.
    EXPECT_GT(Differing(first, later), first.size() / 200);
    EXPECT_GT(std::count(later.begin(), later.end(), 0xffffffu), 50) << "no ball on screen";
  }
}

// Colour bars on screen, then another channel asked for (a dead one, a
// radio) or 停止: from that moment on nothing of the bars shows, while the
// words name the new channel.
TEST_F(Player, no_frame_of_a_former_stream_shows_under_another_or_after_stop) {
  const auto colourful = [this] {
    const std::vector<std::uint32_t> picture = Picture();
    return std::count_if(picture.begin(), picture.end(), [](std::uint32_t rgb) {
      const int r = rgb >> 16 & 0xff, g = rgb >> 8 & 0xff, b = rgb & 0xff;
      return std::max({r, g, b}) - std::min({r, g, b}) > 96;
    });
  };
  for (const std::string next : {"/missing.ts", "/radio", "stop"}) {
    SCOPED_TRACE(next);
    pictures = 0;
    Play("/bars.ts");
    ASSERT_TRUE(PumpGtkUntil([&] { return pictures > 0 && colourful() > 1000; }, 10s)) << player->message();
    if (next == "stop") {
      player->Stop();
    } else {
      player->Play({streams->Url(next), {}, Logo(0x808080, 32), "下一个", {}});
      EXPECT_EQ(player->message(), "正在连接 下一个…");
    }
    PumpGtk(150ms);
    EXPECT_EQ(colourful(), 0);
    PumpGtk(1500ms);
    EXPECT_EQ(colourful(), 0) << player->message();
  }
}

// The first picture's word to the window's thread may come once the player
// is gone (the loop did not run meanwhile): it is dropped, not followed.
TEST_F(Player, a_player_gone_before_the_word_of_its_first_picture_is_not_touched) {
  Play("/stream.ts");
  // The stream reaches the sink on GStreamer's threads while the loop sleeps.
  std::this_thread::sleep_for(3s);
  player.reset();
  PumpGtk(300ms);
  EXPECT_EQ(pictures, 0);
}

TEST_F(Player, a_radio_shows_the_logo_and_the_title_it_sends) {
  Play("/radio", {}, Logo(0xff0000, 32));
  ASSERT_TRUE(PumpGtkUntil([&] { return player->audioOnly() && player->title().find("Song A") != std::string::npos; },
                        10s))
      << player->message() << " / " << player->title();
  EXPECT_EQ(player->title(), "测试节目 Song A");
  // The logo (red) instead of a black picture.
  PumpGtk(300ms);
  const auto picture = Picture();
  EXPECT_GE(std::count(picture.begin(), picture.end(), 0xff0000u), 64 * 64);
}

// Each failure says why in words, soon after the start limit at the
// latest, and offers 重试.
TEST_F(Player, a_stream_that_cannot_play_says_why) {
  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x.ts";
  const struct {
    std::string address;
    StreamHeaders headers;
    std::string words;
  } cases[] = {
      {"/missing.ts", {}, "无法播放：HTTP 404"},
      {"/agent/hls/index.m3u8", {}, "无法播放：HTTP 403"},
      {"/holes/index.m3u8", {}, "无法播放：分段无法读取"},
      {"/page.html", {}, "无法播放：不是可播放的流（text/html）"},
      {"/headers-only", {}, "无法播放：5 秒内没有收到可播放的数据"},
      {refused, {}, "无法播放：无法连接"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const auto start = std::chrono::steady_clock::now();
    Play(c.address, c.headers);
    ASSERT_TRUE(PumpGtkUntil([&] { return player->phase() == StreamPlayer::Phase::kFailed; }, 15s)) << player->message();
    EXPECT_LE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLimits.startMs) + 3s);
    EXPECT_EQ(player->message(), c.words);
    EXPECT_TRUE(gtk_test_find_widget(player->widget(), "重试", GTK_TYPE_BUTTON));
  }
}

TEST_F(Player, retry_plays_once_the_server_is_mended) {
  Play("/mended.ts");
  ASSERT_TRUE(PumpGtkUntil([&] { return player->phase() == StreamPlayer::Phase::kFailed; }, 15s));
  EXPECT_EQ(player->message(), "无法播放：HTTP 404");
  streams->Mend();
  ASSERT_TRUE(Click("重试"));
  EXPECT_TRUE(Playing()) << player->message();
}

TEST_F(Player, the_channel_user_agent_goes_with_every_request) {
  Play("/agent/hls/index.m3u8", {.userAgent = test_streams::kUserAgent, .referrer = ""});
  EXPECT_TRUE(PumpGtkUntil([&] { return pictures > 0; }, 10s)) << player->message();
}

// A stream that breaks off in mid-play is started again once; when it
// breaks off again the player says so.
TEST_F(Player, a_stream_that_breaks_off_is_tried_once_more_then_shown) {
  const struct {
    std::string path;
    std::string words;
  } cases[] = {
      {"/cut.ts", "无法播放：流已结束"},
      {"/stalls.ts", "无法播放：3 秒没有收到新的数据"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Play(c.path);
    ASSERT_TRUE(Playing());
    ASSERT_TRUE(PumpGtkUntil([&] { return player->phase() == StreamPlayer::Phase::kFailed; }, 40s)) << player->message();
    EXPECT_EQ(player->message(), c.words);
    EXPECT_EQ(streams->Asked(c.path), 2);
  }
}

// The bar and the keys' steps: the volume reported as it changes and
// shown for a moment over the picture, and what a stop says.
TEST_F(Player, the_bar_stops_mutes_and_reports_the_volume) {
  double reported = -1;
  player->onVolumeChanged = [&](double volume) { reported = volume; };
  std::vector<std::string> halted;
  player->onHalted = [&](const std::string& words) { halted.push_back(words); };
  Play("/stream.ts");
  ASSERT_TRUE(Playing());
  player->SetVolume(0.25);
  EXPECT_DOUBLE_EQ(reported, 0.25);
  player->ChangeVolumeBy(0.05);
  EXPECT_DOUBLE_EQ(reported, 0.30);
  EXPECT_EQ(player->levelShown(), "音量 30%");
  player->ChangeVolumeBy(-1);
  EXPECT_DOUBLE_EQ(reported, 0);
  player->ToggleMute();
  EXPECT_TRUE(player->muted());
  EXPECT_EQ(player->levelShown(), "静音");
  EXPECT_TRUE(PumpGtkUntil([&] { return player->levelShown().empty(); }, 3s)) << "the level stays";
  player->ToggleMute();
  ASSERT_TRUE(Click("静音"));
  EXPECT_TRUE(player->muted());
  EXPECT_TRUE(halted.empty());
  ASSERT_TRUE(Click("停止"));
  EXPECT_EQ(player->phase(), StreamPlayer::Phase::kStopped);
  EXPECT_EQ(player->message(), "已停止");
  EXPECT_EQ(halted, std::vector<std::string>{"已停止"});
  ASSERT_TRUE(Click("播放"));
  EXPECT_TRUE(Playing());
  // In full screen the bar hides until the pointer moves.
  player->SetFullScreen(true);
  EXPECT_TRUE(player->barShown());
  EXPECT_TRUE(PumpGtkUntil([&] { return !player->barShown(); }, 5s));
}

// A past programme watched again: its time bar follows the stream and
// seeks in it; 直播 goes back to the channel's live stream.
TEST_F(Player, a_programme_watched_again_seeks_and_goes_back_to_live) {
  const StreamToPlay again{streams->Url("/hls/index.m3u8"), {}, {}, "News",
                           {"Earlier", 1797163200, 1797163220, streams->Url("/stream.ts")}};
  player->Play(again);
  ASSERT_TRUE(Playing());
  EXPECT_TRUE(player->watchingAgain());
  EXPECT_TRUE(Shown("直播"));
  ASSERT_TRUE(PumpGtkUntil([&] { return player->programmePosition() >= 0; }, 5s));
  player->SeekTo(12);
  EXPECT_TRUE(PumpGtkUntil([&] { return player->programmePosition() >= 11; }, 5s)) << player->programmePosition();
  player->SeekBy(-10);
  EXPECT_TRUE(PumpGtkUntil([&] { return player->programmePosition() < 8; }, 5s)) << player->programmePosition();
  ASSERT_TRUE(Click("直播"));
  EXPECT_FALSE(player->watchingAgain());
  EXPECT_LT(player->programmePosition(), 0);
  EXPECT_TRUE(Playing());
  EXPECT_FALSE(Shown("直播"));
}

// The demo's channels in the player: its live HLS channel plays with moving
// pictures from a cold start and stops cleanly, as the program does at
// exit; its radio shows the titles it sends as they change; its dead
// channel says why it cannot play.
TEST_F(Player, the_demos_live_radio_and_dead_channels_play_or_say_why) {
  // A viewer's limits: the demo starts its encoders cold.
  ASSERT_NO_FATAL_FAILURE(UsePlayer({}));
  DemoServer demo;
  const auto address = [&](DemoChannel::Stream stream) {
    for (const DemoChannel& channel : DemoChannels())
      if (channel.stream == stream) return demo.Root() + DemoStreamPath(channel);
    return std::string();
  };
  Play(address(DemoChannel::Stream::kHls));
  ASSERT_TRUE(PumpGtkUntil([&] { return pictures > 0; }, 15s)) << player->message();
  ASSERT_TRUE(Playing());
  PumpGtk(2s);
  const auto first = Picture();
  PumpGtk(800ms);
  EXPECT_GT(Differing(first, Picture()), first.size() / 200) << "the picture stands still";
  EXPECT_EQ(player->phase(), StreamPlayer::Phase::kPlaying) << player->message();
  player->Stop();
  EXPECT_EQ(player->phase(), StreamPlayer::Phase::kStopped);

  Play(address(DemoChannel::Stream::kRadio), {}, Logo(0x455A64, 32));
  ASSERT_TRUE(PumpGtkUntil([&] { return player->audioOnly() && !player->title().empty(); }, 10s))
      << player->message();
  const std::string title = player->title();
  EXPECT_TRUE(PumpGtkUntil([&] { return !player->title().empty() && player->title() != title; }, 15s))
      << "the title stays " << title;
  EXPECT_EQ(player->phase(), StreamPlayer::Phase::kPlaying);

  Play(address(DemoChannel::Stream::kDead));
  ASSERT_TRUE(PumpGtkUntil([&] { return player->phase() == StreamPlayer::Phase::kFailed; }, 15s));
  EXPECT_EQ(player->message(), "无法播放：HTTP 404");
}

}  // namespace
