/// \file
/// Pictures: whole image files held in memory, decoded into bitmaps.
///
/// BMP (1, 4, 8, 16, 24 and 32 bits, bottom-up and top-down), PNG, JPEG and
/// GIF (its first frame) are decoded by stb_image; ICO by our own container
/// reader (its largest entry, with a BMP or PNG payload). Transparent
/// pixels are composed over white, so every format gives an ordinary
/// opaque bitmap. Input of any kind, however broken, fails cleanly:
/// nothing is read outside the bytes given, and images larger than
/// kMaxPictureSide in either direction are refused. Every call may be
/// made on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/gdi/Gdi.h"

/// The widest and tallest picture read, in pixels.
constexpr int kMaxPictureSide = 4096;

/// A decoded picture.
struct Image {
  int width = 0;                      ///< in pixels
  int height = 0;                     ///< in pixels
  std::vector<std::uint32_t> pixels;  ///< top-down 0x00RRGGBB
};

/// The picture in a whole image file; none when the bytes are no picture
/// read here, are broken, or hold one larger than kMaxPictureSide.
std::optional<Image> DecodeImage(std::span<const std::uint8_t> bytes);

/// The picture made to fit a square of `side` pixels with its shape kept,
/// each pixel the average of those it covers; as it is when it fits.
Image FitImage(const Image& image, int side);

/// The picture as a PNG file's bytes; empty when it cannot be encoded.
std::vector<std::uint8_t> EncodePng(const Image& image);

/// A new bitmap (the caller deletes it) with the picture's size written to
/// `width` and `height` when given: 0 and NULL on failure. The bytes of
/// the last small picture (up to 65,536 pixels) loaded on the same thread
/// are not decoded again: the new bitmap shares that picture's pixels.
HBITMAP LoadBitmapFromMemory(std::span<const std::uint8_t> bytes, int* width, int* height);
