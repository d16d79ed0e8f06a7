// Pictures: whole image files held in memory, decoded into bitmaps.
//
// BMP (1, 4, 8, 16, 24 and 32 bits, bottom-up and top-down), PNG, JPEG and
// GIF (its first frame) are decoded by stb_image; ICO by our own container
// reader (its largest entry, with a BMP or PNG payload). Transparent
// pixels are composed over white, so every format gives an ordinary
// opaque bitmap. Input of any kind, however broken, fails cleanly:
// nothing is read outside the bytes given, and images larger than
// kMaxPictureSide in either direction are refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/gdi/Gdi.h"

constexpr int kMaxPictureSide = 4096;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // top-down 0x00RRGGBB
};

std::optional<Image> DecodeImage(std::span<const std::uint8_t> bytes);

// A new bitmap (the caller deletes it) with the picture's size written to
// `width` and `height` when given: 0 and NULL on failure.
HBITMAP LoadBitmapFromMemory(std::span<const std::uint8_t> bytes, int* width, int* height);
