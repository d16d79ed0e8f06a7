// The two pictures built into the program, as complete BMP files.
#pragma once

#include <cstdint>
#include <span>

namespace resources {

// 40 x 40, 24 bits: the avatar every channel gets.
std::span<const std::uint8_t> DefaultAvatar();
// 11 x 22, 24 bits: the collapsed (top cell) and expanded (bottom cell)
// group arrows, blue on magenta 0xFF00FF.
std::span<const std::uint8_t> ArrowStrip();

}  // namespace resources
