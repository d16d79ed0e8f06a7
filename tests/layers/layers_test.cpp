// The layers of the code, read from its includes: the platform below the
// list control below the viewer; the viewer reaching the control only by
// its public face; and the viewer's folders on floors, each including only
// from the floors below its own, so that no two of them depend on each
// other.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = fs::path(TEST_SOURCE_DIR).parent_path();

struct Include {
  std::string file;    // from the project's root
  std::string target;  // as the include names it
};

// Every quoted include of the sources under `tree`.
std::vector<Include> IncludesIn(const std::string& tree) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<Include> includes;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kRoot / tree)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    std::ifstream in(entry.path());
    const std::string file = fs::relative(entry.path(), kRoot).string();
    std::smatch match;
    for (std::string line; std::getline(in, line);)
      if (std::regex_search(line, match, kInclude)) includes.push_back({file, match[1]});
  }
  return includes;
}

std::string TopFolder(const std::string& path) { return path.substr(0, path.find('/')); }

// "app/viewer/Viewer.h" -> "viewer".
std::string AppFolder(const std::string& path) {
  const std::string rest = path.substr(path.find('/') + 1);
  return rest.substr(0, rest.find('/'));
}

// The viewer's floors, bottom first: what each holds, and its folders.
struct Floor {
  const char* holds;
  std::vector<std::string> folders;
};
const std::vector<Floor> kAppFloors = {
    {"readers of fetched bytes, each a pure function; the demo's own server", {"readers", "demo"}},
    {"background work and fetching", {"jobs", "net"}},
    {"the viewer's model, and what it asks of the desktop", {"model", "desktop"}},
    {"keeping the state, media, logos, the update", {"store", "media", "logos", "update"}},
    {"the viewer and the command-line modes", {"viewer", "cli"}},
    {"the window", {"window"}},
    {"the program", {"main"}},
};

int FloorOf(const std::string& folder) {
  for (std::size_t floor = 0; floor < kAppFloors.size(); ++floor) {
    const std::vector<std::string>& folders = kAppFloors[floor].folders;
    if (std::find(folders.begin(), folders.end(), folder) != folders.end()) return static_cast<int>(floor);
  }
  return -1;
}

TEST(Layers, the_platform_and_the_control_include_nothing_above_them) {
  const std::map<std::string, std::vector<std::string>> allowed = {
      {"platform", {"platform"}},
      {"listbox", {"listbox", "platform", "resources"}},
  };
  for (const auto& [tree, reaches] : allowed)
    for (const Include& include : IncludesIn(tree))
      EXPECT_NE(std::find(reaches.begin(), reaches.end(), TopFolder(include.target)), reaches.end())
          << include.file << " includes " << include.target;
}

TEST(Layers, the_viewer_reaches_the_control_by_its_public_face_alone) {
  for (const Include& include : IncludesIn("app"))
    if (TopFolder(include.target) == "listbox") EXPECT_EQ(include.target, "listbox/QQListBox.h") << include.file;
}

TEST(Layers, each_folder_of_the_viewer_includes_only_from_floors_below_its_own) {
  for (const Include& include : IncludesIn("app")) {
    const std::string from = AppFolder(include.file);
    const int floor = FloorOf(from);
    EXPECT_GE(floor, 0) << "app/" << from << " stands on no floor";
    if (TopFolder(include.target) != "app") continue;
    const std::string to = AppFolder(include.target);
    if (to == from) continue;
    EXPECT_LT(FloorOf(to), floor) << include.file << " includes " << include.target << ": app/" << to
                                  << " is not below app/" << from;
  }
}

}  // namespace
