/// \file
/// The font of the list and of its rows.
#pragma once

#include <string>

#include "platform/gdi/Gdi.h"

/// A new font of the kind the list draws with (CreateFontA), `faceName` in
/// GBK: weight 600 when bold, else 400; owned by the caller, who deletes it
/// with DeleteObject.
HFONT MakeFont(int height, int width, int escapement, int orientation, bool bold, bool italic, bool underline,
               bool strikeOut, const std::string& faceName);
