#include "platform/files/LineFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include "platform/files/AtomicFile.h"

namespace {

// An exclusive lock of a folder, held while it lives. flock() locks an open
// file description, so it excludes other processes and other threads of
// this one alike; a folder cannot be renamed over as the files in it are.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder)
      : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) locked_ = flock(fd_, LOCK_EX) == 0;
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool locked() const { return locked_; }

 private:
  int fd_;
  bool locked_ = false;
};

// False when the file cannot be opened.
bool ReadLinesInto(const std::filesystem::path& file, std::vector<std::string>& lines) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return !in.bad();
}

}  // namespace

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  ReadLinesInto(file, lines);
  return lines;
}

bool IsRecordLine(std::string_view line) { return !line.empty() && line.front() != '#'; }

bool ChangeLines(const std::filesystem::path& file, const std::function<void(std::vector<std::string>&)>& change,
                 const std::vector<std::string>& linesOfNewFile) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const FolderLock lock(folder);
  if (!lock.locked()) return false;
  // A file that is there but cannot be read is not written over.
  std::vector<std::string> lines;
  if (!std::filesystem::exists(file, error))
    lines = linesOfNewFile;
  else if (!ReadLinesInto(file, lines))
    return false;
  change(lines);
  return WriteFileAtomically(file, [&lines](std::ostream& out) {
    for (const std::string& line : lines) out << line << '\n';
  });
}
