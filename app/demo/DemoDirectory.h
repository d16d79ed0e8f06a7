// A channel directory that runs inside the program, on 127.0.0.1: a GBK
// listing page in the directory site's shape, a playlist of channels in a
// dozen scripts, channel pages with a moving test picture, and a notice
// page announcing a newer version with a small file to download. Nothing
// leaves the machine.
#pragma once

#include <memory>
#include <string>

class DemoDirectory {
 public:
  DemoDirectory();  // starts serving on a free port
  ~DemoDirectory();
  DemoDirectory(const DemoDirectory&) = delete;
  DemoDirectory& operator=(const DemoDirectory&) = delete;

  bool Running() const;
  std::string Root() const;       // "http://127.0.0.1:<port>/"
  std::string NoticeUrl() const;  // the notice page
  std::string PlaylistUrl() const;  // the playlist

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
