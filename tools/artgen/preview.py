#!/usr/bin/env python3
"""Renders .scr sources to a PNG the way a VGA shows them: 9-dot cells from the 8x16 console
font, the ninth column repeating the eighth for C0h-DFh, the 16-colour palette, blink on (a
background digit 8-F shows its dark half). Later sources draw over earlier ones, as the card
draws one screen over another."""

import argparse
import gzip
import struct
import sys
import zlib

import cp437
import scrfile

FONT = "/usr/share/consolefonts/default8x16.psf.gz"
PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
CELL_W, CELL_H = 9, 16
PRESS_KEY = " " * 26 + "   Press Any Key To Continue" + " " * 26


def load_font(path=FONT):
    """256 glyphs of 16 row bytes, in code page 437 order (the font's Unicode table agrees)."""
    data = gzip.open(path).read()
    if data[:2] != b"\x36\x04" or data[3] != 16:
        sys.exit(f"{path}: not a PSF1 8x16 font")
    return [data[4 + 16 * i: 4 + 16 * (i + 1)] for i in range(256)]


def png(path, width, height, rgb_rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + bytes(row) for row in rgb_rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def render(screen, path, font):
    rows = []
    for r in range(screen.rows):
        for y in range(CELL_H):
            line = bytearray()
            for c in range(scrfile.COLS):
                code = screen.ch[r][c]
                fg = PALETTE[screen.fg[r][c]]
                bg = PALETTE[screen.bg[r][c] & 7]
                bits = font[code][y] << 1
                if 0xC0 <= code <= 0xDF:
                    bits |= (bits >> 1) & 1
                for x in range(CELL_W):
                    v = fg if bits & (0x100 >> x) else bg
                    line += bytes(((v >> 16) & 255, (v >> 8) & 255, v & 255))
            rows.append(line)
    png(path, scrfile.COLS * CELL_W, screen.rows * CELL_H, rows)


def compose(paths):
    """Draws the sources one over another on a black screen."""
    out = None
    for p in paths:
        s = scrfile.read(p)
        if out is None:
            out = scrfile.Screen(s.name, s.effect, s.rows)
        top, left, bottom, right = s.rect
        for r in range(top - 1, min(bottom, out.rows)):
            for c in range(left - 1, right):
                out.ch[r][c], out.fg[r][c], out.bg[r][c] = s.ch[r][c], s.fg[r][c], s.bg[r][c]
    return out


def put(screen, row, col, text, fg, bg):
    for i, ch in enumerate(text):
        screen.ch[row - 1][col - 1 + i] = cp437.from_char(ch)
        screen.fg[row - 1][col - 1 + i] = fg
        screen.bg[row - 1][col - 1 + i] = bg


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("png")
    ap.add_argument("scr", nargs="+", help="sources, drawn in order")
    ap.add_argument("--press-key", action="store_true", help="the press-key line on row 25")
    ap.add_argument("--ticker", help="text in the cover's ticker strip (row 22, columns 27-57)")
    ap.add_argument("--menu", action="store_true", help="the card's menu box at row 12, column 23")
    a = ap.parse_args()
    screen = compose(a.scr)
    if a.menu:
        items = ["Read This First", "About This Greeting Card", "About Quillmere",
                 "Run The Holiday Greeting For 1992", "Exit To DOS"]
        put(screen, 12, 23, "\u2554" + "\u2550" * 36 + "\u2557", 2, 4)
        for i, item in enumerate(items):
            attr = (15, 2) if i == 0 else (10, 4)
            put(screen, 13 + i, 23, "\u2551", 2, 4)
            put(screen, 13 + i, 24, " " + item.ljust(35), *attr)
            put(screen, 13 + i, 60, "\u2551", 2, 4)
        put(screen, 18, 23, "\u255a" + "\u2550" * 36 + "\u255d", 2, 4)
        for r in range(13, 20):
            for c in range(61 if r < 19 else 25, 63):
                screen.fg[r - 1][c - 1], screen.bg[r - 1][c - 1] = 8, 0
    if a.ticker is not None:
        put(screen, 22, 27, a.ticker[-31:].rjust(31), 15, 2)
    if a.press_key:
        put(screen, 25, 1, PRESS_KEY, 15, 0)
    render(screen, a.png, load_font())


if __name__ == "__main__":
    main()
