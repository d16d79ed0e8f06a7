#include "platform/picture/Picture.h"

#include <stb_image_write.h>

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/picture/detail/IcoReader.h"
#include "platform/picture/detail/LittleEndian.h"

using picture::U16;
using picture::U32;

namespace {

bool SaneSide(int side) { return side > 0 && side <= kMaxPictureSide; }

std::uint32_t OverWhite(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  auto mix = [a](unsigned c) { return (c * a + 255u * (255u - a) + 127u) / 255u; };
  return (mix(r) << 16) | (mix(g) << 8) | mix(b);
}

// stb_image reads zeros past the end of a truncated BMP or GIF and
// reports success; these checks make such input fail instead.

bool IsPng(std::span<const std::uint8_t> b) {
  return b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
}

// stb_image grows its buffer for the data a PNG chunk claims before it
// reads it: a few hostile bytes could ask for gigabytes. Every chunk must
// fit in the file.
bool PngChunksFit(std::span<const std::uint8_t> b) {
  for (std::size_t at = 8; at + 8 <= b.size();) {
    const std::uint64_t length = std::uint64_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
    if (length + 12 > b.size() - at) return false;
    if (std::memcmp(&b[at + 4], "IEND", 4) == 0) return true;
    at += length + 12;
  }
  return true;
}

bool IsBmp(std::span<const std::uint8_t> b) { return b.size() >= 2 && b[0] == 'B' && b[1] == 'M'; }
bool IsGif(std::span<const std::uint8_t> b) { return b.size() >= 4 && std::memcmp(b.data(), "GIF8", 4) == 0; }

// The layout of an uncompressed BMP's pixel rows, when the header holds
// together; compressed and unknown layouts are left to the decoder.
struct BmpRows {
  std::uint64_t offset = 0;
  std::uint64_t stride = 0;
  std::int64_t height = 0;  // negative: top-down
};

std::optional<BmpRows> RowsOf(std::span<const std::uint8_t> b) {
  constexpr std::size_t kFileHeader = 14;
  if (b.size() < kFileHeader + 16) return std::nullopt;
  const std::uint32_t infoSize = U32(&b[14]);
  BmpRows rows;
  rows.offset = U32(&b[10]);
  std::int64_t width;
  std::uint32_t bits, compression = 0;
  if (infoSize == 12) {  // OS/2 core header
    width = U16(&b[18]);
    rows.height = U16(&b[20]);
    bits = U16(&b[24]);
  } else {
    if (b.size() < kFileHeader + 40 || infoSize < 40) return std::nullopt;
    width = static_cast<std::int32_t>(U32(&b[18]));
    rows.height = static_cast<std::int32_t>(U32(&b[22]));
    bits = U16(&b[28]);
    compression = U32(&b[30]);
  }
  if (compression != 0 && compression != 3) return std::nullopt;
  // Sizes the decoder would refuse are left to it: rows of no bits would
  // make a bogus height cost a pass over every one of them.
  if (width <= 0 || width > kMaxPictureSide || rows.height == 0 || rows.height > kMaxPictureSide ||
      rows.height < -kMaxPictureSide || bits == 0)
    return std::nullopt;
  rows.stride = (std::uint64_t(width) * bits + 31) / 32 * 4;
  return rows;
}

bool BmpIsComplete(std::span<const std::uint8_t> b) {
  std::optional<BmpRows> rows = RowsOf(b);
  if (!rows) return b.size() >= 54;
  const std::uint64_t height = std::uint64_t(rows->height < 0 ? -rows->height : rows->height);
  return rows->offset + rows->stride * height <= b.size();
}

// stb_image cannot read every top-down BMP (one-bit ones fail), so such
// files are turned bottom-up first.
std::vector<std::uint8_t> BottomUp(std::span<const std::uint8_t> b, const BmpRows& rows) {
  std::vector<std::uint8_t> copy(b.begin(), b.end());
  const std::int64_t height = -rows.height;
  const std::int32_t positive = static_cast<std::int32_t>(height);
  std::memcpy(&copy[22], &positive, 4);
  for (std::int64_t y = 0; y < height; ++y)
    std::memcpy(&copy[rows.offset + rows.stride * y], &b[rows.offset + rows.stride * (height - 1 - y)],
                rows.stride);
  return copy;
}

}  // namespace

namespace picture {

std::optional<Image> DecodeWithStb(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > INT_MAX) return std::nullopt;
  if (IsPng(bytes) && !PngChunksFit(bytes)) return std::nullopt;
  const int length = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  // Ask for the size first, so that an absurd header costs no allocation.
  if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) return std::nullopt;
  if (!SaneSide(width) || !SaneSide(height)) return std::nullopt;
  stbi_uc* rgba = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4);
  if (!rgba) return std::nullopt;
  std::optional<Image> image;
  if (SaneSide(width) && SaneSide(height)) {
    image.emplace();
    image->width = width;
    image->height = height;
    image->pixels.resize(std::size_t(width) * height);
    for (std::size_t i = 0; i < image->pixels.size(); ++i) {
      const stbi_uc* p = rgba + i * 4;
      image->pixels[i] = OverWhite(p[0], p[1], p[2], p[3]);
    }
  }
  stbi_image_free(rgba);
  return image;
}

}  // namespace picture

namespace {

std::optional<Image> Decode(std::span<const std::uint8_t> bytes) {
  if (picture::LooksLikeIco(bytes)) return picture::DecodeIco(bytes);
  if (IsBmp(bytes)) {
    if (!BmpIsComplete(bytes)) return std::nullopt;
    std::optional<BmpRows> rows = RowsOf(bytes);
    if (rows && rows->height < 0 && U32(&bytes[14]) != 12) return picture::DecodeWithStb(BottomUp(bytes, *rows));
  }
  // A GIF ends with its trailer byte; without it the file was cut short.
  if (IsGif(bytes) && bytes.back() != 0x3B) return std::nullopt;
  return picture::DecodeWithStb(bytes);
}

}  // namespace

std::optional<Image> DecodeImage(std::span<const std::uint8_t> bytes) { return Decode(bytes); }

HBITMAP LoadBitmapFromMemory(std::span<const std::uint8_t> bytes, int* width, int* height) {
  // Lists take many items with the same avatar one after another: the
  // pixels of the last small picture are kept with its bytes, and equal
  // bytes get a new bitmap over those pixels, which no bitmap writes to.
  constexpr std::size_t kKeptPixels = 256 * 256;
  struct Kept {
    std::vector<std::uint8_t> bytes;
    SharedBitmapPixels pixels;
  };
  thread_local Kept kept;
  HBITMAP bitmap = nullptr;
  int w = 0, h = 0;
  if (kept.pixels.buffer && std::equal(bytes.begin(), bytes.end(), kept.bytes.begin(), kept.bytes.end())) {
    bitmap = CreateBitmapFromSharedPixels(kept.pixels);
    if (bitmap) {
      w = kept.pixels.width;
      h = kept.pixels.height;
    }
  } else if (std::optional<Image> image = Decode(bytes)) {
    bitmap = CreateBitmapFromPixels(image->width, image->height, image->pixels.data());
    if (bitmap) {
      w = image->width;
      h = image->height;
    }
    if (bitmap && image->pixels.size() <= kKeptPixels) {
      if (SharedBitmapPixels made = GetSharedBitmapPixels(bitmap); made.buffer)
        kept = {std::vector<std::uint8_t>(bytes.begin(), bytes.end()), std::move(made)};
    }
  }
  if (width) *width = w;
  if (height) *height = h;
  return bitmap;
}

Image FitImage(const Image& image, int side) {
  if (side <= 0 || (image.width <= side && image.height <= side)) return image;
  const double scale = static_cast<double>(side) / std::max(image.width, image.height);
  Image fitted;
  fitted.width = std::max(1, static_cast<int>(image.width * scale));
  fitted.height = std::max(1, static_cast<int>(image.height * scale));
  fitted.pixels.resize(static_cast<std::size_t>(fitted.width) * fitted.height);
  for (int y = 0; y < fitted.height; ++y)
    for (int x = 0; x < fitted.width; ++x) {
      // The source pixels this one covers, at least one.
      const int x0 = x * image.width / fitted.width, x1 = std::max(x0 + 1, (x + 1) * image.width / fitted.width);
      const int y0 = y * image.height / fitted.height, y1 = std::max(y0 + 1, (y + 1) * image.height / fitted.height);
      std::uint64_t r = 0, g = 0, b = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint32_t p = image.pixels[static_cast<std::size_t>(sy) * image.width + sx];
          r += p >> 16 & 0xFF;
          g += p >> 8 & 0xFF;
          b += p & 0xFF;
        }
      const std::uint64_t n = static_cast<std::uint64_t>(x1 - x0) * (y1 - y0);
      fitted.pixels[static_cast<std::size_t>(y) * fitted.width + x] =
          static_cast<std::uint32_t>((r / n) << 16 | (g / n) << 8 | b / n);
    }
  return fitted;
}

std::vector<std::uint8_t> EncodePng(const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
    return {};
  std::vector<std::uint8_t> rgb;
  rgb.reserve(image.pixels.size() * 3);
  for (const std::uint32_t p : image.pixels) {
    rgb.push_back(static_cast<std::uint8_t>(p >> 16));
    rgb.push_back(static_cast<std::uint8_t>(p >> 8));
    rgb.push_back(static_cast<std::uint8_t>(p));
  }
  std::vector<std::uint8_t> png;
  const auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
  };
  if (!stbi_write_png_to_func(append, &png, image.width, image.height, 3, rgb.data(), image.width * 3)) return {};
  return png;
}
