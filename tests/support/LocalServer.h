// A real HTTP server on 127.0.0.1 (cpp-httplib) on a port of its own
// choosing, serving from a thread for the life of the object. Its pool of
// request threads is made as it starts listening, so a size other than
// cpp-httplib's own is given here, never set afterwards.
#pragma once

#include <httplib.h>

#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class LocalServer {
 public:
  using Handler = httplib::Server::Handler;

  explicit LocalServer(std::size_t threads = 0) {
    if (threads > 0) server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server_.Get(".*", [this](const httplib::Request& q, httplib::Response& r) { Dispatch(q, r); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The socket listens from here on; requests wait until the thread accepts.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~LocalServer() {
    server_.stop();
    thread_.join();
  }
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  // Serves GET (and HEAD) requests whose whole path matches `pattern`, the
  // first route added that matches winning, as cpp-httplib's own routes do.
  // Tests add routes while the server already listens, so the routes are
  // kept here under a lock rather than in cpp-httplib's unguarded table;
  // the lock also hands a route's captured values to the request threads.
  void Get(const std::string& pattern, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_.emplace_back(std::regex(pattern), std::make_shared<const Handler>(std::move(handler)));
  }

  int port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void Dispatch(const httplib::Request& asked, httplib::Response& r) {
    // The matches point into the path of the request they were made from.
    httplib::Request request = asked;
    std::shared_ptr<const Handler> handler;
    {
      std::lock_guard lock(mutex_);
      for (const auto& [pattern, routed] : routes_)
        if (std::regex_match(request.path, request.matches, pattern)) {
          handler = routed;
          break;
        }
    }
    if (!handler) {
      r.status = 404;
      return;
    }
    (*handler)(request, r);
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::pair<std::regex, std::shared_ptr<const Handler>>> routes_;
};
