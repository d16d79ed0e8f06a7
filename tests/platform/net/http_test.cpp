// HTTP GET against a real server on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/net/Http.h"
#include "tests/support/LocalServer.h"

namespace {

std::string Text(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<failed>";
}

class Http : public ::testing::Test {
 protected:
  void SetUp() override {
    LocalServer& s = server;
    s.Get("/page", [](const httplib::Request&, httplib::Response& r) { r.set_content("hello \xD6\xD0", "text/html"); });
    s.Get("/empty", [](const httplib::Request&, httplib::Response& r) { r.set_content("", "text/html"); });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
    s.Get("/broken", [](const httplib::Request&, httplib::Response& r) {
      r.status = 500;
      r.set_content("oops", "text/plain");
    });
    s.Get("/moved", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/page"); });
    s.Get("/loop", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/loop"); });
    s.Get("/to-file", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("file:///etc/passwd"); });
    s.Get("/huge-chunked", [](const httplib::Request&, httplib::Response& r) {
      // 20 MiB in chunks, with no length announced.
      r.set_chunked_content_provider("application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
        static const std::string chunk(1 << 20, 'x');
        if (offset >= (20u << 20)) {
          sink.done();
          return true;
        }
        return sink.write(chunk.data(), chunk.size());
      });
    });
    s.Get("/huge", [](const httplib::Request&, httplib::Response& r) {
      r.set_content(std::string(20u << 20, 'y'), "application/octet-stream");
    });
    s.Get("/stall", [this](const httplib::Request&, httplib::Response& r) {
      // Answers nothing until the test is over.
      while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      r.set_content("late", "text/plain");
    });
    // A few bytes every so often, for as long as asked: `rate` bytes a
    // second in all, never stalling, never ending before the test does.
    s.Get("/drip", [this](const httplib::Request& q, httplib::Response& r) {
      const int rate = std::atoi(q.get_param_value("rate").c_str());
      r.set_chunked_content_provider("text/plain", [this, rate](std::size_t, httplib::DataSink& sink) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::string piece(static_cast<std::size_t>(std::max(1, rate / 10)), 'd');
        return !stop && sink.write(piece.data(), piece.size());
      });
    });
    s.Get("/truncated", [](const httplib::Request&, httplib::Response& r) {
      r.set_header("Content-Length", "1000");
      r.set_content_provider(1000, "text/plain", [](std::size_t, std::size_t, httplib::DataSink& sink) {
        sink.write("only part", 9);
        return false;  // the connection closes early
      });
    });
  }
  void TearDown() override { stop = true; }

  LocalServer server;
  std::atomic<bool> stop{false};
};

TEST_F(Http, fetches_bodies_and_follows_redirects) {
  EXPECT_EQ(Text(HttpGet(server.Url("/page"))), "hello \xD6\xD0");
  EXPECT_EQ(Text(HttpGet(server.Url("/moved"))), "hello \xD6\xD0");
  EXPECT_EQ(Text(HttpGet(server.Url("/empty"))), "");
}

TEST_F(Http, failures_give_no_bytes_and_say_why) {
  HttpOptions quick;
  quick.totalTimeoutMs = 500;
  // A cap well below the 20 MiB served, so that it trips long before the
  // half second runs out even in a slow sanitizer build.
  quick.maxBytes = 1u << 20;
  const struct {
    const char* name;
    std::string url;
    HttpFailure failure;
  } cases[] = {
      {"404", server.Url("/missing"), HttpFailure::kHttpStatus},
      {"500", server.Url("/broken"), HttpFailure::kHttpStatus},
      {"redirect loop", server.Url("/loop"), HttpFailure::kOther},
      {"redirect to file:", server.Url("/to-file"), HttpFailure::kOther},
      {"20 MiB announced", server.Url("/huge"), HttpFailure::kTooLarge},
      {"20 MiB in chunks", server.Url("/huge-chunked"), HttpFailure::kTooLarge},
      {"truncated body", server.Url("/truncated"), HttpFailure::kOther},
      {"stalled server", server.Url("/stall"), HttpFailure::kTimedOut},
      {"connection refused", "http://127.0.0.1:1/", HttpFailure::kRefused},
      {"file: scheme", "file:///etc/hostname", HttpFailure::kNotWebAddress},
      {"ftp: scheme", "ftp://127.0.0.1/x", HttpFailure::kNotWebAddress},
      {"not an address", "index.asp", HttpFailure::kNotWebAddress},
      // Never fetched as what stands before the character.
      {"a NUL inside", server.Url("/page") + std::string(1, '\0') + "x", HttpFailure::kMalformed},
      {"an escape inside", server.Url("/page\x1B[31m"), HttpFailure::kMalformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(HttpGet(c.url, quick).has_value());
    EXPECT_EQ(HttpFetch(c.url, quick).failure, c.failure);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  EXPECT_EQ(HttpFetch(server.Url("/missing"), quick).status, 404);
}

TEST_F(Http, a_large_body_streams_whole_to_a_sink_and_a_stall_or_the_caller_ends_it) {
  HttpOptions streaming;
  streaming.totalTimeoutMs = 0;
  streaming.stallTimeoutMs = 1000;
  streaming.maxBytes = 64u << 20;
  std::uint64_t received = 0, last = 0;
  bool allX = true;
  streaming.sink = [&](std::span<const std::uint8_t> piece) {
    for (std::uint8_t b : piece) allX = allX && b == 'x';
    received += piece.size();
    return true;
  };
  streaming.progress = [&](std::uint64_t now, std::uint64_t) {
    last = now;
    return true;
  };
  const HttpResult whole = HttpFetch(server.Url("/huge-chunked"), streaming);
  EXPECT_TRUE(whole);
  EXPECT_TRUE(whole.body.empty());  // the sink took it
  EXPECT_EQ(received, 20u << 20);
  EXPECT_TRUE(allX);
  EXPECT_EQ(last, 20u << 20);

  // Without a total limit, a stall still ends the fetch.
  EXPECT_EQ(HttpFetch(server.Url("/stall"), streaming).failure, HttpFailure::kTimedOut);
  // An error page never reaches the sink.
  received = 0;
  EXPECT_EQ(HttpFetch(server.Url("/broken"), streaming).failure, HttpFailure::kHttpStatus);
  EXPECT_EQ(received, 0u);
  // The caller cancels while waiting, or the sink refuses.
  streaming.progress = [](std::uint64_t, std::uint64_t) { return false; };
  EXPECT_EQ(HttpFetch(server.Url("/stall"), streaming).failure, HttpFailure::kCancelled);
  streaming.progress = nullptr;
  streaming.sink = [](std::span<const std::uint8_t>) { return false; };
  EXPECT_EQ(HttpFetch(server.Url("/huge-chunked"), streaming).failure, HttpFailure::kCancelled);
}

// A long download ends when the body comes slower than its minimum speed
// (a byte a second is no progress), and when the whole takes longer than
// its limit however fast it comes.
TEST_F(Http, a_long_download_ends_by_its_minimum_speed_and_its_deadline) {
  HttpOptions options = LongDownloadOptions({}, 4000, 1000, 64u << 20);
  // Compressed, the server's pieces would come in bursts, not at their rate.
  options.acceptCompressed = false;
  options.sink = [](std::span<const std::uint8_t>) { return true; };
  const auto timed = [&](const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    const HttpFailure failure = HttpFetch(server.Url(path), options).failure;
    return std::make_pair(failure, std::chrono::steady_clock::now() - start);
  };
  const auto [slow, slowTook] = timed("/drip?rate=10");
  EXPECT_EQ(slow, HttpFailure::kTimedOut);
  EXPECT_LT(slowTook, std::chrono::milliseconds(3500)) << "ended by the deadline, not the speed";
  const auto [steady, steadyTook] = timed("/drip?rate=20000");
  EXPECT_EQ(steady, HttpFailure::kTimedOut);
  EXPECT_GE(steadyTook, std::chrono::milliseconds(3500)) << "ended before its deadline";
  EXPECT_LT(steadyTook, std::chrono::seconds(8));
}

TEST_F(Http, works_from_several_threads_at_once) {
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int j = 0; j < 5; ++j) good += Text(HttpGet(server.Url("/page"))) == "hello \xD6\xD0";
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(good, 20);
}

}  // namespace

// Many at once through one multi handle: never more in flight than asked,
// every request answered once, each with its own headers, so that a copy
// already held is answered with 304 and its validators.
TEST(HttpMany, runs_at_most_the_parallel_count_and_answers_each_request_once) {
  LocalServer server;
  std::atomic<int> inFlight{0}, most{0};
  server.Get(R"(/logo/(\d+))", [&](const httplib::Request& request, httplib::Response& r) {
    most = std::max(most.load(), ++inFlight);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    --inFlight;
    if (request.matches[1] == "404") return void(r.status = 404);
    if (request.get_header_value("If-None-Match") == "\"v1\"") return void(r.status = 304);
    r.set_header("ETag", "\"v1\"");
    r.set_header("Last-Modified", "Sat, 12 Dec 2026 10:00:00 GMT");
    r.set_content("logo " + std::string(request.matches[1]), "image/png");
  });
  std::vector<HttpRequest> requests;
  for (int i = 0; i < 10; ++i) requests.push_back({server.Url("/logo/" + std::to_string(i)), {}});
  requests.push_back({server.Url("/logo/404"), {}});
  requests.push_back({server.Url("/logo/7"), {"If-None-Match: \"v1\""}});
  requests.push_back({"file:///etc/hostname", {}});
  std::vector<int> answered(requests.size(), 0);
  std::vector<HttpResult> results(requests.size());
  HttpFetchAll(requests, {}, 3, [&](std::size_t index, HttpResult result) {
    ++answered[index];
    results[index] = std::move(result);
  });
  EXPECT_EQ(answered, std::vector<int>(requests.size(), 1));
  EXPECT_LE(most.load(), 3);
  EXPECT_GE(most.load(), 2);
  EXPECT_EQ(std::string(results[4].body.begin(), results[4].body.end()), "logo 4");
  EXPECT_EQ(results[4].etag, "\"v1\"");
  EXPECT_EQ(results[4].lastModified, "Sat, 12 Dec 2026 10:00:00 GMT");
  EXPECT_EQ(results[10].failure, HttpFailure::kHttpStatus);
  EXPECT_TRUE(results[11]);
  EXPECT_EQ(results[11].status, 304);
  EXPECT_TRUE(results[11].body.empty());
  EXPECT_EQ(results[12].failure, HttpFailure::kNotWebAddress);

  // The caller's progress answering false ends what runs and what waits.
  HttpOptions stopping;
  stopping.progress = [](std::uint64_t, std::uint64_t) { return false; };
  int cancelled = 0;
  HttpFetchAll(requests, stopping, 3, [&](std::size_t, HttpResult result) {
    cancelled += result.failure == HttpFailure::kCancelled;
  });
  EXPECT_GE(cancelled, 10);
}
