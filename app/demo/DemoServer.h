// The demo, served inside the program on 127.0.0.1 so that nothing leaves
// the machine:
//  - a channel directory: a GBK listing page in the directory site's
//    shape, channel pages with a moving test picture, and a notice page
//    announcing a newer version with a small file to download;
//  - a playlist of channels from around the world, in their own scripts,
//    with PNG logos and a programme guide made at start, whose streams are
//    encoded live as they are watched (DemoStreams.h).
#pragma once

#include <chrono>
#include <memory>
#include <string>

class DemoServer {
 public:
  // Starts serving on a free port. Streams stop `idleAfter` once nobody
  // watches them.
  explicit DemoServer(std::chrono::milliseconds idleAfter = std::chrono::seconds(10));
  ~DemoServer();
  DemoServer(const DemoServer&) = delete;
  DemoServer& operator=(const DemoServer&) = delete;

  bool Running() const;
  std::string Root() const;         // "http://127.0.0.1:<port>/"
  std::string NoticeUrl() const;    // the notice page
  std::string PlaylistUrl() const;  // the playlist
  std::string GuideUrl() const;     // the playlist's guide

  // How many channels are being encoded now.
  int Encoding() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
