// Files written whole or not at all, in a scratch folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/files/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

class AtomicFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("znv-atomic-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "target") << "old";
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::size_t Files() { return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {})); }

  fs::path folder;
};

TEST_F(AtomicFiles, the_target_changes_only_on_commit_and_nothing_else_is_left) {
  {
    AtomicFile file(folder / "target");
    const std::uint8_t piece[] = {'n', 'e', 'w'};
    ASSERT_TRUE(file.Write(piece));
    EXPECT_EQ(Read(folder / "target"), "old");  // not yet
    EXPECT_EQ(Files(), 2u);                      // the old file and the temporary one
    ASSERT_TRUE(file.Commit());
  }
  EXPECT_EQ(Read(folder / "target"), "new");
  EXPECT_EQ(Files(), 1u);
  {
    AtomicFile abandoned(folder / "target");
    const std::uint8_t piece[] = {'x'};
    abandoned.Write(piece);
  }
  EXPECT_EQ(Read(folder / "target"), "new");
  EXPECT_EQ(Files(), 1u);
}

TEST_F(AtomicFiles, failures_keep_the_old_file_and_leave_no_temporary_one) {
  // A stream left failed by the writer.
  EXPECT_FALSE(WriteFileAtomically(folder / "target", [](std::ostream& out) {
    out << "half";
    out.setstate(std::ios::badbit);
  }));
  // A folder that is a regular file holds nothing, whoever asks.
  EXPECT_FALSE(WriteFileAtomically(folder / "target" / "inside", std::span<const std::uint8_t>()));
  // A target that is a folder cannot be replaced by a file.
  fs::create_directories(folder / "a-folder");
  const std::uint8_t bytes[] = {'y'};
  EXPECT_FALSE(WriteFileAtomically(folder / "a-folder", bytes));
  EXPECT_EQ(Read(folder / "target"), "old");
  EXPECT_EQ(Files(), 2u);  // the target and the folder
}

// A new file never takes the place of one that is there, and leaves
// nothing when it cannot; files are made without execute permission.
TEST_F(AtomicFiles, a_new_file_never_replaces_one_and_none_is_executable) {
  const std::uint8_t bytes[] = {'n', 'e', 'w'};
  {
    AtomicFile file(folder / "target");
    ASSERT_TRUE(file.Write(bytes));
    EXPECT_FALSE(file.CommitNew());
  }
  EXPECT_EQ(Read(folder / "target"), "old");
  EXPECT_EQ(Files(), 1u);
  AtomicFile file(folder / "fresh");
  ASSERT_TRUE(file.Write(bytes));
  ASSERT_TRUE(file.CommitNew());
  EXPECT_EQ(Read(folder / "fresh"), "new");
  const fs::perms perms = fs::status(folder / "fresh").permissions();
  EXPECT_EQ(perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec), fs::perms::none);
}

}  // namespace
