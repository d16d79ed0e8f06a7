// Snapshots: pixels written as PNG files, for tests and for people to
// look at what was drawn.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/Gdi.h"

bool WriteBitmapPng(HBITMAP bitmap, const std::string& path);
// `width` * `height` 0x00RRGGBB pixels, row after row.
bool WritePixelsPng(const std::uint32_t* pixels, int width, int height, const std::string& path);
// The part of a DC's surface under `area` (logical coordinates); pixels
// outside the surface come out black.
bool WriteDCPng(HDC hdc, const RECT& area, const std::string& path);
