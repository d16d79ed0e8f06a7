// Image files of any bytes: decoded, or refused, within bounds.
#include <cstddef>
#include <cstdint>

#include "platform/picture/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A decoded image must have sides from 1 to kMaxPictureSide and exactly width times height
  // pixels, or the trap fires; a refused decode, an empty result, passes.
  const auto image = DecodeImage(std::span<const std::uint8_t>(data, size));
  if (image && (image->width <= 0 || image->height <= 0 || image->width > kMaxPictureSide ||
                image->height > kMaxPictureSide ||
                image->pixels.size() != static_cast<std::size_t>(image->width) * image->height))
    __builtin_trap();
  int width = -1, height = -1;
  // The bitmap loader only has to survive the same bytes, and any bitmap it returns is deleted
  // before the next run.
  HBITMAP bitmap = LoadBitmapFromMemory(std::span<const std::uint8_t>(data, size), &width, &height);
  if (bitmap) DeleteObject(bitmap);
  return 0;
}
