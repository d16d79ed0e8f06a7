// Reading the little-endian fields of BMP and ICO headers.
#pragma once

#include <cstdint>

namespace picture {

inline std::uint32_t U16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
inline std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

}  // namespace picture
