// Writing a file whole or not at all: the content goes to a temporary
// file beside the target, which takes the target's place only once it is
// complete. A failure never leaves half a file or spoils an old one, and
// leaves no temporary file behind. Safe to call from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <span>

// `write` puts the content on the stream; a stream left failed fails the write.
bool WriteFileAtomically(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write);
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
