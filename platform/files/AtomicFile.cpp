#include "platform/files/AtomicFile.h"

#include <unistd.h>

#include <fstream>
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

bool WriteFileAtomically(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write) {
  const std::filesystem::path temporary = TemporaryBeside(path);
  bool written = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) {
      write(out);
      out.close();
      written = static_cast<bool>(out);
    }
  }
  std::error_code error;
  if (written) std::filesystem::rename(temporary, path, error);
  if (!written || error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return false;
  }
  return true;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  return WriteFileAtomically(path, [bytes](std::ostream& out) {
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  });
}
