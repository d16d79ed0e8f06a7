// The ICO container: a directory of images, each a PNG file or a BMP
// without its file header, followed by a one-bit transparency mask.
#pragma once

#include <optional>
#include <span>

#include "platform/picture/Picture.h"

namespace picture {

bool LooksLikeIco(std::span<const std::uint8_t> bytes);
// The largest entry (most pixels, then most bits per pixel), composed
// over white where its mask or alpha makes it transparent.
std::optional<Image> DecodeIco(std::span<const std::uint8_t> bytes);

std::optional<Image> DecodeWithStb(std::span<const std::uint8_t> bytes);

}  // namespace picture
