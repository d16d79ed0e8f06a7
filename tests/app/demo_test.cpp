// The demo as the viewer meets it, served on 127.0.0.1: its guide read by
// the guide reader, its logos decoded, its streams judged by the channel
// check and read by GStreamer, encoders that run only while watched, and
// the channel list filled from it showing what is on.
#include <gst/pbutils/pbutils.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "app/demo/DemoChannels.h"
#include "app/demo/DemoGuide.h"
#include "app/demo/DemoLogos.h"
#include "app/demo/DemoServer.h"
#include "app/media/StreamCheck.h"
#include "app/readers/Guide.h"
#include "app/readers/Playlist.h"
#include "app/viewer/Commands.h"
#include "app/viewer/ProgrammeLines.h"
#include "listbox/core/Item.h"
#include "platform/net/Http.h"
#include "platform/picture/Picture.h"
#include "tests/support/Desktop.h"
#include "tests/support/ListTest.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/ViewerTest.h"

namespace {

using namespace std::chrono_literals;

constexpr GuideTime kHour = 3600, kDay = 24 * kHour;

GuideTime Now() { return static_cast<GuideTime>(std::time(nullptr)); }

std::string Fetched(const std::string& address) {
  HttpResult result = HttpFetch(address, {});
  return result ? std::string(result.body.begin(), result.body.end()) : std::string();
}

// The guide, read by the viewer's own reader from each point of its week:
// every channel has programmes of 30 to 90 minutes without gaps, in its
// own language.
TEST(DemoGuide, every_channel_has_programmes_from_two_days_back_to_a_week_ahead) {
  const GuideTime now = Now();
  const std::string guide = DemoGuide(now);
  for (const GuideTime from : {now - 2 * kDay + kHour, now - kHour, now + 3 * kDay, now + 6 * kDay}) {
    SCOPED_TRACE(from - now);
    GuideRequest request;
    request.from = from;
    for (const DemoChannel& channel : DemoChannels()) request.Want(DemoGuideId(channel), "", channel.name);
    const Guide read = ReadGuideBytes(guide, request);
    ASSERT_EQ(read.end(), GuideEnd::kWhole);
    EXPECT_EQ(read.skippedEntries(), 0u);
    for (const DemoChannel& channel : DemoChannels()) {
      SCOPED_TRACE(channel.name);
      const auto found = read.FindChannel(DemoGuideId(channel), "", channel.name);
      ASSERT_TRUE(found);
      std::set<std::string_view> titles;
      for (const DemoProgramme& programme : channel.programmes) titles.insert(programme.title);
      for (GuideTime at = from; at < from + 12 * kHour; at += 20 * 60) {
        const auto on = read.ProgrammeAt(*found, at);
        ASSERT_TRUE(on) << "nothing on at " << at - now;
        EXPECT_TRUE(titles.contains(on->title)) << on->title;
        const GuideTime length = on->stop.time - on->start.time;
        EXPECT_GE(length, 30 * 60);
        EXPECT_LE(length, 90 * 60);
      }
    }
  }
}

TEST(DemoLogos, each_logo_is_a_png_of_the_channels_colour) {
  for (const DemoChannel& channel : DemoChannels()) {
    SCOPED_TRACE(channel.name);
    const std::string png = DemoLogo(channel);
    ASSERT_TRUE(png.starts_with("\x89PNG"));
    const auto image = DecodeImage(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, kDemoLogoSide);
    EXPECT_EQ(image->height, kDemoLogoSide);
    // Inside the rounded corner, left of the name: the channel's colour.
    EXPECT_EQ(image->pixels[static_cast<std::size_t>(kDemoLogoSide / 2) * kDemoLogoSide + 4], channel.colour);
  }
}

class Demo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { demo = new DemoServer(1s); }
  static void TearDownTestSuite() { delete demo; }

  static const DemoChannel& Channel(DemoChannel::Stream stream) {
    return *std::find_if(DemoChannels().begin(), DemoChannels().end(),
                         [stream](const DemoChannel& c) { return c.stream == stream; });
  }
  static std::string StreamUrl(const DemoChannel& channel) { return demo->Root() + DemoStreamPath(channel); }
  // Nobody watches: every encoder has stopped.
  static bool Idle() { return Desktop::WaitFor([] { return demo->Encoding() == 0; }, 15s); }

  static DemoServer* demo;
};

DemoServer* Demo::demo = nullptr;

// The playlist the viewer reads: every channel with its guide id, its logo
// and a stream on the demo's server, the guide named in its header.
TEST_F(Demo, the_playlist_names_the_guide_the_logos_and_the_streams) {
  const Playlist playlist = ReadPlaylist(Fetched(demo->PlaylistUrl()), demo->PlaylistUrl());
  ASSERT_EQ(playlist.channels.size(), DemoChannels().size());
  EXPECT_EQ(ResolveAddress(demo->PlaylistUrl(), playlist.guideAddress), demo->GuideUrl());
  for (std::size_t i = 0; i < playlist.channels.size(); ++i) {
    const PlaylistChannel& read = playlist.channels[i];
    const DemoChannel& channel = DemoChannels()[i];
    EXPECT_EQ(read.name, channel.name);
    EXPECT_EQ(read.tvgId, DemoGuideId(channel));
    EXPECT_EQ(read.address, demo->Root() + DemoStreamPath(channel));
    EXPECT_EQ(Fetched(std::string(read.logo)), DemoLogo(channel)) << read.logo;
  }
  EXPECT_EQ(Fetched(demo->GuideUrl()).substr(0, 38), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

// Nothing is encoded until a stream is asked for; the channel check finds
// every stream playable but the dead one; once nobody watches, every
// encoder stops.
TEST_F(Demo, streams_are_encoded_only_while_watched_and_all_but_the_dead_one_play) {
  ASSERT_TRUE(Idle());
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(demo->Encoding(), 0) << "an encoder started with nobody watching";
  std::vector<StreamRequest> requests;
  for (const DemoChannel& channel : DemoChannels()) requests.push_back({StreamUrl(channel), {}});
  std::vector<StreamVerdict> verdicts(requests.size());
  const std::atomic<bool> cancelled{false};
  CheckStreams(requests, {}, kStreamChecksAtOnce, cancelled,
               [&](std::size_t index, const StreamVerdict& verdict) { verdicts[index] = verdict; });
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const DemoChannel& channel = DemoChannels()[i];
    SCOPED_TRACE(channel.name);
    const bool dead = channel.stream == DemoChannel::Stream::kDead;
    EXPECT_EQ(verdicts[i].live, !dead) << verdicts[i].reason;
    if (dead) {
      EXPECT_EQ(verdicts[i].reason, "HTTP 404");
    }
  }
  EXPECT_TRUE(Idle()) << demo->Encoding() << " encoders still run with nobody watching";
}

// A viewer keeps its stream encoded while it reads; it stops after the
// viewer leaves.
TEST_F(Demo, a_plain_stream_is_encoded_while_a_viewer_reads_it) {
  ASSERT_TRUE(Idle());
  std::size_t received = 0;
  int encodingWhileRead = 0;
  HttpOptions options;
  options.maxBytes = UINT64_MAX;
  options.sink = [&](std::span<const std::uint8_t> piece) {
    received += piece.size();
    encodingWhileRead = demo->Encoding();
    return received < 600 * 1024;  // a few seconds of pictures, then gone
  };
  HttpFetch(StreamUrl(Channel(DemoChannel::Stream::kTransportStream)), options);
  EXPECT_GE(received, 600u * 1024);
  EXPECT_EQ(encodingWhileRead, 1);
  EXPECT_TRUE(Idle());
}

// GStreamer finds two sound tracks in two languages, as a track choice
// will offer them.
TEST_F(Demo, the_two_language_channel_carries_japanese_and_english_sound) {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  GstDiscoverer* discoverer = gst_discoverer_new(10 * GST_SECOND, nullptr);
  ASSERT_TRUE(discoverer);
  GstDiscovererInfo* info =
      gst_discoverer_discover_uri(discoverer, StreamUrl(Channel(DemoChannel::Stream::kTwoLanguages)).c_str(), nullptr);
  ASSERT_TRUE(info);
  std::vector<std::string> languages;
  GList* audio = gst_discoverer_info_get_audio_streams(info);
  for (GList* stream = audio; stream; stream = stream->next)
    if (const gchar* language = gst_discoverer_audio_info_get_language(GST_DISCOVERER_AUDIO_INFO(stream->data)))
      languages.emplace_back(language);
  GList* video = gst_discoverer_info_get_video_streams(info);
  EXPECT_EQ(g_list_length(video), 1u);
  gst_discoverer_stream_info_list_free(video);
  gst_discoverer_stream_info_list_free(audio);
  gst_discoverer_info_unref(info);
  g_object_unref(discoverer);
  std::sort(languages.begin(), languages.end());
  EXPECT_EQ(languages, (std::vector<std::string>{"en", "ja"}));
}

// The radio sends a title after every icy-metaint bytes of sound when asked
// to, and the title changes within seconds.
TEST_F(Demo, the_radio_sends_titles_that_change) {
  HttpOptions options;
  options.headers = {"Icy-MetaData: 1"};
  options.maxBytes = UINT64_MAX;
  std::string bytes;
  std::set<std::string> titles;
  options.sink = [&](std::span<const std::uint8_t> piece) {
    bytes.append(piece.begin(), piece.end());
    for (std::size_t at; (at = bytes.find("StreamTitle='")) != std::string::npos;) {
      const std::size_t end = bytes.find("';", at);
      if (end == std::string::npos) break;
      titles.insert(bytes.substr(at + 13, end - at - 13));
      bytes.erase(0, end);
    }
    return titles.size() < 2;
  };
  options.totalTimeoutMs = 20000;
  HttpFetch(StreamUrl(Channel(DemoChannel::Stream::kRadio)), options);
  EXPECT_EQ(titles.size(), 2u);
}

// The channel list filled from the demo: what is on shows under every
// channel and, for the one played, in the status area, from the guide the
// demo made; the channel check greys out the dead channel alone.
class DemoList : public ViewerTest {
 protected:
  DemoServer demo{1s};
};

TEST_F(DemoList, shows_what_is_on_and_the_check_greys_the_dead_channel) {
  V().SetChannelSources({PlaylistSource(demo.PlaylistUrl())});
  V().OnMainWindowCreated(parent);
  ASSERT_TRUE(Loaded());
  QQListBox& list = List();
  const auto line = [&](const char* name) {
    ItemInfo info;
    return list.GetItemInfo(list.FindItemByName(name), info) ? info.signature : "<none>";
  };
  ASSERT_TRUE(desktop.RunTasksUntil([&] {
    return std::all_of(DemoChannels().begin(), DemoChannels().end(),
                       [&](const DemoChannel& c) { return !line(c.name).empty(); });
  })) << "a channel shows no programme";

  // What the reader finds on the first channel now is what the status says.
  const DemoChannel& first = DemoChannels().front();
  GuideRequest request;
  request.from = Now() - kHour;
  request.Want(DemoGuideId(first), "", first.name);
  const Guide guide = ReadGuideBytes(Fetched(demo.GuideUrl()), request);
  const auto on = guide.ProgrammeAt(*guide.FindChannel(DemoGuideId(first), "", first.name), Now());
  ASSERT_TRUE(on);
  V().PlayChannel(list.FindItemByName(first.name));
  EXPECT_EQ(desktop.Played().back().address, demo.Root() + DemoStreamPath(first));
  EXPECT_TRUE(desktop.Statuses().back().starts_with("正在播出：" + std::string(on->title) + "（"))
      << desktop.Statuses().back();
  EXPECT_EQ(line(first.name), ProgrammeLine(*on));

  ASSERT_TRUE(V().StartChannelCheck());
  ASSERT_TRUE(desktop.RunTasksUntil([this] { return !V().ChannelCheckRunning(); }, 60s));
  for (const DemoChannel& channel : DemoChannels()) {
    RowRecord record;
    ASSERT_TRUE(ReadRowRecord(State(list), list.FindItemByName(channel.name), record));
    EXPECT_EQ(record.online, channel.stream != DemoChannel::Stream::kDead) << channel.name;
  }
}

}  // namespace
