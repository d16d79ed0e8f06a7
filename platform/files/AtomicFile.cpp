#include "platform/files/AtomicFile.h"

#include <unistd.h>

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

bool AtomicFile::Commit() {
  if (done_) return false;
  out_.close();
  if (!out_) return false;
  std::error_code error;
  std::filesystem::rename(temporary_, target_, error);
  if (error) return false;
  done_ = true;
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
