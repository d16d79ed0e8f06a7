#include "platform/files/AtomicFile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

namespace {

// Unique per process and thread, so two writers of one target never share
// a temporary file.
std::filesystem::path TemporaryBeside(const std::filesystem::path& path) {
  std::filesystem::path temporary = path;
  temporary += ".part-" + std::to_string(getpid()) + "-" +
               std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id()));
  return temporary;
}

// What was written to the file (or the entries of the folder) is on the
// disk.
bool Synced(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

// Renames; without `replace`, never over a file that is there, also on a
// file system that cannot rename so (a new hard link cannot replace one).
bool MovedInPlace(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) {
  if (replace) return std::rename(from.c_str(), to.c_str()) == 0;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target)
    : target_(std::move(target)),
      temporary_(TemporaryBeside(target_)),
      out_(temporary_, std::ios::binary | std::ios::trunc) {}

AtomicFile::~AtomicFile() {
  if (done_) return;
  out_.close();
  std::error_code ignored;
  std::filesystem::remove(temporary_, ignored);
}

bool AtomicFile::Write(std::span<const std::uint8_t> bytes) {
  out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return good();
}

bool AtomicFile::Commit() { return Finish(true); }
bool AtomicFile::CommitNew() { return Finish(false); }

bool AtomicFile::Finish(bool replace) {
  if (done_) return false;
  out_.close();
  if (!out_ || !Synced(temporary_)) return false;
  if (!MovedInPlace(temporary_, target_, replace)) return false;
  done_ = true;
  // The new name itself reaches the disk with its folder.
  const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
  Synced(folder);
  return true;
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write) {
  AtomicFile file(path);
  if (!file.good()) return false;
  write(file.stream());
  return file.Commit();
}

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  AtomicFile file(path);
  return file.Write(bytes) && file.Commit();
}
