// The font of the list and of its rows.
#pragma once

#include <string>

#include "platform/gdi/Gdi.h"

// Weight 600 when bold; owned by the caller.
HFONT MakeFont(int height, int width, int escapement, int orientation, bool bold, bool italic, bool underline,
               bool strikeOut, const std::string& faceName);
