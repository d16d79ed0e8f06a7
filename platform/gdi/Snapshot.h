// Snapshots: pixels written as PNG files, for tests and for people to
// look at what was drawn.
#pragma once

#include <string>

#include "platform/gdi/Gdi.h"

bool WriteBitmapPng(HBITMAP bitmap, const std::string& path);
// The part of a DC's surface under `area` (logical coordinates); pixels
// outside the surface come out black.
bool WriteDCPng(HDC hdc, const RECT& area, const std::string& path);
