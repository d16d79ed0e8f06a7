// The channel directory site the window tests serve: two categories, three
// channels, and a page per channel that notes which one was asked for.
#pragma once

#include <atomic>
#include <cstdlib>

#include "platform/text/Gbk.h"
#include "tests/support/LocalServer.h"

// 央视频道: CCTV-1 (id 1), CCTV-2 (id 2); 卫视频道: 湖南卫视 (id 3).
inline std::string DirectoryListing() {
  return Utf8ToGbk("<html><div class='box'><div class='boxtop'>央视频道</div>"
                   "<a id=1 href='play.asp?id=1'>CCTV-1</a><a id=2 href='play.asp?id=2'>CCTV-2</a>"
                   "<div class='boxtop'>卫视频道</div><a id=3 href='play.asp?id=3'>湖南卫视</a>"
                   "</div>\r\n</div></html>");
}

// Each channel's page is green and notes its id in `played`.
inline void ServeChannelPages(LocalServer& server, std::atomic<int>& played) {
  server.Get("/play.asp", [&played](const httplib::Request& request, httplib::Response& r) {
    played = std::atoi(request.get_param_value("id").c_str());
    r.set_content("<html><body style='margin:0;background:#00ff00'></body></html>", "text/html");
  });
}
