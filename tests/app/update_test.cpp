// The update check against a notice server on 127.0.0.1, with a recording
// desktop and the program's folder in a temporary place.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/update/Update.h"
#include "platform/text/Gbk.h"
#include "tests/support/Desktop.h"
#include "tests/support/LocalServer.h"
#include "tests/support/RecordingDesktop.h"

namespace fs = std::filesystem;

namespace {

TEST(TextBetween, cuts_between_markers_by_byte_positions) {
  const struct {
    std::string text, start, end, expected;
  } cases[] = {
      {"x=1</p>", "x=", "</p>", "1"},
      {"x=1", "x=", "</p>", ""},                   // end marker missing
      {"x=</p>", "x=", "</p>", ""},                // end marker at the very start
      {"a=1</p>b=2</p>", "b=", "</p>", "2"},       // fields in any order
      {"abcdef", "XYZ", "e", "bcd"},               // start missing: from byte (3 - 1) on
      // "\xD0=" occurs only across the middle of 中: not found, so the
      // missing-marker rule takes the text from byte 1 on.
      {"\xD6\xD0=1</p>", "\xD0=", "</p>", "\xD6\xD0=1"},
      {"\xD6\xD0x=7</p>", "x=", "</p>", "7"},
  };
  for (const auto& c : cases) EXPECT_EQ(TextBetween(c.text, c.start, c.end), c.expected) << c.text;
}

TEST(VersionNumber, reads_the_leading_number) {
  const struct {
    std::string text;
    double number;
  } cases[] = {
      {"1.0.0.1", 1.0}, {"1.0.0.2", 1.0}, {"1.2.0.0", 1.2}, {"", 0},     {"  1.5beta", 1.5},
      {"abc", 0},       {"-2", -2},       {"1e1", 10},      {"+3", 3},   {"\xA3\xB1\xA3\xAE\xA3\xB1", 1.1},  // １．１
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(VersionNumber(c.text), c.number) << c.text;
}

class Update : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("znv-update-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    SetProgramDirectory(folder.string());
    server.server().Get("/notice", [this](const httplib::Request&, httplib::Response& r) {
      r.set_content(notice, "text/html; charset=gbk");
    });
    server.server().Get("/tv/setup.exe", [](const httplib::Request&, httplib::Response& r) {
      r.set_content("new version", "application/octet-stream");
    });
    server.server().Get("/tv/empty.exe", [](const httplib::Request&, httplib::Response& r) { r.set_content("", "x"); });
    server.server().Get("/tv/missing.exe", [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
    SetUpdateNoticeUrl(server.Url("/notice"));
    quick.totalTimeoutMs = 2000;
  }
  void TearDown() override { fs::remove_all(folder); }

  // A notice page with these fields between the markers.
  void Notice(const std::string& utf8Fields) {
    notice = Utf8ToGbk("<html><p>公告</p><p>////开始</p>" + utf8Fields + "<p>////结束</p></html>");
  }
  std::string Offer(const std::string& method, const std::string& address) {
    return "<p>最新版=1.1</p><p>下载方式=" + method + "</p><p>下载地址=" + address +
           "</p><p>更新说明=<p>a</p><p>b</p>更新说明结束</p>";
  }
  // The download thread reports once; wait for it.
  bool WaitForMessages(std::size_t n) {
    return Desktop::WaitFor([&] { return desktop.Messages().size() >= n; }, std::chrono::seconds(10));
  }
  std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path folder;
  LocalServer server;
  std::string notice;
  RecordingDesktop desktop;
  HttpOptions quick;
};

TEST_F(Update, no_newer_version_no_message) {
  for (const char* latest : {"1.0.0.2", "1.0", "0.9", ""}) {
    Notice(std::string("<p>最新版=") + latest + "</p>");
    CheckForUpdate(quick);
  }
  SetUpdateNoticeUrl("http://127.0.0.1:1/");  // no page at all
  CheckForUpdate(quick);
  EXPECT_TRUE(desktop.Messages().empty());
}

TEST_F(Update, a_newer_version_is_offered_and_downloaded_next_to_the_program) {
  Notice(Offer("下载文件", server.Url("/tv/setup.exe")));
  desktop.Answer(IDYES);
  CheckForUpdate(quick);
  ASSERT_TRUE(WaitForMessages(2));
  const auto messages = desktop.Messages();
  EXPECT_EQ(messages[0].title, "是否要下载最新版本？"_gbk);
  EXPECT_EQ(messages[0].text, "当前版本：1.0.0.1\r\n最新版本：1.1\r\n详细信息：\r\nab"_gbk);
  EXPECT_EQ(messages[0].flags, MB_YESNO);
  EXPECT_EQ(messages[1].title, "下载成功"_gbk);
  EXPECT_EQ(messages[1].text, "新版本已下载到：\r\n"_gbk + Utf8ToGbk(folder.string()) + "/setup.exe");
  EXPECT_EQ(messages[1].flags, MB_OK);
  EXPECT_EQ(Read(folder / "setup.exe"), "new version");
  EXPECT_EQ(DownloadAddress(), server.Url("/tv/setup.exe"));
  // Nothing left over beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(Update, open_web_page_opens_the_address_and_starts_no_download) {
  Notice(Offer("打开网页", server.Url("/tv/setup.exe")));
  desktop.Answer(IDYES);
  CheckForUpdate(quick);
  EXPECT_EQ(desktop.Opened(), std::vector<std::string>{server.Url("/tv/setup.exe")});
  EXPECT_EQ(desktop.Messages().size(), 1u);
  EXPECT_TRUE(fs::is_empty(folder));
  // An address of another kind is not opened.
  Notice(Offer("打开网页", "file:///etc/passwd"));
  desktop.Answer(IDYES);
  CheckForUpdate(quick);
  EXPECT_EQ(desktop.Opened().size(), 1u);
}

TEST_F(Update, no_does_nothing) {
  Notice(Offer("下载文件", server.Url("/tv/setup.exe")));
  desktop.Answer(IDNO);
  CheckForUpdate(quick);
  EXPECT_EQ(desktop.Messages().size(), 1u);
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(Update, failed_downloads_write_nothing_and_say_so) {
  std::ofstream(folder / "missing.exe") << "the old version";
  const struct {
    const char* name;
    std::string address;
  } cases[] = {
      {"404", server.Url("/tv/missing.exe")},
      {"empty body", server.Url("/tv/empty.exe")},
      {"no server", "http://127.0.0.1:1/tv/setup.exe"},
      {"file: scheme", "file:///etc/hostname"},
      {"name ..", server.Url("/tv/..")},
      {"no name", ""},
      {"a backslash in the name", server.Url("/tv/a\\b.exe")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = desktop.Messages().size();
    DownloadNewVersion(c.address, quick);
    ASSERT_EQ(desktop.Messages().size(), before + 1);
    EXPECT_EQ(desktop.Messages().back().title, "下载失败"_gbk);
    EXPECT_EQ(desktop.Messages().back().text, "很抱歉，下载失败。请稍候下载！"_gbk);
    EXPECT_EQ(desktop.Messages().back().flags, MB_ICONHAND);
  }
  // The file that was there survives the failed download of its name.
  EXPECT_EQ(Read(folder / "missing.exe"), "the old version");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(Update, a_folder_that_cannot_be_written_gives_the_failure_message) {
  // Root ignores permission bits: a "folder" that is a regular file cannot
  // hold anything whoever asks.
  std::ofstream(folder / "plain-file") << "x";
  SetProgramDirectory((folder / "plain-file").string());
  DownloadNewVersion(server.Url("/tv/setup.exe"), quick);
  ASSERT_EQ(desktop.Messages().size(), 1u);
  EXPECT_EQ(desktop.Messages()[0].title, "下载失败"_gbk);
}

}  // namespace
