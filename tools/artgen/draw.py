"""Drawing on a text screen: an 80 x 50 canvas of half-block pixels (a cell shows its top
pixel in the foreground of an upper half block and its bottom pixel in the background), and
cell-level text, frames, shades and shadows over it.

Pixel coordinates are 0-based (x 0-79, y 0-49); cell rows and columns are 1-based like the
card's. A pixel is 9 dots wide and 8 high on a VGA, so round shapes stretch x by 8/9."""

import math

import cp437
import font
import scrfile

ASPECT = 9 / 8          # width of a pixel over its height
FULL, UPPER, LOWER = 0xDB, 0xDF, 0xDC
LIGHT, MEDIUM, DARK = 0xB0, 0xB1, 0xB2
BLANKS = (0x00, 0x20, 0xFF)
DIM = {8: 0, 9: 1, 10: 2, 11: 3, 12: 4, 13: 5, 14: 6, 15: 7}

# Black, blue, green, cyan, red, magenta, brown, light grey, then the bright eight.
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)

FRAMES = {
    # corners tl tr bl br, horizontal, vertical
    "single": "┌┐└┘─│",
    "double": "╔╗╚╝═║",
    "dh": "╒╕╘╛═│",      # double horizontal, single vertical
    "dv": "╓╖╙╜─║",
    "block": "██████",
    "half": "█████▐",
}


def ragged(col):
    """A column's offset, in rows, of the steps of a shaded gradient: a fixed irregular run
    between -1 and 1 that wanders along the row, so that the steps do not meet in ruler-straight lines."""
    return 0.6 * math.sin(col * 0.29) + 0.4 * math.sin(col * 0.71 + 1.7)


def code(ch):
    c = cp437.from_char(ch)
    if c is None:
        raise ValueError(f"{ch!r} is not in code page 437")
    return c


class Art(scrfile.Screen):
    def __init__(self, name, effect, rows=25, rect=None, ground=BLACK):
        super().__init__(name, effect, rows, rect)
        for r in range(rows):
            for c in range(scrfile.COLS):
                self.fg[r][c] = ground
                self.bg[r][c] = ground
        self.conflicts = 0

    # --- pixels ---------------------------------------------------------------------------
    def _cell_pixels(self, r, c):
        ch, fg, bg = self.ch[r][c], self.fg[r][c], self.bg[r][c]
        if ch == FULL:
            return fg, fg
        if ch == UPPER:
            return fg, bg
        if ch == LOWER:
            return bg, fg
        return bg, bg

    def _set_cell_pixels(self, r, c, top, bottom):
        if top == bottom:
            if top < 8:
                self.ch[r][c], self.fg[r][c], self.bg[r][c] = 0x20, top, top
            else:
                self.ch[r][c], self.fg[r][c], self.bg[r][c] = FULL, top, 0
            return
        if bottom < 8:
            self.ch[r][c], self.fg[r][c], self.bg[r][c] = UPPER, top, bottom
        elif top < 8:
            self.ch[r][c], self.fg[r][c], self.bg[r][c] = LOWER, bottom, top
        else:
            # Two bright colours cannot share a cell without blink: the one drawn last fills it.
            self.conflicts += 1
            self.ch[r][c], self.fg[r][c], self.bg[r][c] = FULL, self._last, 0

    def px(self, x, y, color):
        x, y = int(x), int(y)
        if color is None or not (0 <= x < 80 and 0 <= y < 2 * self.rows):
            return
        r, c = y // 2, x
        self._last = color
        top, bottom = self._cell_pixels(r, c)
        if y % 2 == 0:
            top = color
        else:
            bottom = color
        self._set_cell_pixels(r, c, top, bottom)

    def getpx(self, x, y):
        top, bottom = self._cell_pixels(y // 2, x)
        return top if y % 2 == 0 else bottom

    def fill_px(self, pred, color, box=None):
        """Every pixel whose centre satisfies pred(x, y) takes color (color may be a function
        of the centre too)."""
        x0, y0, x1, y1 = box or (0, 0, 79, 2 * self.rows - 1)
        for y in range(max(0, int(y0)), min(2 * self.rows - 1, int(y1)) + 1):
            for x in range(max(0, int(x0)), min(79, int(x1)) + 1):
                if pred(x + 0.5, y + 0.5):
                    self.px(x, y, color(x + 0.5, y + 0.5) if callable(color) else color)

    def rect_px(self, x0, y0, x1, y1, color):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.px(x, y, color)

    def ellipse(self, cx, cy, rx, ry, color):
        """rx in pixels across, ry in pixels down."""
        self.fill_px(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0, color,
                     (cx - rx - 1, cy - ry - 1, cx + rx + 1, cy + ry + 1))

    def disc(self, cx, cy, r, color):
        """A round disc of radius r pixel heights."""
        self.ellipse(cx, cy, r / ASPECT, r, color)

    def ring(self, cx, cy, r_out, r_in, color):
        def inside(x, y):
            d = math.hypot((x - cx) * ASPECT, y - cy)
            return r_in < d <= r_out
        self.fill_px(inside, color,
                     (cx - r_out - 1, cy - r_out - 1, cx + r_out + 1, cy + r_out + 1))

    def polygon(self, pts, color):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]

        def inside(x, y):
            hit = False
            j = len(pts) - 1
            for i in range(len(pts)):
                (xi, yi), (xj, yj) = pts[i], pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit
        self.fill_px(inside, color, (min(xs) - 1, min(ys) - 1, max(xs) + 1, max(ys) + 1))

    def line(self, x0, y0, x1, y1, color):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n + 1):
            t = i / n
            self.px(round(x0 + (x1 - x0) * t), round(y0 + (y1 - y0) * t), color)

    def star(self, cx, cy, r_out, r_in, color, points=5, turn=0.0):
        """A star of the given number of points, the first pointing up (turned by turn
        radians); radii in pixel heights."""
        pts = []
        for i in range(2 * points):
            a = -math.pi / 2 + turn + i * math.pi / points
            r = r_out if i % 2 == 0 else r_in
            pts.append((cx + r * math.cos(a) / ASPECT, cy + r * math.sin(a)))
        self.polygon(pts, color)

    def tree(self, cx, top, height, width, color, trunk=BROWN, tiers=3):
        """A fir of tiers stacked triangles, its tip at (cx, top), a trunk below."""
        tier_h = height / (tiers + 0.6)
        for i in range(tiers):
            y0 = top + i * tier_h * 0.8
            y1 = y0 + tier_h * 1.4
            half = width / 2 * (0.55 + 0.45 * (i + 1) / tiers)
            self.polygon([(cx, y0), (cx + half, y1), (cx - half, y1)], color)
        bottom = top + (tiers - 1) * tier_h * 0.8 + tier_h * 1.4
        tw = max(1, width // 8)
        self.rect_px(int(cx - tw / 2), int(bottom), int(cx + tw / 2) - 1 + (tw % 2),
                     int(top + height), trunk)

    def sprite(self, x, y, rows, colours):
        """Pixel art: rows of keys into colours, "." left as it is, the top left at (x, y)."""
        for dy, row in enumerate(rows):
            for dx, key in enumerate(row):
                if key != ".":
                    self.px(x + dx, y + dy, colours[key])

    def big_text(self, x, y, text, color, scale=(1, 1), gap=1, shadow=None, shadow_at=(1, 1),
                 bold=False):
        """Block letters; scale is pixels per font dot across and down, bold doubles every
        stroke across (font.glyph). color may be a function of the position within the text.
        Returns the width."""
        sx, sy = scale
        if shadow is not None:
            self.big_text(x + shadow_at[0], y + shadow_at[1], text, shadow, scale, gap, bold=bold)
        cx = x
        for ch in text:
            g = font.glyph(ch, bold)
            for gy, row in enumerate(g):
                for gx, dot in enumerate(row):
                    if dot != "#":
                        continue
                    for py in range(y + gy * sy, y + gy * sy + sy):
                        for px in range(cx + gx * sx, cx + (gx + 1) * sx):
                            self.px(px, py, color(px - x, py - y) if callable(color) else color)
            cx += (len(g[0]) + gap) * sx
        return cx - x - gap * sx

    @staticmethod
    def big_width(text, scale=(1, 1), gap=1, bold=False):
        return sum((font.width(ch, bold) + gap) * scale[0] for ch in text) - gap * scale[0]

    # --- cells ----------------------------------------------------------------------------
    def cell(self, row, col, ch=None, fg=None, bg=None):
        r, c = row - 1, col - 1
        if not self.inside(r, c):
            return
        if ch is not None:
            self.ch[r][c] = code(ch) if isinstance(ch, str) else ch
        if fg is not None:
            self.fg[r][c] = fg
        if bg is not None:
            self.bg[r][c] = bg

    def ground(self, row, col):
        """The colour a cell mostly shows: its background, or its foreground when that covers
        most of it (a dark shade or a full block of a dark colour)."""
        r, c = row - 1, col - 1
        if self.ch[r][c] in (DARK, FULL) and self.fg[r][c] < 8:
            return self.fg[r][c]
        return self.bg[r][c]

    def mark(self, row, col, ch, fg):
        """A single character over the picture, on the colour the cell mostly shows."""
        if self.inside(row - 1, col - 1):
            self.cell(row, col, ch, fg, self.ground(row, col))

    def text(self, row, col, s, fg, bg=None):
        """Text; with no bg, on the colour each cell mostly shows."""
        for i, ch in enumerate(s):
            under = bg
            if under is None and self.inside(row - 1, col + i - 1) \
                    and self.ch[row - 1][col + i - 1] in (LIGHT, MEDIUM, DARK):
                under = self.ground(row, col + i)
            self.cell(row, col + i, ch, fg, under)

    def rich(self, row, col, s, fg, hi, bg=None):
        """Text whose [bracketed] parts are shown in the colour hi, brackets dropped."""
        c = col
        colour = fg
        for ch in s:
            if ch == "[":
                colour = hi
            elif ch == "]":
                colour = fg
            else:
                self.cell(row, c, ch, colour, bg)
                c += 1
        return c

    def center(self, row, s, fg, bg=None, left=1, right=80):
        col = left + (right - left + 1 - len(s)) // 2
        self.text(row, col, s, fg, bg)
        return col

    def fill(self, r0, c0, r1, c1, ch=" ", fg=None, bg=None):
        for r in range(r0, r1 + 1):
            for c in range(c0, c1 + 1):
                self.cell(r, c, ch, fg, bg)

    def frame(self, r0, c0, r1, c1, fg, bg=None, style="double", fill=None):
        tl, tr, bl, br, h, v = FRAMES[style]
        if fill is not None:
            self.fill(r0 + 1, c0 + 1, r1 - 1, c1 - 1, " ", fg, fill)
        for c in range(c0 + 1, c1):
            self.cell(r0, c, h, fg, bg)
            self.cell(r1, c, h, fg, bg)
        for r in range(r0 + 1, r1):
            self.cell(r, c0, v, fg, bg)
            self.cell(r, c1, v, fg, bg)
        self.cell(r0, c0, tl, fg, bg)
        self.cell(r0, c1, tr, fg, bg)
        self.cell(r1, c0, bl, fg, bg)
        self.cell(r1, c1, br, fg, bg)

    def shadow(self, r0, c0, r1, c1, cols=2):
        """The drop shadow of a box: two columns at the right (or cols), one row below, dark
        grey on black over whatever is there, as the card's own boxes do."""
        for r in range(r0 + 1, r1 + 2):
            for c in range(c1 + 1, c1 + cols + 1):
                self._shade_cell(r, c)
        for c in range(c0 + cols, c1 + cols + 1):
            self._shade_cell(r1 + 1, c)

    def _shade_cell(self, row, col):
        r, c = row - 1, col - 1
        if not self.inside(r, c):
            return
        if self.ch[r][c] in (FULL, UPPER, LOWER, 0xB0, 0xB1, 0xB2) or self.ch[r][c] in BLANKS:
            self.ch[r][c] = 0x20
        self.fg[r][c], self.bg[r][c] = DGREY, BLACK

    def vshade(self, r0, r1, c0, c1, top, bottom, only=None, edge=None):
        """A vertical gradient from colour top (a background colour) to colour bottom through
        the shades, one step a row. With only, just the plain cells of that background change,
        so that what is drawn there already stays. edge(col, row) gives the steps' offset in
        rows in place of the ragged run."""
        n = r1 - r0
        for r in range(r0, r1 + 1):
            for c in range(c0, c1 + 1):
                # each step's edge is ragged: a column's steps start up to a row early or late
                k = round((r - r0 + (edge(c, r) if edge else ragged(c))) * 4 / n) if n else 4
                k = 0 if r == r0 and n else min(4, max(0, k))
                ch, fg, bg = [(" ", top, top), ("░", bottom, top), ("▒", bottom, top),
                              ("▓", bottom, top), ("█", bottom, BLACK)][k]
                if (k == 4 and bottom < 8) or top == bottom:
                    ch, fg, bg = " ", bottom, bottom
                rr, cc = r - 1, c - 1
                if only is not None and self.ch[rr][cc] in (UPPER, LOWER):
                    # an object's edge: its half of the old ground takes the cell's main colour;
                    # in the medium shade, where neither colour is the main one, the object's
                    t, b = self._cell_pixels(rr, cc)
                    main = top if k <= 1 else bottom
                    if k == 2 and top != bottom:
                        main = b if t == only else t
                    self._set_cell_pixels(rr, cc, main if t == only else t,
                                          main if b == only else b)
                    continue
                if only is not None and not (self.ch[rr][cc] in BLANKS
                                             and self.bg[rr][cc] == only):
                    continue
                self.cell(r, c, ch, fg, bg)

    def halo(self, r0, c0, r1, c1, on, fg, chars="░"):
        """Light shade in fg over the plain cells of a box whose background is `on`: a glow
        round a bright object."""
        for r in range(r0, r1 + 1):
            for c in range(c0, c1 + 1):
                rr, cc = r - 1, c - 1
                if self.inside(rr, cc) and self.ch[rr][cc] in BLANKS and self.bg[rr][cc] == on:
                    self.cell(r, c, chars, fg, on)

    def clean(self):
        """Blanks carry their background as foreground too and full blocks a black
        background, so that no invisible colour is left in a cell; a glyph in the colour of
        its own background becomes a blank."""
        for r in range(self.rows):
            for c in range(scrfile.COLS):
                if self.ch[r][c] == FULL:
                    if self.fg[r][c] < 8:
                        self.ch[r][c], self.bg[r][c] = 0x20, self.fg[r][c]
                    else:
                        self.bg[r][c] = BLACK
                if self.fg[r][c] == self.bg[r][c] and self.bg[r][c] < 8:
                    self.ch[r][c] = 0x20
                if self.ch[r][c] in BLANKS:
                    self.ch[r][c] = 0x20
                    if self.bg[r][c] < 8:
                        self.fg[r][c] = self.bg[r][c]

