#!/usr/bin/env python3
"""Draws the two pictures the program carries inside itself and writes
them as 24-bit bottom-up BMP files into resources/.

  DefaultAvatar.bmp  40 x 40, a cartoon head on white (4856 bytes)
  ArrowStrip.bmp     11 x 22, the collapsed and expanded group arrows in
                     blue on magenta (846 bytes)

Run it again only to change the pictures; the build embeds the files.
"""
import os
import struct

MAGENTA = (255, 0, 255)
WHITE = (255, 255, 255)


def bmp(width, height, pixel, trailing=0):
    """pixel(x, y) -> (r, g, b), y counted from the top."""
    stride = (width * 3 + 3) // 4 * 4
    rows = b""
    for y in reversed(range(height)):
        row = b"".join(bytes((b, g, r)) for r, g, b in (pixel(x, y) for x in range(width)))
        rows += row + b"\0" * (stride - len(row))
    size = 14 + 40 + len(rows) + trailing
    file_header = b"BM" + struct.pack("<IHHI", size, 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2834, 2834, 0, 0)
    return file_header + info + rows + b"\0" * trailing


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


LIGHT_BLUE, DARK_BLUE = (110, 165, 230), (25, 75, 160)


def arrow_pixel(x, y):
    cell, r = divmod(y, 11)
    if cell == 0:  # pointing right: column 3 upright, tip at (8, 5)
        last = 3 + min(r, 10 - r)
        if not 3 <= x <= last:
            return MAGENTA
        shade = mix(LIGHT_BLUE, DARK_BLUE, r / 10)
        return mix(shade, WHITE, 0.35) if x == last and x > 3 else shade
    if not 2 <= r <= 7:  # pointing down: rows 2 to 7, narrowing to column 5
        return MAGENTA
    first, last = r - 2, 12 - r
    if not first <= x <= last:
        return MAGENTA
    shade = mix(LIGHT_BLUE, DARK_BLUE, (r - 2) / 5)
    return mix(shade, WHITE, 0.35) if r > 2 and x in (first, last) else shade


ORANGE, BLACK, RED = (250, 160, 40), (0, 0, 0), (220, 30, 30)


def avatar_pixel(x, y):
    def inside(cx, cy, rx, ry):
        return ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1

    if inside(20, 22, 15, 15):
        if inside(20, 22, 15, 15) and not inside(20, 22, 14, 14):
            return BLACK  # outline of the head
        if y < 15 and not inside(20, 19, 12, 9):
            return BLACK  # hair
        if inside(14, 20, 2, 2.5) or inside(26, 20, 2, 2.5):
            return BLACK  # eyes
        if inside(20, 28, 6, 3) and y >= 28:
            return RED  # smile
        if inside(10, 26, 2.5, 1.5) or inside(30, 26, 2.5, 1.5):
            return RED  # cheeks
        return ORANGE
    return WHITE


here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
with open(os.path.join(here, "ArrowStrip.bmp"), "wb") as f:
    f.write(bmp(11, 22, arrow_pixel))
with open(os.path.join(here, "DefaultAvatar.bmp"), "wb") as f:
    f.write(bmp(40, 40, avatar_pixel, trailing=2))
