// The update check against a notice server on 127.0.0.1, with a recording
// desktop and the program's folder in a temporary place.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <fstream>
#include <thread>

#include "app/update/Updater.h"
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

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class Update : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("znv-update-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    updater.SetUserDownloadDirectory(folder.string());
    updater.SetUpdatesDirectory((folder / "updates").string());
    server.Get("/notice", [this](const httplib::Request&, httplib::Response& r) {
      r.set_content(notice, "text/html; charset=gbk");
    });
    server.Get("/tv/setup.exe", [](const httplib::Request&, httplib::Response& r) {
      r.set_content("new version", "application/octet-stream");
    });
    server.Get("/tv/empty.exe", [](const httplib::Request&, httplib::Response& r) { r.set_content("", "x"); });
    server.Get("/tv/missing.exe", [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
    updater.SetNoticeUrl(server.Url("/notice"));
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
  DesktopServices services = desktop.services();
  Jobs jobs{services.runOnWindowThread};
  Updater updater{services, jobs};
};

TEST_F(Update, a_check_that_offers_nothing_still_says_why) {
  const struct {
    const char* name;
    std::string notice;  // UTF-8 fields; empty: no page at all
    std::string words;
    UINT flags;
  } cases[] = {
      {"same version", "<p>最新版=1.0.0.2</p>", "已是最新版本（1.0.0.1）。", MB_ICONINFORMATION},
      {"older version", "<p>最新版=0.9</p>", "已是最新版本（1.0.0.1）。", MB_ICONINFORMATION},
      {"no version", "<p>最新版=</p>", "更新公告中没有版本信息。", MB_ICONHAND},
      {"no markers", "", "更新公告中没有版本信息。", MB_ICONHAND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.notice.empty())
      notice = "<html>nothing here</html>";
    else
      Notice(c.notice);
    const std::size_t before = desktop.Messages().size();
    updater.CheckForUpdate(quick);
    ASSERT_EQ(desktop.Messages().size(), before + 1);
    EXPECT_EQ(desktop.Messages().back().title, "检查更新"_gbk);
    EXPECT_EQ(desktop.Messages().back().text, Utf8ToGbk(c.words));
    EXPECT_EQ(desktop.Messages().back().flags, c.flags);
  }
  updater.SetNoticeUrl("http://127.0.0.1:1/");  // no server at all
  updater.CheckForUpdate(quick);
  EXPECT_EQ(desktop.Messages().back().text, "无法读取更新公告：连接被拒绝"_gbk);
  updater.SetNoticeUrl(server.Url("/missing"));
  updater.CheckForUpdate(quick);
  EXPECT_EQ(desktop.Messages().back().text, "无法读取更新公告：HTTP 404"_gbk);
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(Update, a_newer_version_is_offered_and_downloaded_into_the_download_folder) {
  Notice(Offer("下载文件", server.Url("/tv/setup.exe")));
  desktop.Answer(IDYES);
  updater.CheckForUpdate(quick);
  ASSERT_TRUE(WaitForMessages(2));
  const auto messages = desktop.Messages();
  EXPECT_EQ(messages[0].title, "是否要下载最新版本？"_gbk);
  EXPECT_EQ(messages[0].text, "当前版本：1.0.0.1\r\n最新版本：1.1\r\n详细信息：\r\nab\r\n文件：setup.exe\r\n保存到："_gbk +
                                  Utf8ToGbk(folder.string()));
  EXPECT_EQ(messages[0].flags, MB_YESNO);
  EXPECT_EQ(messages[1].title, "下载成功"_gbk);
  EXPECT_EQ(messages[1].text, "新版本已下载到：\r\n"_gbk + Utf8ToGbk(folder.string()) + "/setup.exe");
  EXPECT_EQ(messages[1].flags, MB_OK);
  EXPECT_EQ(Read(folder / "setup.exe"), "new version");
  EXPECT_EQ(updater.DownloadAddress(), server.Url("/tv/setup.exe"));
  // Nothing left over beside it, and nothing that runs.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  EXPECT_EQ(fs::status(folder / "setup.exe").permissions() & fs::perms::owner_exec, fs::perms::none);
}

// A download never replaces a file: in a folder that holds the program
// itself, a file of the program's name comes in beside it under a name of
// its own, and the program is left as it was.
TEST_F(Update, a_download_never_replaces_a_file_not_even_the_program) {
  server.Get("/tv/znv", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("31 bytes that are not a program", "application/octet-stream");
  });
  std::ofstream(folder / "znv") << "the running program";
  std::ofstream(folder / "znv (1)") << "an older download";
  Notice(Offer("下载文件", server.Url("/tv/znv")));
  desktop.Answer(IDYES);
  updater.CheckForUpdate(quick);
  ASSERT_TRUE(WaitForMessages(2));
  EXPECT_NE(desktop.Messages()[0].text.find(Utf8ToGbk("文件：znv (2)")), std::string::npos);
  EXPECT_EQ(desktop.Messages()[1].title, "下载成功"_gbk);
  EXPECT_EQ(Read(folder / "znv"), "the running program");
  EXPECT_EQ(Read(folder / "znv (1)"), "an older download");
  EXPECT_EQ(Read(folder / "znv (2)"), "31 bytes that are not a program");
}

// A notice that gives the file's SHA-256 has it checked: a file that does
// not match is discarded and the user told why.
TEST_F(Update, a_download_whose_sha256_does_not_match_the_notice_is_discarded) {
  const std::string sha256 = "30e4af48343ed4e5b11ac1d072de79d7b02107894975ceda841cce472a63ab33";  // of "new version"
  const struct {
    const char* name;
    std::string given;
    const char* title;
    bool kept;
  } cases[] = {
      {"a mismatch", "0" + sha256.substr(1), "下载失败", false},
      {"a match, in capitals", Upper(sha256), "下载成功", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Notice(Offer("下载文件", server.Url("/tv/setup.exe")) + "<p>SHA256=" + c.given + "</p>");
    const std::size_t before = desktop.Messages().size();
    desktop.Answer(IDYES);
    updater.CheckForUpdate(quick);
    ASSERT_TRUE(WaitForMessages(before + 2));
    EXPECT_EQ(desktop.Messages().back().title, Utf8ToGbk(c.title));
    EXPECT_EQ(fs::exists(folder / "setup.exe"), c.kept);
  }
  EXPECT_EQ(desktop.Messages()[1].text, "下载的文件与更新公告的校验值不符，已删除。"_gbk);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(Update, open_web_page_opens_the_address_and_starts_no_download) {
  Notice(Offer("打开网页", server.Url("/tv/setup.exe")));
  desktop.Answer(IDYES);
  updater.CheckForUpdate(quick);
  EXPECT_EQ(desktop.Opened(), std::vector<std::string>{server.Url("/tv/setup.exe")});
  EXPECT_EQ(desktop.Messages().size(), 1u);
  EXPECT_TRUE(fs::is_empty(folder));
  // An address of another kind is not opened.
  Notice(Offer("打开网页", "file:///etc/passwd"));
  desktop.Answer(IDYES);
  updater.CheckForUpdate(quick);
  EXPECT_EQ(desktop.Opened().size(), 1u);
}

TEST_F(Update, no_does_nothing) {
  Notice(Offer("下载文件", server.Url("/tv/setup.exe")));
  desktop.Answer(IDNO);
  updater.CheckForUpdate(quick);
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
    updater.DownloadNewVersion(c.address, quick);
    ASSERT_EQ(desktop.Messages().size(), before + 1);
    EXPECT_EQ(desktop.Messages().back().title, "下载失败"_gbk);
    EXPECT_EQ(desktop.Messages().back().text, "很抱歉，下载失败。请稍候下载！"_gbk);
    EXPECT_EQ(desktop.Messages().back().flags, MB_ICONHAND);
  }
  // The file that was there survives the failed download of its name.
  EXPECT_EQ(Read(folder / "missing.exe"), "the old version");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(Update, an_unwritable_download_folder_sends_the_file_to_the_updates_folder) {
  // Root ignores permission bits: a "folder" that is a regular file cannot
  // hold anything whoever asks.
  std::ofstream(folder / "plain-file") << "x";
  updater.SetUserDownloadDirectory((folder / "plain-file").string());
  const fs::path updates = folder / "cache" / "updates";
  updater.SetUpdatesDirectory(updates.string());
  updater.DownloadNewVersion(server.Url("/tv/setup.exe"), quick);
  ASSERT_EQ(desktop.Messages().size(), 1u);
  EXPECT_EQ(desktop.Messages()[0].title, "下载成功"_gbk);
  EXPECT_EQ(desktop.Messages()[0].text, "新版本已下载到：\r\n"_gbk + Utf8ToGbk(updates.string()) + "/setup.exe");
  EXPECT_EQ(Read(updates / "setup.exe"), "new version");
  // With neither folder writable, nothing is written and the user is told.
  updater.SetUpdatesDirectory((folder / "plain-file").string());
  updater.DownloadNewVersion(server.Url("/tv/setup.exe"), quick);
  ASSERT_EQ(desktop.Messages().size(), 2u);
  EXPECT_EQ(desktop.Messages()[1].title, "下载失败"_gbk);
  updater.SetUserDownloadDirectory("");
  updater.SetUpdatesDirectory("");
}

TEST_F(Update, a_large_file_arrives_whole_and_a_stalled_one_can_be_cancelled_leaving_nothing) {
  // 40 MiB, more than any page may be, in chunks of no announced length.
  server.Get("/tv/big.exe", [](const httplib::Request&, httplib::Response& r) {
    r.set_chunked_content_provider("application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
      if (offset >= (40u << 20)) {
        sink.done();
        return true;
      }
      std::string chunk(1 << 20, '\0');
      for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((offset + i) * 7 % 251);
      return sink.write(chunk.data(), chunk.size());
    });
  });
  // Shared with the server's thread, which may call on it after the test.
  struct Stall {
    std::atomic<bool> started{false}, release{false};
  };
  const auto stall = std::make_shared<Stall>();
  server.Get("/tv/stalled.exe", [stall](const httplib::Request&, httplib::Response& r) {
    r.set_chunked_content_provider("application/octet-stream", [stall](std::size_t offset, httplib::DataSink& sink) {
      if (offset == 0) {
        stall->started = true;
        return sink.write("first bytes", 11);
      }
      while (!stall->release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return false;
    });
  });
  updater.DownloadNewVersion(server.Url("/tv/big.exe"), quick);
  ASSERT_EQ(desktop.Messages().size(), 1u);
  EXPECT_EQ(desktop.Messages()[0].title, "下载成功"_gbk);
  const std::string big = Read(folder / "big.exe");
  ASSERT_EQ(big.size(), 40u << 20);
  bool same = true;
  for (std::size_t i = 0; i < big.size(); i += 4099) same = same && big[i] == static_cast<char>(i * 7 % 251);
  EXPECT_TRUE(same);
  EXPECT_FALSE(desktop.Progress().empty());

  // The stalled download waits for the user, who cancels it mid-way.
  std::thread download([this] { updater.DownloadNewVersion(server.Url("/tv/stalled.exe"), quick); });
  const bool started = Desktop::WaitFor([&] { return stall->started.load(); }, std::chrono::seconds(10));
  const bool partly = Desktop::WaitFor([&] {
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().rfind("stalled.exe.part-", 0) == 0) return true;
    return false;
  }, std::chrono::seconds(10));
  updater.CancelDownload();
  download.join();
  stall->release = true;
  EXPECT_TRUE(started);
  EXPECT_TRUE(partly);
  EXPECT_EQ(desktop.Messages().size(), 1u);  // a cancelled download says nothing more
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);  // big.exe alone
}

}  // namespace
