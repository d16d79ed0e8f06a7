// Checking streams against a real local server: each kind of stream that
// plays, each way one does not with its reason in words, the playlist's
// request headers, at most sixteen at once, and cancelling.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/cli/CommandLineModes.h"
#include "app/media/StreamCheck.h"
#include "tests/support/LocalServer.h"

namespace {

// Transport stream packets: the sync byte every 188 bytes.
std::string TsPackets(int count) {
  // Builds count × 188 bytes of 0xFF with 0x47 at each packet start; for example, count 2 gives
  // 376 bytes with 0x47 at offsets 0 and 188.
  std::string ts(static_cast<std::size_t>(count) * 188, '\xFF');
  for (int i = 0; i < count; ++i) ts[static_cast<std::size_t>(i) * 188] = 0x47;
  return ts;
}

// Each test gets its own local server with these routes, and the stall route tracks in `stalled`
// how many requests it is holding at once.
class StreamCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    LocalServer& s = server;
    s.Get("/live.ts", [](const httplib::Request&, httplib::Response& r) { r.set_content(TsPackets(8), "video/mp2t"); });
    s.Get("/unlabelled.ts", [](const httplib::Request&, httplib::Response& r) {
      // Two stray bytes come first, so the sync byte is not at offset 0, and the content type
      // gives no hint; the cases below still expect this stream to count as live.
      r.set_content("\xFF\xFF" + TsPackets(4), "application/octet-stream");
    });
    s.Get("/radio.mp3", [](const httplib::Request&, httplib::Response& r) {
      r.set_content(std::string(4096, '\xAA'), "audio/mpeg");
    });
    // An empty body with an audio type must give the "no data received" verdict, not live.
    s.Get("/silent.mp3", [](const httplib::Request&, httplib::Response& r) { r.set_content("", "audio/mpeg"); });
    s.Get("/page.html", [](const httplib::Request&, httplib::Response& r) {
      r.set_content("<html></html>", "text/html; charset=utf-8");
    });
    s.Get("/moved", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/live.ts"); });
    s.Get("/hls/good.m3u8", [](const httplib::Request&, httplib::Response& r) {
      r.set_content("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nseg0.ts\n", "application/vnd.apple.mpegurl");
    });
    s.Get("/hls/seg0.ts", [](const httplib::Request&, httplib::Response& r) { r.set_content(TsPackets(4), "video/mp2t"); });
    // The master names its variant by a relative address, which resolves against /hls/ to
    // good.m3u8.
    s.Get("/hls/master.m3u8", [](const httplib::Request&, httplib::Response& r) {
      r.set_content("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\ngood.m3u8\n", "application/vnd.apple.mpegurl");
    });
    // gone.ts has no route, so the segment read fails with HTTP 404 and that reason is carried
    // into the verdict.
    s.Get("/hls/broken.m3u8", [](const httplib::Request&, httplib::Response& r) {
      r.set_content("#EXTM3U\n#EXTINF:2,\ngone.ts\n", "application/vnd.apple.mpegurl");
    });
    s.Get("/hls/empty.m3u8", [](const httplib::Request&, httplib::Response& r) {
      r.set_content("#EXTM3U\n#EXT-X-TARGETDURATION:2\n", "application/vnd.apple.mpegurl");
    });
    s.Get("/picky.ts", [](const httplib::Request& q, httplib::Response& r) {
      // Both headers must match exactly, or the answer is 403.
      if (q.get_header_value("User-Agent") != "Player/2" || q.get_header_value("Referer") != "http://site/")
        return void(r.status = 403);
      r.set_content(TsPackets(4), "video/mp2t");
    });
    s.Get("/stall.ts", [this](const httplib::Request&, httplib::Response& r) {
      // Headers, then nothing until the test ends.
      r.set_chunked_content_provider("video/mp2t", [this](std::size_t, httplib::DataSink&) {
        {
          // The count and its maximum change under `mutex`, because each stalled request runs on
          // its own server thread.
          std::lock_guard lock(mutex);
          busiest = std::max(busiest, ++stalled);
        }
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard lock(mutex);
        --stalled;
        // Returning false ends the response once `stop` lets the wait loop go.
        return false;
      });
    });
  }
  // Setting `stop` lets the blocked providers return before the server is destroyed.
  void TearDown() override { stop = true; }

  StreamVerdict Check(const std::string& path, StreamHeaders headers = {}, long limitMs = kStreamCheckMs) {
    // Passes `never`, which stays false, so no check in this helper can be cancelled.
    return CheckStream({server.Url(path), std::move(headers)}, {}, never, limitMs);
  }

  std::atomic<bool> never{false}, stop{false};
  std::mutex mutex;
  // `busiest` keeps the largest value `stalled` has reached, so a brief excess over the limit is
  // still caught.
  int stalled = 0, busiest = 0;
  // More threads than checks run at once, so the server never limits them.
  LocalServer server{24};
};

TEST_F(StreamCheck, each_kind_of_stream_that_plays_is_live_and_each_failure_says_why) {
  const struct {
    const char* path;
    bool live;
    const char* reason;
  } cases[] = {
      {"/live.ts", true, ""},
      {"/unlabelled.ts", true, ""},
      {"/radio.mp3", true, ""},
      {"/moved", true, ""},
      {"/hls/good.m3u8", true, ""},
      {"/hls/master.m3u8", true, ""},
      {"/silent.mp3", false, "没有收到数据"},
      {"/page.html", false, "不是可播放的流（text/html）"},
      {"/missing.ts", false, "HTTP 404"},
      {"/hls/broken.m3u8", false, "分段无法读取：HTTP 404"},
      {"/hls/empty.m3u8", false, "播放列表中没有分段"},
      {"/picky.ts", false, "HTTP 403"},
  };
  for (const auto& c : cases) {
    const StreamVerdict verdict = Check(c.path);
    EXPECT_EQ(verdict.live, c.live) << c.path;
    EXPECT_EQ(verdict.reason, c.reason) << c.path;
  }
  EXPECT_TRUE(Check("/picky.ts", {"Player/2", "http://site/"}).live);
  // A 1000 ms limit shows up in the reason as 1 second.
  EXPECT_EQ(Check("/stall.ts", {}, 1000).reason, "1 秒内没有应答");
  // The test expects nothing to listen on port 1 of the loopback address, so the check should see
  // the connection refused.
  EXPECT_EQ(CheckStream({"http://127.0.0.1:1/tv.ts", {}}, {}, never).reason, "连接被拒绝");
}

// Forty stalled streams: never more than sixteen asked at once, and a
// cancel ends the whole check long before any limit, reporting none.
TEST_F(StreamCheck, many_are_checked_sixteen_at_once_and_a_cancel_stops_them_all) {
  // Forty identical requests to the stall route, none of which ever finishes on its own.
  const std::vector<StreamRequest> requests(40, StreamRequest{server.Url("/stall.ts"), {}});
  std::atomic<bool> cancelled{false};
  std::atomic<int> reported{0};
  std::thread checking([&] {
    // A 600000 ms limit means only the cancel can end these checks in time; `reported` counts
    // every verdict callback.
    CheckStreams(requests, {}, kStreamChecksAtOnce, cancelled, [&](std::size_t, const StreamVerdict&) { ++reported; },
                 600000);
  });
  const auto waitFor = [&](auto condition) {
    // Polls every 10 ms for at most 1000 rounds (about 10 s), then returns the condition's final
    // value.
    for (int i = 0; i < 1000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
  };
  EXPECT_TRUE(waitFor([&] {
    std::lock_guard lock(mutex);
    return stalled == 16;
  }));
  // The wait gives any check past the sixteenth time to start, so `busiest` would show it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  cancelled = true;
  // join returns only once CheckStreams itself has returned after the cancel.
  checking.join();
  EXPECT_EQ(reported, 0);
  std::lock_guard lock(mutex);
  EXPECT_EQ(busiest, 16);
}

// The headless check reads the playlist as the window does, sends each
// channel's own headers, and writes one line per channel in list order.
TEST_F(StreamCheck, the_headless_check_writes_a_line_per_channel_in_list_order) {
  server.Get("/tv.m3u", [](const httplib::Request&, httplib::Response& r) {
    // EXTVLCOPT lines give Picky its headers, and a tab sits inside Gone's name.
    r.set_content("#EXTM3U\n"
                  "#EXTINF:-1 group-title=\"新闻\",Picky\n#EXTVLCOPT:http-user-agent=Player/2\n"
                  "#EXTVLCOPT:http-referrer=http://site/\npicky.ts\n"
                  "#EXTINF:-1 group-title=\"新闻\",Gone\tTab\nmissing.ts\n"
                  "#EXTINF:-1 group-title=\"电台\",Radio\nradio.mp3\n",
                  "audio/x-mpegurl");
  });
  std::ostringstream out, errors;
  EXPECT_EQ(CheckSources({server.Url("/tv.m3u")}, {}, out, errors), 0);
  // Each line is the verdict, the address and the name with its tab written as \t; only a dead
  // channel adds a reason.
  EXPECT_EQ(out.str(), "ok\t" + server.Url("/picky.ts") + "\tPicky\n" +
                           "dead\t" + server.Url("/missing.ts") + "\tGone\\tTab\tHTTP 404\n" +
                           "ok\t" + server.Url("/radio.mp3") + "\tRadio\n");
  // One unreadable source makes the result 1, and its error names HTTP 404; `out` is not cleared
  // between the calls.
  EXPECT_EQ(CheckSources({server.Url("/tv.m3u"), server.Url("/none.m3u")}, {}, out, errors), 1);
  EXPECT_NE(errors.str().find("HTTP 404"), std::string::npos);
}

}  // namespace
