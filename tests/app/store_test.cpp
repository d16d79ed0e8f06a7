// The store of the viewer's state: what the files of earlier versions held
// comes in once and whole, every change is a transaction that a crash
// cannot tear, and a database that cannot be opened is said in words while
// the state is kept in memory.
#include "app/store/Store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("znv-store-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path File(const std::string& name, const std::string& text) {
    std::ofstream(folder / name, std::ios::binary) << text;
    return folder / name;
  }

  fs::path folder;
};

TEST_F(StoreTest, the_files_of_earlier_versions_come_in_once_and_the_same_state_comes_out) {
  const StateFiles files{
      File("sources", "# znv: channel sources\ndirectory\t频道目录\nplaylist\t我的\t/home/me/tv.m3u\n"
                      "playlist\t另一个\thttp://h/tv.m3u\thttp://h/guide.xml\nbroken\n"),
      File("favourites", "directory\tplay.asp?id=12\nplaylist\thttp://h/tv.m3u\thttp://h/one.m3u8\nnonsense\n"),
      File("settings", "last-source=http://h/tv.m3u\nlast-channel=http://h/one.m3u8\nvolume=0.25\nview=0\n"
                       "list-width=333\nhide-dead-channels=1\nplay-last-channel-at-start=1\nfuture=1\n"),
      File("checks", "1700000000\tdead\thttp://h/one.m3u8\tHTTP 404\n1700000100\tok\thttp://h/two.m3u8\t\n"),
  };
  const fs::path db = folder / "data" / "znv.db";
  {
    Store store(db);
    ASSERT_EQ(store.failure(), "");
    EXPECT_EQ(store.schemaVersion(), Store::kSchemaVersion);
    std::vector<Store::Unreadable> unreadable;
    ASSERT_TRUE(store.ImportOnce(files, &unreadable));
    ASSERT_EQ(unreadable.size(), 3u);
    EXPECT_EQ(unreadable[0].file, files.sources);
    EXPECT_EQ(unreadable[2].lines, 1u);  // the settings' unknown key
  }
  Store store(db);
  EXPECT_EQ(store.Sources(), ReadSources(files.sources));
  EXPECT_EQ(store.Favourites(), ReadFavourites(files.favourites));
  const Settings settings = store.ReadSettings(), old = ReadSettings(files.settings);
  EXPECT_EQ(settings.lastSource, old.lastSource);
  EXPECT_EQ(settings.lastChannel, old.lastChannel);
  EXPECT_EQ(settings.volume, 0.25);
  EXPECT_EQ(settings.listView, 0);
  EXPECT_EQ(settings.listWidth, 333);
  EXPECT_TRUE(settings.hideDeadChannels);
  EXPECT_TRUE(settings.playLastChannelAtStart);
  const KeptVerdicts verdicts = store.Verdicts();
  ASSERT_EQ(verdicts.size(), 2u);
  EXPECT_FALSE(verdicts.at("http://h/one.m3u8").live);
  EXPECT_EQ(verdicts.at("http://h/one.m3u8").reason, "HTTP 404");
  EXPECT_EQ(verdicts.at("http://h/two.m3u8").checkedAt, 1700000100);

  // Once only: a later change of the old files is not read again, and
  // they are left as they were.
  ASSERT_TRUE(store.RemoveFavourite({"", "play.asp?id=12"}));
  EXPECT_FALSE(store.ImportOnce(files));
  EXPECT_EQ(store.Favourites().size(), 1u);
  EXPECT_EQ(ReadFavourites(files.favourites).size(), 2u);
}

TEST_F(StoreTest, sources_are_saved_from_the_first_change_on_keeping_those_shown) {
  Store store(folder / "znv.db");
  ASSERT_TRUE(store.ImportOnce({folder / "none", folder / "none", folder / "none", folder / "none"}));
  EXPECT_FALSE(store.Sources()) << "nothing saved: the default sources are shown";
  const Source tv = PlaylistSource("http://h/tv.m3u");
  ASSERT_TRUE(store.AddSource(tv));
  ASSERT_TRUE(store.AddSource(tv));
  EXPECT_EQ(store.Sources(), (std::vector<Source>{DefaultSources()[0], tv}));
  ASSERT_TRUE(store.RemoveSource(DefaultSources()[0]));
  EXPECT_EQ(store.Sources(), std::vector<Source>{tv});
  ASSERT_TRUE(store.RemoveSource(tv));
  EXPECT_EQ(store.Sources(), std::vector<Source>{}) << "an empty list saved stays empty";
}

// A writer killed at any moment (a crash, a power cut) leaves a database
// that opens with one of the states it wrote, whole.
TEST_F(StoreTest, a_writer_killed_mid_write_leaves_the_previous_or_the_new_state) {
  const fs::path db = folder / "znv.db";
  { Store(db).AddFavourite({"", "first"}); }
  for (int round = 0; round < 5; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Store store(db);
      Settings settings;
      for (int i = 1;; ++i) {
        settings.listWidth = 200 + i % 1000;
        settings.lastChannel = std::string(500, static_cast<char>('a' + i % 26));
        store.WriteSetting(settings, Setting::kListWidth);
        store.WriteSetting(settings, Setting::kLastChannel);
        store.AddFavourite({"", std::to_string(i)});
      }
    }
    usleep(static_cast<useconds_t>(20000 + round * 15000));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    Store store(db);
    ASSERT_EQ(store.failure(), "") << round;
    const Settings settings = store.ReadSettings();
    EXPECT_GE(settings.listWidth, kNarrowestList);
    if (!settings.lastChannel.empty()) {
      EXPECT_EQ(settings.lastChannel.size(), 500u);
      EXPECT_EQ(settings.lastChannel.find_first_not_of(settings.lastChannel[0]), std::string::npos);
    }
    const std::vector<Favourite> favourites = store.Favourites();
    ASSERT_FALSE(favourites.empty());
    EXPECT_EQ(favourites.front().address, "first");
  }
}

// A database that cannot be opened is said in words; the store then
// keeps what it is given for this run.
TEST_F(StoreTest, a_database_that_cannot_be_opened_is_said_and_the_state_kept_in_memory) {
  fs::create_directories(folder / "later");
  {
    Store later(folder / "later" / "znv.db");
    ASSERT_EQ(later.failure(), "");
  }
  // A database of a later version, which this one cannot know.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder / "later" / "znv.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const fs::path plainFile = File("plain-file", "not a folder");
  const struct {
    const char* name;
    fs::path file;
  } cases[] = {
      {"not a database", File("garbage.db", std::string(8192, 'x'))},
      {"a later version", folder / "later" / "znv.db"},
      {"a folder that cannot be made", plainFile / "znv" / "znv.db"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Store store(c.file);
    EXPECT_TRUE(store.failure().starts_with("无法打开数据库 " + c.file.string())) << store.failure();
    ASSERT_TRUE(store.AddFavourite({"", "p"}));
    EXPECT_EQ(store.Favourites().size(), 1u);
  }
}

}  // namespace

namespace {

// A database of the first schema is brought up to date as it opens, what
// it held kept; reminders and guide channels chosen by hand are kept from
// then on, and choosing none forgets the choice.
TEST_F(StoreTest, an_older_database_is_migrated_keeping_its_state) {
  const fs::path file = folder / "znv.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // The first schema, as its version wrote it.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE sources(position INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL,"
                         " name TEXT NOT NULL, address TEXT NOT NULL, guide TEXT NOT NULL);"
                         "CREATE TABLE favourites(position INTEGER PRIMARY KEY AUTOINCREMENT, source TEXT NOT NULL,"
                         " address TEXT NOT NULL, UNIQUE(source, address));"
                         "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                         "CREATE TABLE verdicts(key TEXT PRIMARY KEY, live INTEGER NOT NULL, reason TEXT NOT NULL,"
                         " checked_at INTEGER NOT NULL);"
                         "CREATE TABLE done(what TEXT PRIMARY KEY);"
                         "INSERT INTO favourites(source, address) VALUES('http://h/tv.m3u', 'http://h/1.ts');"
                         "INSERT INTO settings VALUES('volume', '0.5');"
                         "PRAGMA user_version=1;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  {
    Store store(file);
    ASSERT_EQ(store.failure(), "");
    EXPECT_EQ(store.schemaVersion(), Store::kSchemaVersion);
    EXPECT_EQ(store.Favourites(), (std::vector<Favourite>{{"http://h/tv.m3u", "http://h/1.ts"}}));
    EXPECT_EQ(store.ReadSettings().volume, 0.5);
    EXPECT_TRUE(store.AddReminder({"http://h/tv.m3u", "http://h/1.ts", 200, "One", "晚间新闻"}));
    EXPECT_TRUE(store.AddReminder({"http://h/tv.m3u", "http://h/2.ts", 100, "Two", "早间新闻"}));
    EXPECT_TRUE(store.ChooseGuide({"http://h/tv.m3u", "http://h/1.ts"}, GuideChoice{"http://h/guide.xml", "one.cn"}));
    EXPECT_TRUE(store.ChooseGuide({"http://h/tv.m3u", "http://h/2.ts"}, GuideChoice{"http://h/guide.xml", "two.cn"}));
    EXPECT_TRUE(store.ChooseGuide({"http://h/tv.m3u", "http://h/2.ts"}, std::nullopt));
  }
  Store again(file);
  const std::vector<Reminder> reminders = again.Reminders();
  ASSERT_EQ(reminders.size(), 2u);
  EXPECT_EQ(reminders[0].title, "早间新闻");
  EXPECT_EQ(reminders[1].channelName, "One");
  EXPECT_TRUE(again.RemoveReminder(reminders[0]));
  EXPECT_EQ(again.Reminders().size(), 1u);
  const std::map<Favourite, GuideChoice> choices = again.GuideChoices();
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices.begin()->second, (GuideChoice{"http://h/guide.xml", "one.cn"}));
}

}  // namespace
