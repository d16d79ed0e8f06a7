// The control's pictures: avatars decoded from image bytes, their grey
// variants, stretched drawing, and the group arrows.
#pragma once

#include <cstdint>
#include <span>

#include "platform/gdi/Gdi.h"

// A new bitmap from a whole image file (BMP, PNG, JPEG, GIF or ICO), NULL
// on failure. `width` and `height`, when given, are always written: the
// picture's size in pixels, 0 when it could not be read. An icon gives a
// bitmap like any other picture, so it draws and greys like one.
HBITMAP LoadPictureFromBytes(std::span<const std::uint8_t> bytes, int* width = nullptr, int* height = nullptr);

// A new bitmap: every pixel of `bitmap` as grey (R * 0.3 + G * 0.59 + B * 0.11,
// truncated). A handle that is not a bitmap reads as 0 x 0.
HBITMAP MakeGreyBitmap(HBITMAP bitmap);

// Draws the whole picture (sourceWidth x sourceHeight) into the
// rectangle, area-averaged; leaves the target in HALFTONE mode with its
// brush origin at (0, 0).
void StretchPicture(HDC target, HBITMAP picture, int x, int y, int width, int height, int sourceWidth,
                    int sourceHeight);

// Draws an 11 x 11 cell of the arrow strip at (x, y): cell 1 (pointing
// right) for a collapsed group, cell 2 (pointing down) for an expanded one.
void DrawGroupArrow(HDC target, int x, int y, int cell);
