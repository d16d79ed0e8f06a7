// Writing a file whole or not at all: the content goes to a temporary
// file beside the target, which takes the target's place only once it is
// complete and on the disk (the file and then its folder are synced, so a
// crash or a power cut leaves the old file or the new one). A failure never
// leaves half a file or spoils an old one, and leaves no temporary file
// behind. Files are made without execute permission. Safe to use from any
// thread.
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
  // Likewise, but fails when a file of the target's name is there already,
  // which stays as it was.
  bool CommitNew();

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::ofstream out_;
  bool done_ = false;

  bool Finish(bool replace);
};

// `write` puts the content on the stream; a stream left failed fails the write.
bool WriteFileAtomically(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write);
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
