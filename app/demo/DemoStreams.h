// The demo channels' live streams, encoded by GStreamer inside the program
// and served by the demo's HTTP server:
//  - HLS: a moving test picture with the channel's name and the clock on
//    it, H.264 + AAC, cut into two-second segments of a sliding playlist;
//  - MPEG-TS over HTTP, one with a Japanese and an English sound track;
//  - an MP3 radio that sends ICY stream titles, a new one every few seconds;
//  - a dead channel, which answers 404.
// A channel is encoded only while someone watches: its pipeline starts at
// the first request and stops once nobody has asked for `idleAfter`, so an
// idle demo costs nothing. Every thread and pipeline here belongs to the
// object and ends with it.
#pragma once

#include <chrono>
#include <memory>

namespace httplib {
class Server;
}

class DemoStreams {
 public:
  explicit DemoStreams(std::chrono::milliseconds idleAfter = std::chrono::seconds(10));
  ~DemoStreams();
  DemoStreams(const DemoStreams&) = delete;
  DemoStreams& operator=(const DemoStreams&) = delete;

  // Serves each channel's stream at its DemoStreamPath. The server must
  // stop before this object goes, and must have a thread for each viewer
  // of a plain stream, which holds its request for as long as it watches.
  void Serve(httplib::Server& server);

  // Ends the requests being answered soon, and answers no more; before
  // the server stops.
  void Close();

  // How many channels are being encoded now.
  int Encoding() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
