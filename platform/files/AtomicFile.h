// Writing a file whole or not at all: the content goes to a temporary
// file beside the target, which takes the target's place only once it is
// complete. A failure never leaves half a file or spoils an old one, and
// leaves no temporary file behind. Safe to use from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <span>

// A file written piece by piece: nothing shows under the target's name
// until Commit succeeds; destroyed uncommitted, it leaves nothing.
class AtomicFile {
 public:
  explicit AtomicFile(std::filesystem::path target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // False once anything failed: the temporary file could not be made or
  // written.
  bool good() const { return static_cast<bool>(out_); }
  std::ostream& stream() { return out_; }
  bool Write(std::span<const std::uint8_t> bytes);
  // Puts the file in the target's place; false (and nothing left) on failure.
  bool Commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::ofstream out_;
  bool done_ = false;
};

// `write` puts the content on the stream; a stream left failed fails the write.
bool WriteFileAtomically(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write);
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
