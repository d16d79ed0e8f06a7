/*
 * Serves a small web site for the demo on the loopback address. It offers a GBK listing page whose
 * links open CSS test-picture pages, a UTF-8 playlist of channels pointing at those pages, BMP
 * logos, and an update notice with its download. The constructor registers the routes, binds to a
 * free port and listens on its own thread; the destructor stops the server and joins that thread.
 * Root, and every URL built from it, depends on the port chosen at bind time.
 */
#include "app/demo/DemoDirectory.h"

#include <httplib.h>

#include <thread>

#include "platform/text/Gbk.h"

namespace {

struct Category {
  const char* name;
  std::vector<const char*> channels;
};

// Channel ids on the listing page are positions counted across all categories in this order,
// starting at 1, so reordering entries renumbers the channels.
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
  std::string page = "<html><head><meta charset=\"gbk\"><title>" + Utf8ToGbk("频道列表") +
                     "</title></head><body><div class='main'>\r\n<div class='box'>\r\n";
  // The id keeps counting across categories. The first heading is c1 and its four channels are 1
  // to 4, so the second heading is c5, the id of its own first channel.
  int id = 1;
  for (const Category& category : Categories()) {
    page += "<div class='boxtop' id=c" + std::to_string(id) + ">" + Utf8ToGbk(category.name) + "</div>\r\n";
    for (const char* channel : category.channels) {
      page += "<a id=" + std::to_string(id) + " target=_self href='play.asp?id=" + std::to_string(id) + "'>" +
              Utf8ToGbk(channel) + "</a><br>\r\n";
      ++id;
    }
  }
  return page + "</div>\r\n</div></body></html>";
}

// Counts the same way as ListingPage, so id 5 is the first channel of the second category. An id
// of 0, a negative id or one past the end gives the unknown-channel name.
std::string ChannelName(int id) {
  int n = 1;
  for (const Category& category : Categories())
    for (const char* channel : category.channels)
      if (n++ == id) return channel;
  return "未知频道";
}

// A channel page: its name over a moving test picture, all in CSS.
std::string ChannelPage(int id) {
  // The name stays in UTF-8, which is why this page declares utf-8 while the listing declares gbk.
  const std::string name = ChannelName(id);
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
  // Only the fixed text is converted to GBK. `root` comes from Root() and holds only ASCII, so it
  // joins the GBK bytes unchanged.
  return Utf8ToGbk("<html><body><p>Vardo 公告</p><p>////开始</p><p>最新版=1.1</p><p>下载地址=") + root +
         "download/znv-1.1.txt</p>" +
         Utf8ToGbk("<p>下载方式=下载文件</p><p>更新说明=<p>一、频道列表更快</p><p>二、修正若干问题</p>更新说明结束</p>"
                   "<p>////结束</p></body></html>");
}

// A playlist of channels from around the world, in their own scripts,
// whose addresses are the demo's channel pages (relative, as many real
// lists write them).
std::string DemoPlaylist() {
  const struct {
    const char* group;
    const char* name;
  } channels[] = {
      {"新闻", "CCTV-13 新闻"},  {"新闻", "قناة الجزيرة"},  {"新闻", "Первый канал"}, {"新闻", "NHK総合テレビ"},
      {"体育", "CCTV-5 体育"},   {"体育", "ช่อง 7 HD"},      {"少儿", "📺 Kids TV"},    {"综合", "KBS 한국방송"},
      {"综合", "כאן 11"},        {"综合", "दूरदर्शन"},
  };
  std::string playlist = "#EXTM3U\n";
  // Ids start at 100, so the tenth channel is 109. Each entry's logo and address use the same
  // number, and the /logos and /play.asp routes serve them.
  int id = 100;
  for (const auto& channel : channels) {
    const std::string n = std::to_string(id++);
    playlist += "#EXTINF:-1 tvg-id=\"demo" + n + "\" tvg-logo=\"logos/" + n + ".bmp\" group-title=\"" +
                channel.group + "\"," + channel.name + "\nplay.asp?id=" + n + "\n";
  }
  return playlist;
}

// A channel's logo: a 40 x 40 disc of its own colour, as a 24-bit BMP.
std::string LogoPicture(int id) {
  constexpr int kSide = 40;
  const std::uint32_t colours[] = {0xD03030, 0x30A050, 0x3070E0, 0xE0A020, 0x9040C0, 0x20A0B0};
  // The colour repeats every six ids; id 100 takes index 4, the fifth colour.
  const std::uint32_t colour = colours[static_cast<std::size_t>(id) % std::size(colours)];
  const int rowBytes = kSide * 3;  // a multiple of four already
  // The size is 54 header bytes (a 14-byte file header and a 40-byte info header) plus 120 bytes
  // for each of 40 rows, 4854 in all. Rows need no padding, and header fields not set below stay
  // zero.
  std::string bmp(54 + rowBytes * kSide, '\0');
  auto put32 = [&bmp](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  // These are the BMP fields, written little-endian through put32: total size at 2, pixel data
  // offset at 10, info header size at 14, width and height at 18 and 22, one plane at 26, and 24
  // bits per pixel at 28.
  put32(2, static_cast<std::uint32_t>(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, kSide);
  put32(22, kSide);
  bmp[26] = 1;
  bmp[28] = 24;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int dx = x - kSide / 2, dy = y - kSide / 2;
      // The disc has radius 18 about (20, 20). The test is strict, so a pixel exactly 18 away is
      // white.
      const std::uint32_t p = dx * dx + dy * dy < 18 * 18 ? colour : 0xFFFFFF;
      const std::size_t at = 54 + static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * 3;
      // BMP stores each pixel as blue, green, red, so the low byte of 0xRRGGBB is written first.
      bmp[at] = static_cast<char>(p & 0xFF);
      bmp[at + 1] = static_cast<char>((p >> 8) & 0xFF);
      bmp[at + 2] = static_cast<char>(p >> 16);
    }
  return bmp;
}

}  // namespace

struct DemoDirectory::Impl {
  httplib::Server server;
  int port = -1;
  std::thread thread;
};

DemoDirectory::DemoDirectory() : impl_(std::make_unique<Impl>()) {
  httplib::Server& s = impl_->server;
  s.Get("/index.asp", [](const httplib::Request& request, httplib::Response& response) {
    // Only ?action=list gets the listing; any other query answers 404.
    if (request.get_param_value("action") == "list") response.set_content(ListingPage(), "text/html; charset=gbk");
    else response.status = 404;
  });
  s.Get("/play.asp", [](const httplib::Request& request, httplib::Response& response) {
    const std::string id = request.get_param_value("id");
    // A missing id, or one atoi cannot read as a number, becomes 0 and gets the unknown-channel
    // page.
    response.set_content(ChannelPage(id.empty() ? 0 : std::atoi(id.c_str())), "text/html; charset=utf-8");
  });
  s.Get(R"(/logos/(\d+)\.bmp)", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(LogoPicture(std::atoi(request.matches[1].str().c_str())), "image/bmp");
  });
  s.Get("/playlist.m3u", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(DemoPlaylist(), "audio/x-mpegurl; charset=utf-8");
  });
  s.Get("/notice.html", [this](const httplib::Request&, httplib::Response& response) {
    // Captures `this` so the notice names the port actually bound.
    response.set_content(NoticePage(Root()), "text/html; charset=gbk");
  });
  s.Get("/download/znv-1.1.txt", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("ZNV 1.1 demo download\n", "text/plain");
  });
  s.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(Utf8ToGbk("<html><body><p>Vardo 频道目录（演示）</p></body></html>"), "text/html; charset=gbk");
  });
  // Binds to the loopback address only, on any free port. The listening thread starts only when
  // binding succeeded; otherwise port stays non-positive and Running answers false.
  impl_->port = s.bind_to_any_port("127.0.0.1");
  if (impl_->port > 0) impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
}

DemoDirectory::~DemoDirectory() {
  // The server is stopped before the join, because listen_after_bind keeps the thread running
  // until the server is stopped.
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

bool DemoDirectory::Running() const { return impl_->port > 0; }
std::string DemoDirectory::Root() const { return "http://127.0.0.1:" + std::to_string(impl_->port) + "/"; }
std::string DemoDirectory::NoticeUrl() const { return Root() + "notice.html"; }
std::string DemoDirectory::PlaylistUrl() const { return Root() + "playlist.m3u"; }
