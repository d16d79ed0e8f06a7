// The picture of a channel without a logo of its own: the first letter
// of its name in white on a colour the letter picks, so that channels tell
// apart at a glance. Tiles of one letter share their pixels. Call on the
// window's thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/gdi/Gdi.h"

inline constexpr int kLetterTileSide = 48;

// The letter a tile shows: the first letter or digit of the name (an
// ASCII one upper-cased), else its first character; empty for a name of
// spaces and marks alone.
std::string TileLetter(std::string_view name);
// A new bitmap the caller owns; NULL when it cannot be made.
HBITMAP LetterTile(std::string_view name);
