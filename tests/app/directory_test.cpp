// The channel directory against a real HTTP server on 127.0.0.1: listing
// pages in, groups and items out.
#include "app/viewer/DirectoryList.h"
#include "tests/support/ListTest.h"
#include "tests/support/LocalServer.h"

namespace {

// One channel as read back from the list. The defaulted == lets a whole page's result be checked
// with one EXPECT_EQ.
struct Channel {
  std::string name, address;  // UTF-8 here, GBK in the list
  bool operator==(const Channel&) const = default;
};
// A heading and the channels that follow it, in page order. Equality compares the name, then the
// channels element by element.
struct Category {
  std::string name;
  std::vector<Channel> channels;
  bool operator==(const Category&) const = default;
};

// Lets gtest print a mismatched Category as name[channel->address ...].
std::ostream& operator<<(std::ostream& out, const Category& c) {
  out << c.name << "[";
  // `.value()` throws when the text does not parse, so a mistyped time in a case fails the test
  // instead of comparing against some empty time.
  for (const Channel& ch : c.channels) out << ch.name << "->" << ch.address << " ";
  return out << "]";
}

// Each test sets `page` before LoadChannelDirectory. This works because the handler reads the
// member when a request arrives, not at SetUp.
class Directory : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    server.Get("/index.asp", [this](const httplib::Request& request, httplib::Response& response) {
      // Only a request with action=list gets the page; any other query is answered 404.
      if (request.get_param_value("action") != "list") {
        response.status = 404;
        return;
      }
      // `page` already holds GBK bytes from Box, matching the declared charset.
      response.set_content(page, "text/html; charset=gbk");
    });
    SetDirectorySiteRoot(server.Url("/"));
    list = MakeList();
  }

  // The list's groups and items, read back from its document.
  std::vector<Category> Contents() {
    std::vector<Category> categories;
    // Each child of the root is a group, and each of its children an item. The attributes are
    // stored in GBK and converted to UTF-8 to compare with the tests' literals. An item's address
    // is read from its signature attribute.
    for (XmlElement group : State(list).itemDocument->Root().children()) {
      Category c{GbkToUtf8(GetTextAttribute(group, attr::kGroupName)), {}};
      for (XmlElement item : group.children())
        c.channels.push_back({GbkToUtf8(GetTextAttribute(item, attr::kName)),
                              GbkToUtf8(GetTextAttribute(item, attr::kSignature))});
      categories.push_back(c);
    }
    return categories;
  }

  // A new list in a new parent; the old ones stay until the test ends.
  void Fresh() {
    // Called between loads so each case starts from an empty list instead of adding to the last
    // one.
    parent = TopLevel("parent", 0, 0, 128, 384);
    list = MakeList();
  }

  static std::string Box(const std::string& utf8Inside) {
    // The content is written in UTF-8 and converted to GBK here, inside the main and box divs
    // around it.
    return "<html><body><div class='main'>\r\n<div class='box'>" + Utf8ToGbk(utf8Inside) +
           "</div>\r\n</div></body></html>";
  }

  LocalServer server;
  std::string page;
  QQListBox list;
};

TEST_F(Directory, three_categories_with_their_channels_in_page_order) {
  // Headings and links may carry other attributes, such as id and target. Only the heading text
  // and each link's href and text are expected back, with hrefs kept as written, relative or
  // absolute.
  page = Box(
      "<div class='boxtop' id=1>央视频道</div>\r\n"
      "<a id=1 target=main href='index.asp?id=1'>CCTV-1</a><br>\r\n"
      "<a id=2 href='http://other.example/live/2'>CCTV-2</a>\r\n"
      "<div class='boxtop'>卫视频道</div><a id=3 href='index.asp?id=3'>湖南卫视</a>\r\n"
      "<div class='boxtop'>地方频道</div><a id=4 href='../p/4'>北京新闻</a>");
  LoadChannelDirectory(list);
  EXPECT_EQ(Contents(), (std::vector<Category>{
                            {"央视频道", {{"CCTV-1", "index.asp?id=1"}, {"CCTV-2", "http://other.example/live/2"}}},
                            {"卫视频道", {{"湖南卫视", "index.asp?id=3"}}},
                            {"地方频道", {{"北京新闻", "../p/4"}}},  // the last category keeps its channels
                        }));
  // Handles in the order of addition; the groups start collapsed, one row each.
  EXPECT_EQ(Rows(list), (std::vector<Row>{{10001, 24}, {10004, 24}, {10006, 24}}));
  // Handles run in order of addition: 10001 is the first heading, 10002 and 10003 its links, then
  // 10004 to 10007. So 10003 is CCTV-2 and 10007 is 北京新闻.
  EXPECT_EQ(Attribute(list, 10003, "个性签名"), "http://other.example/live/2");
  EXPECT_EQ(Attribute(list, 10007, "项目索引"), "-1");
  EXPECT_EQ(Attribute(list, 10001, "已扩展"), "0");
  EXPECT_EQ(Attribute(list, 10001, "名称颜色"), "0");
}

TEST_F(Directory, every_channel_is_online_black_plain_and_has_the_default_avatar) {
  page = Box("<div class='boxtop'>A</div><a id=1 href='x'>one</a>");
  LoadChannelDirectory(list);
  ItemInfo info;
  // Seeded with one value, so the empty check below shows that GetItemInfo clears the vector.
  std::vector<std::int32_t> icons{9};
  // 10002 is the only item, right after its group 10001.
  ASSERT_TRUE(list.GetItemInfo(10002, info, &icons));
  EXPECT_EQ(info.online, 1);
  EXPECT_EQ(info.nameColour, 0u);
  EXPECT_TRUE(info.number.empty());
  EXPECT_TRUE(info.remark.empty());
  EXPECT_TRUE(icons.empty());
  EXPECT_EQ(Attribute(list, 10002, "头像宽度"), "40");
  EXPECT_EQ(Attribute(list, 10002, "灰度头像句柄"), "0");
}

struct PageCase {
  const char* name;
  std::string page;
  std::vector<Category> expected;
};

TEST_F(Directory, pages_of_every_shape) {
  // The zero-byte cases pass an explicit length, because a std::string built from a literal alone
  // stops at the first zero byte. An empty expectation means the page yields no groups.
  const PageCase cases[] = {
      {"markup inside a heading stays in the name",
       Box("<div class='boxtop'><b>体育</b></div><a id=1 href='s'>CCTV-5</a>"),
       {{"<b>体育</b>", {{"CCTV-5", "s"}}}}},
      {"a name that appears earlier in a link text",
       Box("<div class='boxtop'>新闻</div><a id=1 href='a'>体育新闻</a>"
           "<div class='boxtop'>体育</div><a id=2 href='b'>CCTV-5</a>"),
       {{"新闻", {{"体育新闻", "a"}}}, {"体育", {{"CCTV-5", "b"}}}}},
      {"names whose GBK bytes hold [ \\ ] ^ { } |",
       Box("<div class='boxtop'>乕乗乚</div><a id=1 href='1'>乛亄</a>"
           "<div class='boxtop'>亅亇(</div><a id=2 href='2'>x</a>"),
       {{"乕乗乚", {{"乛亄", "1"}}}, {"亅亇(", {{"x", "2"}}}}},
      {"no box", "<html><div class='boxtop'>A</div><a id=1 href='x'>y</a></html>", {}},
      {"a box without headings", Box("<a id=1 href='x'>y</a>"), {}},
      {"a box that never ends", "<div class='box'><div class='boxtop'>A</div><a id=1 href='x'>y</a>", {}},
      {"a zero byte before the box ends",
       std::string("<div class='box'><div class='boxtop'>A</div>\0</div>\r\n</div>", 48), {}},
      {"a zero byte after it", Box("<div class='boxtop'>A</div><a id=1 href='x'>y</a>") + std::string("\0junk", 5),
       {{"A", {{"y", "x"}}}}},
      {"an empty page", "", {}},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh list before its page is served on the next load.
    Fresh();
    page = c.page;
    LoadChannelDirectory(list);
    EXPECT_EQ(Contents(), c.expected);
  }
}

TEST_F(Directory, failing_servers_leave_the_list_empty) {
  // A 500 ms total limit bounds each failing attempt.
  HttpOptions quick;
  quick.totalTimeoutMs = 500;
  server.Get("/down/index.asp", [](const httplib::Request&, httplib::Response& r) { r.status = 500; });
  // A path with no handler answers 404, the /down/ handler answers 500, and port 1 on loopback is
  // expected to have no listener. The same list is reused, so it must also stay empty across
  // loads.
  for (const std::string& root : {server.Url("/nothing-here/"), server.Url("/down/"), std::string("http://127.0.0.1:1/")}) {
    SCOPED_TRACE(root);
    SetDirectorySiteRoot(root);
    LoadChannelDirectory(list, quick);
    EXPECT_TRUE(Contents().empty());
  }
}

TEST_F(Directory, hostile_pages_end_without_harm) {
  std::string headings;
  // 100,000 headings with no links allow at most that many groups and no items.
  for (int i = 0; i < 100000; ++i) headings += "<div class='boxtop'>" + std::to_string(i) + "</div>";
  std::string backtracking;
  // An unclosed "<a id=x" repeated, with one "</a>" at the very end, so no link reaches an href.
  for (int i = 0; i < 100000; ++i) backtracking += "<a id=x";
  const struct {
    const char* name;
    std::string page;
    std::size_t maxGroups, maxItems;
  } cases[] = {
      {"16 MiB of boxes that never close", [] {
         // The page grows until it is within 64 bytes of 16 MiB (16,777,216 bytes), each step
         // adding an unclosed box and heading.
         std::string p;
         while (p.size() < (16u << 20) - 64) p += "<div class='box'><div class='boxtop'>";
         return p;
       }(), 0, 0},
      {"100,000 headings", Box(headings), 100000, 0},
      {"links that never find their address", Box("<div class='boxtop'>A</div>" + backtracking + "</a>"), 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    page = c.page;
    LoadChannelDirectory(list);
    const auto contents = Contents();
    std::size_t items = 0;
    for (const Category& category : contents) items += category.channels.size();
    // Only upper bounds are checked: the load must end, and it must not make more groups or items
    // than the page could hold.
    EXPECT_LE(contents.size(), c.maxGroups);
    EXPECT_LE(items, c.maxItems);
  }
}

}  // namespace
