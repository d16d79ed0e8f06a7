// A real HTTP server on 127.0.0.1 (cpp-httplib) on a port of its own
// choosing, serving from a thread for the life of the object. Its pool of
// request threads is made as it starts listening, so a size other than
// cpp-httplib's own is given here, never set afterwards.
#pragma once

#include <httplib.h>

#include <string>
#include <thread>

class LocalServer {
 public:
  explicit LocalServer(std::size_t threads = 0) {
    if (threads > 0) server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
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

  httplib::Server& server() { return server_; }
  int port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};
