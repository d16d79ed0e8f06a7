/*
 * Serves the demo over HTTP with cpp-httplib on a free port of 127.0.0.1. The constructor makes
 * the guide and every logo once, then registers the directory, playlist, guide, logo, stream and
 * notice routes on one server whose handlers share Impl. It binds, and only then starts the
 * listening thread. The destructor closes the streams first, because their chunked answers keep
 * request threads busy, then stops the server and joins the thread.
 */
#include "app/demo/DemoServer.h"

#include <httplib.h>

#include <chrono>
#include <map>
#include <thread>

#include "app/demo/DemoChannels.h"
#include "app/demo/DemoGuide.h"
#include "app/demo/DemoLogos.h"
#include "app/demo/DemoStreams.h"
#include "platform/text/Gbk.h"

namespace {

struct Category {
  const char* name;
  std::vector<const char*> channels;
};

// The listing and ChannelName walk these lists in the same order, numbering channels from 1 across
// categories, so an id names the same channel in both: 5 is 湖南卫视, the first of the second
// category, and the last of the 34 is 34.
const std::vector<Category>& Categories() {
  static const std::vector<Category> categories = {
      {"央视频道", {"CCTV-1 综合", "CCTV-2 财经", "CCTV-5 体育", "CCTV-13 新闻"}},
      {"卫视频道", {"湖南卫视", "浙江卫视", "江苏卫视", "东方卫视"}},
      {"港澳台", {"凤凰卫视中文台", "凤凰资讯台", "澳门卫视"}},
      {"体育频道", {"五星体育", "广东体育", "劲爆体育"}},
      {"新闻资讯", {"北京新闻", "上海新闻综合"}},
      {"电影频道", {"CCTV-6 电影", "星空卫视"}},
      {"少儿频道", {"卡酷少儿", "金鹰卡通", "炫动卡通"}},
      {"音乐频道", {"CCTV-15 音乐", "音乐之声"}},
      {"地方频道", {"北京卫视", "天津卫视", "重庆卫视", "四川卫视"}},
      {"纪录片", {"CCTV-9 纪录", "上海纪实"}},
      {"教育频道", {"CETV-1", "CETV-2"}},
      {"广播电台", {"中国之声", "经济之声", "音乐之声调频"}},
  };
  return categories;
}

// The listing page: a box of headings, each followed by its links.
std::string ListingPage() {
  // Only the text is converted to GBK; the ASCII markup reads the same in both encodings.
  std::string page = "<html><head><meta charset=\"gbk\"><title>" + Utf8ToGbk("频道列表") +
                     "</title></head><body><div class='main'>\r\n<div class='box'>\r\n";
  int id = 1;
  for (const Category& category : Categories()) {
    // The heading's id is its first channel's, giving c1, c5, c9 and so on.
    page += "<div class='boxtop' id=c" + std::to_string(id) + ">" + Utf8ToGbk(category.name) + "</div>\r\n";
    for (const char* channel : category.channels) {
      page += "<a id=" + std::to_string(id) + " target=_self href='play.asp?id=" + std::to_string(id) + "'>" +
              Utf8ToGbk(channel) + "</a><br>\r\n";
      ++id;
    }
  }
  return page + "</div>\r\n</div></body></html>";
}

std::string ChannelName(int id) {
  int n = 1;
  for (const Category& category : Categories())
    for (const char* channel : category.channels)
      if (n++ == id) return channel;
  // Ids of 0, negative ids and ids past the last channel reach this name.
  return "未知频道";
}

// A channel page: its name over a moving test picture, all in CSS.
std::string ChannelPage(int id) {
  const std::string name = ChannelName(id);
  // The bars are twice the screen's width, and their gradient repeats every half of that, so
  // sliding by -50% moves exactly one period and the loop never jumps.
  return "<html><head><meta charset=\"utf-8\"><title>" + name +
         "</title><style>"
         "body{margin:0;background:#101820;color:#fff;font-family:sans-serif;overflow:hidden}"
         "h1{font-size:22px;margin:12px 16px}"
         ".screen{position:absolute;left:16px;right:16px;top:56px;bottom:16px;overflow:hidden;border:2px solid #345}"
         ".bars{position:absolute;left:0;top:0;width:200%;height:100%;animation:slide 4s linear infinite;"
         "background:repeating-linear-gradient(90deg,#c0c0c0 0 6.25%,#c0c000 0 12.5%,#00c0c0 0 18.75%,"
         "#00c000 0 25%,#c000c0 0 31.25%,#c00000 0 37.5%,#0000c0 0 43.75%,#101010 0 50%)}"
         ".dot{position:absolute;width:40px;height:40px;border-radius:20px;background:#fff;"
         "animation:bounce 2s ease-in-out infinite alternate}"
         "@keyframes slide{to{transform:translateX(-50%)}}"
         "@keyframes bounce{from{left:10%;top:20%}to{left:80%;top:65%}}"
         "</style></head><body><h1>" +
         name + " · 测试信号</h1><div class='screen'><div class='bars'></div><div class='dot'></div></div></body></html>";
}

std::string NoticePage(const std::string& root) {
  // root is plain ASCII, so it goes in unconverted between the GBK parts, and the download address
  // points at this server's own /download route.
  return Utf8ToGbk("<html><body><p>Vardo 公告</p><p>////开始</p><p>最新版=1.1</p><p>下载地址=") + root +
         "download/znv-1.1.txt</p>" +
         Utf8ToGbk("<p>下载方式=下载文件</p><p>更新说明=<p>一、频道列表更快</p><p>二、修正若干问题</p>更新说明结束</p>"
                   "<p>////结束</p></body></html>");
}

// Each plain stream's viewer holds a request thread while it watches, and
// a channel check asks for sixteen streams at once.
constexpr std::size_t kRequestThreads = 48;

}  // namespace

struct DemoServer::Impl {
  explicit Impl(std::chrono::milliseconds idleAfter) : streams(idleAfter) {}

  DemoStreams streams;
  std::string guide;
  std::map<int, std::string> logos;
  httplib::Server server;
  int port = -1;
  std::thread thread;
};

DemoServer::DemoServer(std::chrono::milliseconds idleAfter) : impl_(std::make_unique<Impl>(idleAfter)) {
  Impl& demo = *impl_;
  // The guide is made once, at start, so its window from two days back to seven days ahead stays
  // fixed while the server runs.
  demo.guide = DemoGuide(std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count());
  for (const DemoChannel& channel : DemoChannels()) demo.logos[channel.id] = DemoLogo(channel);
  httplib::Server& s = demo.server;
  s.new_task_queue = [] { return new httplib::ThreadPool(kRequestThreads); };
  s.Get("/index.asp", [](const httplib::Request& request, httplib::Response& response) {
    if (request.get_param_value("action") == "list") response.set_content(ListingPage(), "text/html; charset=gbk");
    else response.status = 404;
  });
  s.Get("/play.asp", [](const httplib::Request& request, httplib::Response& response) {
    const std::string id = request.get_param_value("id");
    // A missing or non-numeric id becomes 0, which ChannelPage shows as the unknown channel.
    response.set_content(ChannelPage(id.empty() ? 0 : std::atoi(id.c_str())), "text/html; charset=utf-8");
  });
  s.Get(R"(/logos/(\d+)\.png)", [&demo](const httplib::Request& request, httplib::Response& response) {
    const auto logo = demo.logos.find(std::atoi(request.matches[1].str().c_str()));
    // Unknown ids and logos that failed to draw, which are stored as empty strings, both get 404.
    if (logo == demo.logos.end() || logo->second.empty()) response.status = 404;
    else response.set_content(logo->second, "image/png");
  });
  s.Get("/playlist.m3u", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(DemoPlaylist("guide.xml"), "audio/x-mpegurl; charset=utf-8");
  });
  s.Get("/guide.xml", [&demo](const httplib::Request&, httplib::Response& response) {
    response.set_content(demo.guide, "application/xml; charset=utf-8");
  });
  demo.streams.Serve(s);
  // This route captures this so it can call Root(), which reads the port. The port is set before
  // the listening thread starts, so every request sees the bound port.
  s.Get("/notice.html", [this](const httplib::Request&, httplib::Response& response) {
    response.set_content(NoticePage(Root()), "text/html; charset=gbk");
  });
  s.Get("/download/znv-1.1.txt", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("ZNV 1.1 demo download\n", "text/plain");
  });
  s.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(Utf8ToGbk("<html><body><p>Vardo 频道目录（演示）</p></body></html>"), "text/html; charset=gbk");
  });
  // bind_to_any_port returns -1 on failure; then no thread starts, Running() is false and Root()
  // names port -1.
  demo.port = s.bind_to_any_port("127.0.0.1");
  if (demo.port > 0) demo.thread = std::thread([&demo] { demo.server.listen_after_bind(); });
}

DemoServer::~DemoServer() {
  // Viewers being answered first, so that the server's threads can end.
  impl_->streams.Close();
  // stop makes listen_after_bind return; without it, the join below would wait forever.
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

bool DemoServer::Running() const { return impl_->port > 0; }
std::string DemoServer::Root() const { return "http://127.0.0.1:" + std::to_string(impl_->port) + "/"; }
std::string DemoServer::NoticeUrl() const { return Root() + "notice.html"; }
std::string DemoServer::PlaylistUrl() const { return Root() + "playlist.m3u"; }
std::string DemoServer::GuideUrl() const { return Root() + "guide.xml"; }
int DemoServer::Encoding() const { return impl_->streams.Encoding(); }
