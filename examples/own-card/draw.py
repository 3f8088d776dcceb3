#!/usr/bin/env python3
"""Draws the example card's pictures: family.png, a snowy evening with a tree (a stand-in for
a photo), and welcome.ans, a title in the ANSI art an editor writes (64 x 17, with SAUCE)."""
import math
import struct
import zlib


def png(path, width, height, pixel):
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


W, H = 640, 480
flakes = [((i * 7919) % W, (i * 104729) % (H * 6 // 10), 2 + i % 3) for i in range(70)]


def scene(x, y):
    u, v = x / W, y / H
    for fx, fy, r in flakes:
        if abs(x - fx) <= r and abs(y - fy) <= r:
            return (250, 250, 255)
    moon = math.hypot(u - 0.82, v - 0.16)
    if moon < 0.06:
        return (250, 240, 190)
    # the tree: three tiers of green, a star, a red and a gold bauble, a trunk
    if math.hypot(u - 0.5, v - 0.13) < 0.025:
        return (255, 220, 60)
    for cx, cy, col in ((0.44, 0.47, (200, 30, 40)), (0.56, 0.62, (230, 180, 40)), (0.47, 0.73, (60, 90, 220))):
        if math.hypot((u - cx) * W, (v - cy) * H) < 14:
            return col
    for top, bottom, half in ((0.15, 0.42, 0.12), (0.3, 0.6, 0.17), (0.45, 0.8, 0.22)):
        if top <= v <= bottom and abs(u - 0.5) <= (v - top) / (bottom - top) * half:
            return (25, 115 + int(40 * (v - top) / (bottom - top)), 45)
    if 0.8 <= v <= 0.9 and abs(u - 0.5) < 0.03:
        return (110, 60, 25)
    if v > 0.78 + 0.04 * math.sin(u * 6):
        shade = int(20 * (1 - v))
        return (225 + shade, 232 + shade, 245)
    t = v / 0.8
    return (int(15 + 60 * t), int(20 + 90 * t), int(70 + 130 * t))


png("family.png", W, H, scene)

# welcome.ans: a framed greeting, 64 columns by 17 rows, as ANSI art with a SAUCE record.
ESC = "\x1b["
lines = []
for row in range(17):
    if row in (0, 16):
        text = ESC + "1;33;44m" + ("\xc9" if row == 0 else "\xc8") + "\xcd" * 62 + ("\xbb" if row == 0 else "\xbc")
    else:
        inner = ""
        if row == 5:
            inner = "Season's Greetings"
        elif row == 8:
            inner = "from the Smiths"
        elif row == 11:
            inner = "\x0e  \x0f  \x03  \x0f  \x0e"
        pad = 62 - len(inner)
        colour = "1;37;44m" if row != 11 else "1;31;44m"
        text = (ESC + "1;33;44m\xba" + ESC + colour + " " * (pad // 2) + inner + " " * (pad - pad // 2)
                + ESC + "1;33;44m\xba")
    lines.append(text + ESC + "0m")
# Each line fills the 64 columns, so the cursor wraps to the next by itself.
art = "".join(lines).encode("latin-1")
sauce = (b"SAUCE00" + b"Welcome".ljust(35) + b"The Smiths".ljust(20) + b"".ljust(20) + b"19921224"
         + struct.pack("<IBBHHHHBB", len(art), 1, 1, 64, 17, 0, 0, 0, 0) + b"".ljust(22, b"\0"))
with open("welcome.ans", "wb") as f:
    f.write(art + b"\x1a" + sauce)
