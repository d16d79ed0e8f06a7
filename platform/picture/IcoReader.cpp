/*
 * Reads ICO and CUR containers. LooksLikeIco checks the six-byte directory header; DecodeIco scans
 * the sixteen-byte entries, keeps the one with most pixels, more bits breaking a tie, and decodes
 * its payload. A PNG payload goes straight to DecodeWithStb. A BMP payload goes through DecodeDib,
 * which wraps the colour rows in a BMP file header for stb_image and then applies the AND mask
 * itself, turning masked pixels white.
 */
#include "platform/picture/detail/IcoReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/picture/detail/LittleEndian.h"

namespace picture {
namespace {

std::int32_t I32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }
// Little-endian writers for the BMP file header DecodeDib builds.
void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(x & 0xFF);
  v.push_back((x >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// pixels is width times height from the directory, the key for picking an entry.
struct Entry {
  std::span<const std::uint8_t> payload;
  std::uint64_t pixels;
  std::uint32_t bits;
};

// A BMP payload: the BITMAPINFOHEADER says twice the image's height, for
// the colour rows and the mask rows that follow them. The colour part is
// handed to stb_image as a complete BMP file; the mask is read here.
std::optional<Image> DecodeDib(std::span<const std::uint8_t> dib) {
  if (dib.size() < kInfoHeaderSize) return std::nullopt;
  const std::uint32_t headerSize = U32(&dib[0]);
  const std::int32_t width = I32(&dib[4]);
  const std::int32_t doubledHeight = I32(&dib[8]);
  const std::uint32_t bits = U16(&dib[14]);
  const std::uint32_t compression = U32(&dib[16]);
  const std::uint32_t colorsUsed = U32(&dib[32]);
  // Only uncompressed DIBs are read.
  if (headerSize < kInfoHeaderSize || headerSize > dib.size() || compression != 0) return std::nullopt;
  if (width <= 0 || width > kMaxPictureSide || doubledHeight <= 0 || doubledHeight / 2 > kMaxPictureSide)
    return std::nullopt;
  // Half the stated height: a 32×32 icon states 64.
  const std::int32_t height = doubledHeight / 2;
  if (height == 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
    return std::nullopt;
  if (bits <= 8 && colorsUsed > (1u << bits)) return std::nullopt;
  // Without a colour count the full palette is assumed: 8 bits give 256 entries, 1024 bytes.
  const std::uint64_t paletteBytes = bits <= 8 ? std::uint64_t(colorsUsed ? colorsUsed : 1u << bits) * 4 : 0;
  // Rows are padded to four bytes: width 10 at 4 bits is 40 bits, rounded to 64, so 8 bytes; its
  // mask row is 4 bytes.
  const std::uint64_t colorStride = (std::uint64_t(width) * bits + 31) / 32 * 4;
  const std::uint64_t maskStride = (std::uint64_t(width) + 31) / 32 * 4;
  const std::uint64_t colorOffset = headerSize + paletteBytes;
  const std::uint64_t maskOffset = colorOffset + colorStride * height;
  // A 32-bit entry may end without its mask; every other depth needs it.
  const bool hasMask = maskOffset + maskStride * height <= dib.size();
  if (maskOffset > dib.size() || (!hasMask && bits != 32)) return std::nullopt;

  std::vector<std::uint8_t> file;
  file.reserve(14 + maskOffset);
  file.push_back('B');
  file.push_back('M');
  // Sizes and the pixel offset count the 14-byte file header in front of the DIB; the mask rows
  // are left out.
  Put32(file, static_cast<std::uint32_t>(14 + maskOffset));
  Put32(file, 0);
  Put32(file, static_cast<std::uint32_t>(14 + colorOffset));
  file.insert(file.end(), dib.begin(), dib.begin() + static_cast<std::ptrdiff_t>(maskOffset));
  std::memcpy(&file[14 + 8], &height, 4);  // the colour rows alone
  std::memset(&file[14 + 20], 0, 4);       // biSizeImage: let the decoder work it out
  std::optional<Image> image = DecodeWithStb(file);
  if (!image || image->width != width || image->height != height) return std::nullopt;

  // With real alpha in a 32-bit entry, the mask is only a fallback for old
  // systems and is ignored, as Windows ignores it.
  bool alpha = false;
  // Any nonzero alpha byte means the entry has real alpha.
  if (bits == 32)
    for (std::uint64_t i = 0; i < std::uint64_t(width) * height && !alpha; ++i)
      alpha = dib[colorOffset + i * 4 + 3] != 0;
  if (hasMask && !alpha) {
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = &dib[maskOffset + maskStride * (height - 1 - y)];  // bottom-up
      for (int x = 0; x < width; ++x)
        if (row[x >> 3] & (0x80 >> (x & 7))) image->pixels[std::size_t(y) * width + x] = 0xFFFFFF;
    }
  }
  return image;
}

}  // namespace

bool LooksLikeIco(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kDirectorySize && U16(&bytes[0]) == 0 &&
         (U16(&bytes[2]) == 1 || U16(&bytes[2]) == 2) && U16(&bytes[4]) > 0;
}

std::optional<Image> DecodeIco(std::span<const std::uint8_t> bytes) {
  if (!LooksLikeIco(bytes)) return std::nullopt;
  const std::size_t count = U16(&bytes[4]);
  // The whole directory must lie within the bytes.
  if (kDirectorySize + count * kEntrySize > bytes.size()) return std::nullopt;
  std::optional<Entry> best;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* e = &bytes[kDirectorySize + i * kEntrySize];
    const std::uint64_t size = U32(e + 8), offset = U32(e + 12);
    // Entries whose data lies outside the bytes, or that have none, are skipped.
    if (size == 0 || offset + size > bytes.size()) continue;
    // A stored width or height of 0 means 256.
    const std::uint64_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    Entry candidate{bytes.subspan(offset, size), w * h, U16(e + 6)};
    if (!best || candidate.pixels > best->pixels ||
        (candidate.pixels == best->pixels && candidate.bits > best->bits))
      best = candidate;
  }
  if (!best) return std::nullopt;
  const auto& payload = best->payload;
  if (payload.size() >= sizeof kPngSignature &&
      std::equal(std::begin(kPngSignature), std::end(kPngSignature), payload.begin()))
    return DecodeWithStb(payload);
  return DecodeDib(payload);
}

}  // namespace picture
