// Image files made in memory for decoder tests: BMP in every bit depth
// and both row orders, PNG and JPEG through stb_image_write, ICO.
#pragma once

#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/picture/Picture.h"

namespace test_images {

using Bytes = std::vector<std::uint8_t>;

// Writes the value little-endian, low byte first, as BMP and ICO headers store their fields;
// 0x1234 becomes 34 12.
inline void Put16(Bytes& v, std::uint32_t x) {
  v.push_back(x & 0xFF);
  v.push_back((x >> 8) & 0xFF);
}
inline void Put32(Bytes& v, std::uint32_t x) {
  // The low half goes first, so 40 becomes 28 00 00 00.
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// The rows of a DIB: colour rows bottom-up (or top-down), palette
// indexes packed for 1, 4 and 8 bits, 5-5-5 for 16, BGR(A) above.
inline Bytes DibRows(const Image& image, int bits, const std::vector<std::uint32_t>& palette, bool topDown) {
  Bytes rows;
  // Rows are padded to whole 32-bit words. For example, 5 pixels at 4 bits need 20 bits, and (20 +
  // 31) / 32 * 4 gives 4 bytes.
  const std::size_t stride = (std::size_t(image.width) * bits + 31) / 32 * 4;
  for (int i = 0; i < image.height; ++i) {
    // In bottom-up order the image's last row is stored first.
    const int y = topDown ? i : image.height - 1 - i;
    Bytes row(stride, 0);
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.pixels[std::size_t(y) * image.width + x];
      const std::uint8_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (bits <= 8) {
        auto index = static_cast<std::uint32_t>(std::find(palette.begin(), palette.end(), p) - palette.begin());
        // Every colour must be in the palette. PaletteOf drops colours beyond 2^bits, and such a
        // colour ends up here.
        if (index >= palette.size()) throw std::logic_error("colour missing from palette");
        const int bit = x * bits;
        // The leftmost pixel takes the high bits of each byte. At 4 bits pixel 0 shifts by 4 and
        // pixel 1 by 0; at 1 bit pixel 3 shifts by 8 - 1 - 3 = 4.
        row[bit / 8] |= static_cast<std::uint8_t>(index << (8 - bits - bit % 8));
      } else if (bits == 16) {
        // Each channel keeps its top five bits: red at bits 10-14, green at 5-9 and blue at 0-4,
        // stored low byte first.
        const std::uint32_t v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        row[x * 2] = v & 0xFF;
        row[x * 2 + 1] = v >> 8;
      } else {
        const int n = bits / 8;
        // 24 and 32 bits store blue, green, red; at 32 bits the fourth byte is opaque alpha.
        row[x * n] = b;
        row[x * n + 1] = g;
        row[x * n + 2] = r;
        if (n == 4) row[x * n + 3] = 0xFF;
      }
    }
    rows.insert(rows.end(), row.begin(), row.end());
  }
  return rows;
}

inline std::vector<std::uint32_t> PaletteOf(const Image& image, int bits) {
  std::vector<std::uint32_t> palette;
  // Above 8 bits the colours go into the pixels directly, so there is no palette.
  if (bits > 8) return palette;
  for (std::uint32_t p : image.pixels)
    if (std::find(palette.begin(), palette.end(), p) == palette.end()) palette.push_back(p);
  // The palette holds the distinct colours in order of first use, padded with zeros or cut to
  // exactly 2^bits entries, for example 256 at 8 bits.
  palette.resize(std::size_t(1) << bits, 0);
  return palette;
}

inline Bytes InfoHeader(int width, int height, int bits, std::size_t imageBytes, std::size_t colors) {
  Bytes h;
  // A 40-byte BITMAPINFOHEADER: size, width, height, one plane, bit count, then compression 0 for
  // uncompressed rows.
  Put32(h, 40);
  Put32(h, static_cast<std::uint32_t>(width));
  Put32(h, static_cast<std::uint32_t>(height));
  Put16(h, 1);
  Put16(h, bits);
  Put32(h, 0);
  Put32(h, static_cast<std::uint32_t>(imageBytes));
  Put32(h, 2834);
  Put32(h, 2834);
  // colors is the number of palette entries used; 0 lets a reader assume the full 2^bits.
  Put32(h, static_cast<std::uint32_t>(colors));
  Put32(h, 0);
  return h;
}

inline void AppendPalette(Bytes& out, const std::vector<std::uint32_t>& palette) {
  for (std::uint32_t p : palette) Put32(out, p & 0xFFFFFF);  // BGRA in memory = 0x00RRGGBB
}

inline Bytes Bmp(const Image& image, int bits, bool topDown = false) {
  const auto palette = PaletteOf(image, bits);
  const Bytes rows = DibRows(image, bits, palette, topDown);
  // A negative height marks top-down rows. Colours used is 0 because PaletteOf always fills all
  // 2^bits entries.
  const Bytes info = InfoHeader(image.width, topDown ? -image.height : image.height, bits, rows.size(), 0);
  // Pixel data follows the 14-byte file header, the info header and 4 bytes per palette entry: 14
  // + 40 + 256 * 4 = 1078 at 8 bits.
  const std::size_t offset = 14 + info.size() + palette.size() * 4;
  Bytes file{'B', 'M'};
  // File size, then the two reserved 16-bit words written as a single 32-bit 0, then the offset of
  // the pixel data.
  Put32(file, static_cast<std::uint32_t>(offset + rows.size()));
  Put32(file, 0);
  Put32(file, static_cast<std::uint32_t>(offset));
  file.insert(file.end(), info.begin(), info.end());
  AppendPalette(file, palette);
  file.insert(file.end(), rows.begin(), rows.end());
  return file;
}

// stb_image_write hands over the encoded file in pieces; each piece is appended to the Bytes
// passed as context.
inline void Collect(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  auto* p = static_cast<std::uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

// RGBA bytes, row after row.
inline Bytes Png(int width, int height, const Bytes& rgba) {
  Bytes out;
  // Four channels with a row stride of width * 4 bytes, so rgba must hold width * height * 4
  // bytes.
  stbi_write_png_to_func(Collect, &out, width, height, 4, rgba.data(), width * 4);
  return out;
}

inline Bytes Jpeg(const Image& image) {
  Bytes rgb;
  for (std::uint32_t p : image.pixels) {
    rgb.push_back((p >> 16) & 0xFF);
    rgb.push_back((p >> 8) & 0xFF);
    rgb.push_back(p & 0xFF);
  }
  Bytes out;
  // Alpha is not carried; 95 is the JPEG quality.
  stbi_write_jpg_to_func(Collect, &out, image.width, image.height, 3, rgb.data(), 95);
  return out;
}

// One ICO entry: a PNG file, or a DIB whose mask marks `transparent`
// pixels (indexes into image.pixels).
struct IcoEntry {
  Image image;
  int bits = 24;
  std::vector<std::size_t> transparent;
  bool png = false;
};

inline Bytes Ico(const std::vector<IcoEntry>& entries) {
  std::vector<Bytes> payloads;
  for (const IcoEntry& e : entries) {
    if (e.png) {
      Bytes rgba;
      for (std::uint32_t p : e.image.pixels) {
        rgba.push_back((p >> 16) & 0xFF);
        rgba.push_back((p >> 8) & 0xFF);
        rgba.push_back(p & 0xFF);
        // PNG entries are fully opaque; the transparent list applies only to DIB entries.
        rgba.push_back(0xFF);
      }
      payloads.push_back(Png(e.image.width, e.image.height, rgba));
      continue;
    }
    const auto palette = PaletteOf(e.image, e.bits);
    // The DIB's height counts the image twice: the colour rows, then the one-bit AND mask. No
    // image size is given, and the palette size is written as the colour count.
    Bytes dib = InfoHeader(e.image.width, e.image.height * 2, e.bits, 0, palette.size());
    AppendPalette(dib, palette);
    const Bytes rows = DibRows(e.image, e.bits, palette, false);
    dib.insert(dib.end(), rows.begin(), rows.end());
    // The mask has one bit per pixel, with rows padded to 4 bytes; a width of 10 gives 4 bytes per
    // row.
    const std::size_t maskStride = (std::size_t(e.image.width) + 31) / 32 * 4;
    Bytes mask(maskStride * e.image.height, 0);
    for (std::size_t i : e.transparent) {
      const std::size_t x = i % e.image.width, y = i / e.image.width;
      // Mask rows are bottom-up and the leftmost pixel is the high bit. With width 10, index 13 is
      // x 3, y 1, which sets 0x10 in byte 0 of stored row height - 2.
      mask[(e.image.height - 1 - y) * maskStride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    dib.insert(dib.end(), mask.begin(), mask.end());
    payloads.push_back(dib);
  }
  Bytes file;
  Put16(file, 0);
  // Reserved 0, then type 1 for an icon, then the number of entries.
  Put16(file, 1);
  Put16(file, static_cast<std::uint32_t>(entries.size()));
  // The first image starts after the 6-byte header and one 16-byte directory entry per image.
  std::size_t offset = 6 + 16 * entries.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Width and height take one byte each, so 256 is written as 0.
    file.push_back(static_cast<std::uint8_t>(entries[i].image.width % 256));
    file.push_back(static_cast<std::uint8_t>(entries[i].image.height % 256));
    // Colour count and the reserved byte are both 0; then come one plane, the bit depth, the
    // payload size and its offset.
    file.push_back(0);
    file.push_back(0);
    Put16(file, 1);
    Put16(file, entries[i].bits);
    Put32(file, static_cast<std::uint32_t>(payloads[i].size()));
    Put32(file, static_cast<std::uint32_t>(offset));
    offset += payloads[i].size();
  }
  // Payloads follow in directory order, matching the offsets just computed.
  for (const Bytes& p : payloads) file.insert(file.end(), p.begin(), p.end());
  return file;
}

}  // namespace test_images
