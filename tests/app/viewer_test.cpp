// The viewer's commands and its channel list, with a recording desktop.
#include "app/channels/Channels.h"
#include "app/commands/Commands.h"
#include "app/directory/ChannelDirectory.h"
#include "tests/support/ListTest.h"
#include "tests/support/RecordingDesktop.h"

namespace {

TEST(Viewer, the_about_box_says_exactly_this) {
  RecordingDesktop desktop;
  ShowAbout();
  ASSERT_EQ(desktop.Messages().size(), 1u);
  EXPECT_EQ(desktop.Messages()[0].title, "关于Vardo.网络电视(ZNV)"_gbk);
  EXPECT_EQ(desktop.Messages()[0].text,
            "软件名称：Vardo.网络电视\r\n软件版本：1.0.0.1\r\n\r\n欢迎访问Vardo.网络安全社区\r\nhttp//:"_gbk + ForumHost());
  EXPECT_EQ(desktop.Messages()[0].flags, MB_ICONINFORMATION);
}

TEST(Viewer, the_link_commands_open_the_makers_sites) {
  RecordingDesktop desktop;
  OpenHomeSite();
  OpenForumSite();
  OpenDownloadSite();
  EXPECT_EQ(desktop.Opened(), (std::vector<std::string>{HomeSite(), "http://" + ForumHost(), DownloadSite()}));
  EXPECT_TRUE(desktop.Messages().empty());
}

TEST(Viewer, start_and_exit_also_without_a_list) {
  StartViewer();
  EXPECT_FALSE(IsWindow(TheChannelList().listWindow()));
  ExitViewer();
  EXPECT_TRUE(TheListRegistry().empty());
}

class Channels : public ListTest {};

TEST_F(Channels, the_window_gets_a_small_list_and_a_double_click_plays_the_channel) {
  RecordingDesktop desktop;
  SetDirectorySiteRoot("http://127.0.0.1:1/");  // nothing there: the list stays empty
  OnMainWindowCreated(parent);
  QQListBox& list = TheChannelList();
  ASSERT_TRUE(IsWindow(list.listWindow()));
  EXPECT_EQ(State(list).viewMode, 2);
  EXPECT_EQ(State(list).itemRowHeight, 20);
  EXPECT_FALSE(State(list).handlers.onItemClick);
  EXPECT_TRUE(State(list).handlers.onItemDoubleClick);

  HandleCounter() = 10000;
  SetDirectorySiteRoot("http://tv.example/");
  const std::int32_t group = list.AddGroup("A", 1);
  const struct {
    const char* link;
    std::string expected;
  } cases[] = {
      {"play.asp?id=12", "http://tv.example/play.asp?id=12"},
      {"/live/3", "http://tv.example//live/3"},                       // two slashes, left as they are
      {"http://other.example/x", "http://tv.example/http://other.example/x"},  // appended all the same
  };
  for (const auto& c : cases) {
    ItemInfo info = Channel(group, "ch");
    info.signature = c.link;
    ASSERT_TRUE(list.AddItem(info));
    PlayChannel(info.itemHandle, 0, 0);
    EXPECT_EQ(desktop.Browsed().back(), c.expected);
  }
  // A removed item (or none) sends the browser to the root itself.
  PlayChannel(999999, 0, 0);
  EXPECT_EQ(desktop.Browsed().back(), "http://tv.example/");
  // Through the list: a double click on the first channel (row 1, 20 pixels high).
  AdvanceClock(1000);
  Click(MouseButton::Left, 10, 24 + 5);
  AdvanceClock(100);
  Click(MouseButton::Left, 10, 24 + 5);
  EXPECT_EQ(desktop.Browsed().back(), "http://tv.example/play.asp?id=12");
  // A double click on a group reaches nobody.
  const std::size_t before = desktop.Browsed().size();
  AdvanceClock(1000);
  Click(MouseButton::Left, 10, 5);
  AdvanceClock(100);
  Click(MouseButton::Left, 10, 5);
  EXPECT_EQ(desktop.Browsed().size(), before);
  // The exit routine frees no bitmaps (the program ends); a test must.
  FreeAvatars(*State(list).itemDocument);
  ExitViewer();
}

}  // namespace
