"""The pictures of the greeting show."""

import math
import random

import motifs as m
from draw import (Art, BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY, DGREY, LBLUE, LGREEN,
                  LCYAN, LRED, LMAGENTA, YELLOW, WHITE)
from draw import ASPECT, code
from font import glyph
from registry import screen
from pages import pixmap


# A snowy fir drawn by hand: L its boughs lit from the moon at the left, G their shade, W the
# snow lying along them, K the shadow under each bough, T the trunk. Where the snow and the lit
# green would share a cell, the green takes its shade.
BELLS_FIR = [
    "......W......",
    ".....LLG.....",
    ".....LGG.....",
    "....WLLGG....",
    "....KLGGK....",
    "...LLLGGGG...",
    "...WWLLGGWW..",
    "..KLLLLGGGKK.",
    "..LLLLLGGGGG.",
    ".WWWWLLLGGWWW",
    ".KLLLLLGGGGGK",
    "LLLLLLLGGGGGG",
    "WWWWWWLLGGWWW",
    ".....TTG.....",
    ".....TTG.....",
]

BELLS_FIR_SMALL = [
    "....W....",
    "...LLG...",
    "...WLGW..",
    "..KLLGGK.",
    "..LLLGGG.",
    ".WWWLLGWW",
    ".KLLLGGGK",
    "LLLLLGGGG",
    "WWWWLLGWW",
    "....TG...",
    "....TG...",
]

# The crescent moon, drawn by hand: Y lit, O its inner edge in shade.
BELLS_MOON = [
    "...YYY...",
    ".YYYO....",
    ".YYO.....",
    "YYO......",
    "YYO......",
    "YYY......",
    "YYYO.....",
    ".YYYO...O",
    "..YYYYYO.",
    "....OO...",
]


# The cottage on the hill, drawn by hand: W the snow on its roof and w its shade under the
# eaves' lip, D the roof's edge, B the walls in the moonlight and b the end turned from it, K the
# window frames and the door's, Y the lit panes, R the door, g the chimney. Rows pair into cells.
HILL_COTTAGE = [
    "..............gg....",
    ".............gDDg...",
    "....WWWWWWWWWWDDW...",
    "...WWWWWWWWWWWWWWW..",
    "..WWWWWWWWWWWWWWWWw.",
    ".WWWWWWWWWWWWWWWWwww",
    "DDDDDDDDDDDDDDDDDDDD",
    ".BBBBBBBBBBBBBBBBbb.",
    ".BKKKKBBBKKKBBKKKKb.",
    ".BKYYKBBBKRKBBKYYKb.",
    ".BKYYKBBBKRKBBKYYKb.",
    ".BKKKKBBBKRKBBKKKKb.",
    ".BBBBBBBBKRKBBBBBBb.",
    "WWWWWWWWWWWWWWWWWWWW",
]


# A cottage seen far off: W snow on the roof, B its walls, Y the lit windows, K the door, g
# the chimney. Rows pair into cells from the top.
COTTAGE = [
    "......g....",
    "..WWWWgW...",
    ".WWWWWWWW..",
    "WWWWWWWWWW.",
    ".BBBBBBBB..",
    ".BYYBBYYB..",
    ".BYYBKBYB..",
    ".BBBBKBBB..",
]


def snow_hills(a, y, amp, k, phase, lit=WHITE, shade=GREY, depth=3, x0=0, x1=79, dark=None):
    """Snowy ground from its crest (about y) down to the foot of the canvas: a moonlit crest
    depth pixels deep in lit, thinning on the slopes that fall away from the moon (at the
    left), and the snow below in shade. Returns the crest's height at x."""
    def h(x):
        return y - amp * (math.sin(k * x + phase) + 0.4 * math.sin(2.7 * k * x + 2 * phase))
    for x in range(x0, x1 + 1):
        top = round(h(x))
        fall = h(x + 1) - h(x - 1)        # > 0 where the ground falls away to the right
        d = depth + (1 if fall < -0.3 else 0) - (1 if fall > 0.3 else 0)
        for yy in range(max(0, top), 50):
            a.px(x, yy, lit if yy < top + d else shade)
        # the hollow before the crest in shade
        for yy in range(max(0, top - 2), top):
            if dark is not None and a.getpx(x, yy) == shade:
                a.px(x, yy, dark)
    return h


# JINGLE BELLS's own bold letters where the banner font's would not read at this size: an I
# narrowed to its stem and serifs, a G with a full top arm and a spur, an N whose diagonal runs
# from stem to stem, an S with open ends (the banner font's curls, and at one pixel a row its
# curls' gaps fill and it reads as 8).
BELLS_GLYPHS = {
    "I": ["####", ".##.", ".##.", ".##.", ".##.", ".##.", "####"],
    "G": [".#####.", "###..##", "##.....", "##..###", "##...##", "###..##", ".######"],
    "N": ["##...##", "###..##", "####.##", "##.####", "##..###", "##...##", "##...##"],
    "S": [".#####", "##....", "##....", ".####.", "....##", "....##", "#####."],
}


# The bow the bells hang from, drawn by hand: K its outline, r the ribbon in the light, R its
# shade inside the loops and under them, W the sheen on the loops and the knot; the sky shows
# through the loops; its two narrow tails hang down, notched at their ends. Rows pair into
# cells from the top.
BELLS_BOW = [
    "..KKKKK...........KKKKK..",
    ".KWWrrrKK.......KKrrrWWK.",
    "KrrrrrrrrKK...KKrrrrrrrrK",
    "KrrrrrrrrRRKKKRRrrrrrrrrK",
    "KrrrrrrRRRKrrrKRRRrrrrrrK",
    "KrrrrRRRRKrrrrrKRRRRrrrrK",
    "KrrrrrRRRKrrrrRKRRRrrrrrK",
    ".KRrrrrrRRKrrRKRRrrrrrRK.",
    "..KRRRrrrrKKKKKrrrrRRRK..",
    "...KKKKRrrRKKKRrrRKKKK...",
    "......KrRK.....KRrK......",
    ".....KrRK.......KRrK.....",
    ".....KrRK.......KRrK.....",
    "....KrRK.........KRrK....",
    "....KrRK.........KRrK....",
    "...KrrRK.........KRrrK...",
    "...KrKRK.........KRKrK...",
    "...KK.KK.........KK.KK...",
]


def bells_title(a, x, y, word, gap=1):
    """A word of the title in gold block letters, lit white along their tops, outlined in
    blue and a blue shadow on the snow down and right."""
    colour = m.gold(7)
    for ch in word:
        g = BELLS_GLYPHS.get(ch) or glyph(ch, True)

        def on(dx, dy):
            return 0 <= dy < len(g) and 0 <= dx < len(g[dy]) and g[dy][dx] == "#"

        def ink(dx, dy):
            """An outline dot, but not one in a counter, between strokes either side."""
            return not ((on(dx - 1, dy) and on(dx + 1, dy)) or
                        (on(dx, dy - 1) and on(dx, dy + 1)))
        for dy, row in enumerate(g):
            for dx, dot in enumerate(row):
                if dot == "#":
                    for ox, oy in ((-1, 0), (1, 0), (0, -1), (0, 1), (-1, -1), (1, -1),
                                   (-1, 1), (2, 2), (1, 2), (2, 1)):
                        a.px(x + dx + ox, y + dy + oy, BLUE if ink(dx + ox, dy + oy) else GREY)
        for dy, row in enumerate(g):
            for dx, dot in enumerate(row):
                if dot == "#":
                    a.px(x + dx + 1, y + dy + 1, BLUE)
        for dy, row in enumerate(g):
            for dx, dot in enumerate(row):
                if dot == "#":
                    a.px(x + dx, y + dy, colour(dx, dy))
        x += len(g[0]) + gap + (ch == "N")    # the G kept clear of the N
    return x


# A bell's half width down its height from the crown: a narrow shoulder, a waist widening
# slowly, then the flare out to the lip.
BELL_PROFILE = [2.4, 3.8, 4.6, 5.0, 5.1, 5.2, 5.3, 5.5, 5.8, 6.3, 7.0, 7.9, 8.9]


def flared_bell(a, cx, top, swing):
    """A gold bell hanging from its loop at (cx, top - 2), its foot swung a pixel or two to
    the side swing (-1 left, 1 right), outlined in black: a round crown, lit from the left
    with a white gleam down the body, the right in brown and its edge in red; the lip rolled
    out beyond the flare, lit along its top and in shade beneath; the dark mouth under it and
    the clapper's ball hanging in it. top is even, so that each pair of the bell's rows shares
    a cell."""
    n = len(BELL_PROFILE)
    body = {}

    def shift(v):
        return swing * round(2.0 * ((v & ~1) / (n + 2)) ** 2)

    for x, y, colour in ((cx - 1, top - 2, YELLOW), (cx, top - 2, YELLOW),
                         (cx + 1, top - 2, BROWN), (cx - 1, top - 1, YELLOW),
                         (cx + 1, top - 1, BROWN)):
        body[(x, y)] = colour
    for v, hw in enumerate(BELL_PROFILE):
        c = cx + shift(v)
        pair = BELL_PROFILE[min(n - 1, v | 1)]  # the gleam keeps to one column in each cell
        gleam = round(c - 0.5 * pair)
        wide = 2 if v >= 9 else 1
        for x in range(round(c - hw), round(c + hw) + 1):
            k = (x - c) / hw
            lit = gleam <= x < gleam + wide and v > 1
            body[(x, top + v)] = (WHITE if lit else RED if k > 0.8 else BROWN if k > 0.35
                                  else YELLOW)
    # the lip rolled out beyond the flare, its front dipping in the middle as it curves round
    # toward us: lit along its top, the rim's underside in shade
    c = cx + shift(n)
    lip = round(BELL_PROFILE[-1]) + 1
    for x in range(c - lip, c + lip + 1):
        k = (x - c) / lip
        dip = abs(k) < 0.6
        if dip:
            body[(x, top + n)] = RED if k > 0.5 else BROWN if k > 0.3 else YELLOW
        body[(x, top + n + dip)] = (WHITE if -0.75 <= k <= -0.45 else BROWN if k > 0.55
                                    else YELLOW)
        body[(x, top + n + 1 + dip)] = YELLOW if k < -0.8 else RED if k > 0.75 else BROWN
        # the mouth, seen from a little below: dark, narrowing to the back of the bell
        if abs(k) < 0.85:
            body[(x, top + n + 2 + dip)] = BLACK
        if abs(k) < 0.5:
            body[(x, top + n + 3 + dip)] = BLACK
    # the black outline round it all
    for (x, y) in list(body):
        for q in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
            if q not in body:
                a.px(*q, BLACK)
    for (x, y), colour in body.items():
        a.px(x, y, colour)
    # the clapper swinging out of the mouth: its iron shank, and the brass ball lit on its
    # upper left, outlined against the night
    k = c - 2 * swing
    a.px(c - swing, top + n + 3, DGREY)
    ball = ((-1, 4, WHITE), (0, 4, YELLOW), (1, 4, YELLOW),
            (-1, 5, YELLOW), (0, 5, YELLOW), (1, 5, BROWN),
            (-1, 6, BROWN), (0, 6, BROWN), (1, 6, BROWN))
    for dx, dy, colour in ball:
        for q in ((dx - 1, dy), (dx + 1, dy), (dx, dy + 1)):
            if (q[0], q[1]) not in [(bx, by) for bx, by, _ in ball]:
                a.px(k + q[0], top + n + q[1], BLACK)
    for dx, dy, colour in ball:
        a.px(k + dx, top + n + dy, colour)


@screen("XBells2")
def xbells2():
    """Two bells tied with a bow and holly, ringing over the snowy hills on a winter night."""
    a = Art("XBells2", 3, ground=BLUE)
    # the night: a crescent moon, hills behind hills, the snow lit from the moon's side
    a.sprite(4, 1, BELLS_MOON, {"Y": YELLOW, "O": BROWN})
    far = snow_hills(a, 26, 3.0, 0.09, 0.6, depth=3)
    fir_keys = {"L": LGREEN, "G": GREEN, "W": WHITE, "K": BLACK, "T": BROWN}
    pixmap(a, 1, round(far(7)) - 11, BELLS_FIR, fir_keys, weak="L")
    pixmap(a, 14, round(far(18)) - 7, BELLS_FIR_SMALL, fir_keys, weak="L")
    # a cottage on the hill at the right, seen from its corner: its snowy roof pitched, its
    # chimney capped with snow, its windows lit
    rows = roof_cottage(9, 8, 6, chimney=3, mirror=True)
    base = round(far(70)) // 2 * 2 + 2
    for x in range(60, 80):
        for y in range(base - 1, round(far(x)) + 3):
            a.px(x, y, WHITE if y < base + 1 else GREY)
    pixmap(a, 61, base - len(rows) + 1, rows, dict(COTTAGE_KEYS["brick"], S=WHITE, g=GREY,
                                                  Y=YELLOW), weak="gfkze")
    # a nearer slope in front of the firs' feet, its crest lit too, the far hill in shadow
    # behind it
    near = snow_hills(a, 32, 1.3, 0.11, 2.4, depth=2, shade=WHITE)
    for x in range(80):
        y = round(near(x)) - 1
        if a.getpx(x, y) == GREY:
            a.px(x, y, DGREY)
    # drifts before the title, each a grey hollow under a lit crest
    snow_hills(a, 47, 1.0, 0.16, 0.3, depth=1, shade=GREY, x0=0, x1=79)
    # the title on the snow under the bells, the words stepping down to the right
    bells_title(a, 1, 34, "JINGLE")
    bells_title(a, 44, 40, "BELLS")
    flared_bell(a, 27, 14, -1)
    flared_bell(a, 53, 14, 1)
    # the holly behind the bow: the hand-drawn sprig's two leaves either side of the knot, its
    # berries hanging between the bells
    sprig = m.HOLLY_SPRIG_SMALL
    pixmap(a, 15, 2, [r[:12] for r in sprig[:12]], m.HOLLY_KEY)
    pixmap(a, 53, 2, [r[16:] for r in sprig[:12]], m.HOLLY_KEY)
    pixmap(a, 34, 15, [r[6:21] for r in sprig[13:]], m.HOLLY_KEY)
    pixmap(a, 28, 2, BELLS_BOW, {"K": BLACK, "r": LRED, "R": RED, "W": WHITE})
    # the snow glittering under the moon, and the falling snow in the sky; notes and sparkles
    # clear of the bells
    m.snowflakes(a, 18, 16, 25, seed=14, chars="·∙·", fgs=(WHITE, WHITE, LCYAN),
                 only_on=(GREY,))
    m.snowflakes(a, 22, 1, 13, 1, 26, seed=12, chars="·∙*", fgs=(WHITE, GREY, LCYAN),
                 only_on=(BLUE,))
    m.snowflakes(a, 22, 1, 13, 56, 80, seed=13, chars="·∙*", fgs=(WHITE, GREY, LCYAN),
                 only_on=(BLUE,))
    for r, c, ch, fg in ((5, 71, "♪", LCYAN), (3, 14, "♪", LCYAN),
                         (3, 67, "♫", WHITE), (8, 70, "♪", WHITE)):
        a.mark(r, c, ch, fg)
    for r, c in ((8, 18), (4, 76)):
        m.twinkle(a, r, c, WHITE, big=True)
    return a


def vignette(a, col, row, rx, ry, inner, outer, steps=(0.62, 0.74, 0.86, 0.98)):
    """Turns the plain cells of colour outer into a round pool of colour inner about (row,
    col) that darkens through the shades to outer at its rim; where a half-block shape meets
    it, the shape's other half takes the cell's colour."""
    for r in range(1, a.rows + 1):
        for c in range(1, 81):
            d = math.hypot((c - col) / rx, (r - row) / ry) + 0.04 * math.sin(c * 0.5 + r)
            k = sum(d > s for s in steps)
            ch, fg, bg = [(" ", inner, inner), ("▓", inner, outer), ("▒", inner, outer),
                          ("░", inner, outer), (" ", outer, outer)][k]
            rr, cc = r - 1, c - 1
            if a.ch[rr][cc] in (0xDF, 0xDC):
                t, b = a._cell_pixels(rr, cc)
                main = inner if k <= 2 else outer
                a._set_cell_pixels(rr, cc, main if t == outer else t, main if b == outer else b)
            elif a.ch[rr][cc] == 0x20 and a.bg[rr][cc] == outer:
                a.cell(r, c, ch, fg, bg)


def bract(a, x, y, length, angle, width, light, dark, rib, outline=BLACK, lx=-1.0, ly=-1.0,
          base=1.0, veins=(0.3, 0.5, 0.68), share=0.0):
    """A poinsettia's bract or leaf from (x, y) out along angle, a pointed oval: the half
    that faces the light (from the direction lx, ly) in light, the other in dark, a midrib
    and side veins in rib, and an outline all round so that it stands apart from the bract
    beneath it."""
    ca, sa = math.cos(angle), math.sin(angle)
    lit_neg = sa * lx - ca * ly > 0       # the half with v < 0 faces the light

    def local(px, py):
        dx, dy = (px - x) * ASPECT, py - y
        return dx * ca + dy * sa, -dx * sa + dy * ca

    def half(u):
        t = min(1.0, max(0.0, u / length))
        return length * width * math.sin(math.pi * t ** base) ** 0.8

    def inside(px, py):
        u, v = local(px, py)
        return 0 <= u <= length and abs(v) <= half(u) + 0.6

    def colour(px, py):
        u, v = local(px, py)
        h = half(u)
        if abs(v) > h - 0.5 or u > length - 1.0:
            return outline
        lit = (v < share * h) == lit_neg if lit_neg else (v < -share * h) == lit_neg
        if u > 0.12 * length and abs(v) < 0.45:
            return rib
        if lit and any(abs(u - k * length - 1.1 * abs(v)) < 0.45 for k in veins) \
                and abs(v) < h - 1.2:
            return rib
        return light if lit else dark
    r = length + 2
    a.fill_px(inside, colour, (x - r, y - r, x + r, y + r))


# The heart of a poinsettia, its true flowers: a cluster of little cups, green (L) with gold
# pollen (Y) at their lips, over their dark green (G) bases, red (R) between them; the rows
# pair into cells from the top, so that no cell holds two bright colours.
CYATHIA = [
    "..YY.LL..",
    ".RGGRGGR.",
    "LLRYYRLL.",
    "GGRGGRGG.",
    ".YYRLLRYY",
    ".GGRGGRGG",
    "..LLRYY..",
    "..GGRGG..",
]
# The same at the heart of a smaller flower.
CYATHIA_SMALL = [
    "YY.LL",
    "GGRGG",
    ".LLY.",
    ".GGG.",
]


def poinsettia(a, cx, cy, size, turn=0.0, seed=1, outer=8, middle=6, inner=5, leaves=5,
               veins=(0.3, 0.5, 0.68), leaf=(1.08, 1.25), width=0.2, edge=BLACK, share=0.0,
               taper=0.75, leaf_width=0.28):
    """A poinsettia seen from above: green leaves behind, then rings of bracts, long, middle
    and short, each ring turned between the last and every bract a little different in its
    length and angle, narrow and pointed, veined on its lit half; the little cups of its true
    flowers at the heart."""
    rng = random.Random(seed)
    for i in range(leaves):
        ang = turn + math.pi / leaves + i * 2 * math.pi / leaves + rng.uniform(-0.2, 0.2)
        bract(a, cx, cy, size * rng.uniform(*leaf), ang, leaf_width, LGREEN, GREEN, GREEN,
              base=0.8, veins=veins)
    for n, k, w, off, rim in ((outer, 1.0, width, 0.0, edge), (middle, 0.66, 0.25, 0.5, edge),
                              (inner, 0.4, 0.3, 0.25, RED)):
        if not n:
            continue
        for i in range(n):
            ang = turn + (i + off) * 2 * math.pi / n + rng.uniform(-0.13, 0.13)
            bract(a, cx, cy, size * k * rng.uniform(0.9, 1.06), ang, w, LRED, RED, RED,
                  outline=rim, base=taper, veins=veins if k > 0.5 else (0.5,), share=share)
    heart = CYATHIA if size >= 17 else CYATHIA_SMALL
    a.disc(cx, cy, 3.2 if size >= 17 else 2.4, RED)
    x0, y0 = round(cx - len(heart[0]) // 2), round(cy - len(heart) // 2)
    a.sprite(x0, y0 - y0 % 2, heart, {"Y": YELLOW, "L": LGREEN, "G": GREEN, "R": RED})


def bract_steps(a, pairs, box):
    """Where a plain cell of a light colour meets, across, a plain cell of its shade, the
    light one turns toward the shade in the dark shade glyph: a step one cell wide."""
    r0, c0, r1, c1 = box

    def plain(r, c):
        if not a.inside(r - 1, c - 1):
            return None
        ch, fg, bg = a.ch[r - 1][c - 1], a.fg[r - 1][c - 1], a.bg[r - 1][c - 1]
        if ch == 0xDB:
            return fg
        if ch == 0x20:
            return bg
        return None
    steps = []
    for r in range(r0, r1 + 1):
        for c in range(c0, c1 + 1):
            here = plain(r, c)
            if here in pairs:
                for side in (-1, 1):
                    if plain(r, c + side) == pairs[here] and plain(r, c - side) != pairs[here]:
                        steps.append((r, c, here))
                        break
    for r, c, light in steps:
        a.cell(r, c, "▓", light, pairs[light])


@screen("Flower")
def flower():
    """A poinsettia in full bloom, close up."""
    a = Art("Flower", 6, ground=BLACK)
    # the flowers on a deep blue night, edge to edge
    a.fill_px(lambda x, y: True, BLUE)
    # the great bloom low and left of the middle, a second turned away above it at the right,
    # a small one at the corner
    poinsettia(a, 64, 14, 14, turn=1.1, seed=5, outer=5, middle=0, inner=0, leaves=3, share=0.3,
               width=0.34, veins=(0.5,), leaf=(1.0, 1.1), leaf_width=0.24)
    poinsettia(a, 7, 44, 12, turn=0.4, seed=9, outer=5, middle=0, inner=0, leaves=3, share=0.3,
               width=0.34, veins=(0.5,), leaf=(1.0, 1.1), leaf_width=0.24)
    poinsettia(a, 31, 25, 22, turn=-1.3, seed=11, outer=6, middle=0, inner=0, leaves=6, share=0.3,
               width=0.32, taper=0.6, leaf_width=0.2, leaf=(1.0, 1.08), veins=(0.5,))
    bract_steps(a, {LRED: RED, LGREEN: GREEN}, (1, 1, 25, 80))
    m.snowflakes(a, 110, 1, 25, seed=71, chars="∙··.*", fgs=(GREY, WHITE, LCYAN, WHITE),
                 only_on=(BLUE,))
    a.frame(20, 49, 22, 78, YELLOW, RED, "double", fill=RED)
    a.center(21, "The Christmas Star Flower", WHITE, RED, left=49, right=78)
    # its shadow, soft on the night
    for r in range(21, 24):
        for c in range(51, 81):
            if r == 23 or c >= 79:
                a.cell(r, c, "▒", BLACK, BLUE)
    return a


def pillar(a, x, top, bottom, w=6, drip=3):
    """A church candle of white wax, round: lit at the left of its middle, turning grey toward
    the right through a step of shade (a column of cells) and dark at its right edge, a hollow
    of melted wax at its top, drips run down over the lip, a brass dish under it, and the flame
    above in its glow. top is an even pixel row."""
    for y in range(top, bottom + 1):
        for i in range(w):
            a.px(x + i, y, GREY if i >= w - 2 or i == 0 and w > 4 else WHITE)
    # the turn of the wax into its shade, in shade glyphs a cell wide, from the first whole cell
    for r in range(top // 2 + 1, bottom // 2 + 1):
        a.cell(r, x + w - 1, "▓", WHITE, GREY)
        a.cell(r, x + w, "▒", DGREY, GREY) if w > 4 else None
    # the hollow at its top, inside a lip of melted wax standing up at its edges
    for i in range(1, w - 1):
        a.px(x + i, top, GREY)
    a.px(x, top - 1, WHITE)
    a.px(x + w - 1, top - 1, WHITE)
    # drips of wax: one down the middle, a line of shade beside it so that it stands out of
    # the white, and one down over each shaded edge
    mid = w // 2
    a.rect_px(x + mid, top, x + mid, top + max(1, drip // 2), WHITE)
    a.rect_px(x + mid + 1, top + 1, x + mid + 1, top + max(1, drip // 2) + 1, GREY)
    for edge, length in ((0, max(2, drip - 2)), (w - 1, drip)):
        a.rect_px(x + edge, top, x + edge, top + length, WHITE)
    # the brass dish
    a.rect_px(x - 2, bottom + 1, x + w + 1, bottom + 1, YELLOW)
    a.rect_px(x - 1, bottom + 2, x + w, bottom + 2, BROWN)
    # the flame: a gold drop with a white heart, on a charred wick; its colours change only
    # from cell to cell, so that no two bright ones share one
    fx = x + w // 2 - 1
    y0 = top - 7 - (top - 7) % 2
    a.sprite(fx - 1, y0, [".Y.", ".Y.", "YYY", "YYY", "YWY", "YWY"], {"Y": YELLOW, "W": WHITE})
    a.rect_px(fx, y0 + 6, fx, top - 1, BROWN)


def gold_pot(a, cx, top, bottom):
    """A flowerpot wrapped in gold foil: a rolled rim, a body tapering a little toward its
    foot, lit on the left and in shade on the right, a white gleam down its lit side (the
    same across both halves of a cell), and a red band round its middle."""
    def half_at(y):
        return 9.2 - 2.2 * ((y - top - 2) / (bottom - top - 2)) ** 1.3
    for y in range(top + 2, bottom + 1):
        half = half_at(y)
        for x in range(int(cx - half - 1), int(cx + half + 2)):
            d = (x + 0.5 - cx) / half
            if abs(d) > 1:
                continue
            g = (x + 0.5 - cx) / half_at(max(top + 2, y - y % 2))
            if d > 0.5:
                c = BROWN
            elif -0.6 < g < -0.42:
                c = WHITE
            else:
                c = YELLOW
            if top + 6 <= y <= top + 7:
                c = LRED if d < 0.5 else RED
            a.px(x, y, c)
    # the rim, rolled over: its lit top, and the shadow under its lip
    a.rect_px(int(cx - 10.5), top, int(cx + 10.5), top, YELLOW)
    a.rect_px(int(cx - 10.5), top + 1, int(cx + 10.5), top + 1, BROWN)
    a.px(int(cx - 10.5), top + 1, YELLOW)


CANDLES2 = ((35, 22, 4, 6, 38), (45, 28, 6, 6, 40), (55, 30, 2, 4, 39))
# A sprig of holly lying on the cloth: two spiny leaves outlined in K, lit along their upper
# halves (L) and dark below (G), and the berries between them, R with r their shade; its rows
# pair into cells from the top.
HOLLY_SPRIG = [
    "...K...K.........K...K...",
    "K.KLK.KLKK.....KKLK.KLK.K",
    ".KLLLLLLLLKRRKLLLLLLLLLK.",
    "KGGGGGGGGKRrrRKGGGGGGGGGK",
    ".KKGK.KGKKRrrRKKGK.KGKK..",
    "...K...K..KRRK..K...K....",
]
# The small present at the table's end, seen a little from above: L its lid, C its front, K
# the side in shadow, R the red ribbon and bow, r the ribbon in shadow. Its rows pair into cells
# from the top, so that the ribbon and the lid never share one.
PRESENT2 = [
    "...RRr.rRR...",
    "..RR.rRr.RR..",
    "..LLLLRRLLLLK",
    ".LLLLLRRLLLKk",
    "LLLLLLRRLLKkk",
    "KKKKKKRRKKKkk",
    "CCCCCCRRCCCKk",
    "CCCCCCRRCCCKk",
    "RRRRRRRRRRRrr",
    "RRRRRRRRRRRrK",
    "CCCCCCRRCCCKk",
    "CCCCCCRRCCCK.",
]


@screen("XMas2")
def xmas2():
    """A poinsettia in a pot, candles beside it on the same table, and a blessing above."""
    a = Art("XMas2", 10, ground=BLUE)
    # the wallpaper: a thin stripe and a row of small sprigs between
    for r in range(1, 21):
        for c in range(1, 81):
            if c % 8 == 0:
                a.cell(r, c, "│", CYAN)
            elif c % 8 == 4 and r % 4 == 2:
                a.cell(r, c, "♣", CYAN)
            elif c % 8 == 4 and r % 4 == 0:
                a.cell(r, c, "♦", CYAN)
    # the table under its red cloth: the top lit toward the back, the front falling in folds
    a.rect_px(0, 40, 79, 43, RED)
    a.rect_px(0, 40, 79, 40, LRED)
    for y in range(44, 50):
        for x in range(80):
            fold = (x + 2 * math.sin(y * 0.3)) % 7
            a.px(x, y, LRED if fold < 1.5 else RED)
    # the plant, then the pot in gold foil over its stems, gathered in creases, a red band
    poinsettia(a, 21, 19, 18, turn=-1.45, seed=4, outer=5, middle=0, inner=0, leaves=5,
               leaf=(1.0, 1.1), width=0.34, veins=(0.5,), share=0.0)
    gold_pot(a, 21.5, 28, 41)
    for x, top, drip, w, foot in CANDLES2:
        pillar(a, x, top, foot, w, drip)
    # holly and berries strewn on the cloth, from the pot to the last candle
    # a small present at the table's far end
    a.sprite(63, 28, PRESENT2, {"L": WHITE, "C": LCYAN, "K": CYAN, "k": CYAN, "R": LRED,
                                "r": RED})
    for x, y in ((25, 36), (48, 38)):
        a.sprite(x, y, HOLLY_SPRIG, {"L": LGREEN, "G": GREEN, "R": LRED, "r": RED, "K": BLACK})
    # the cloth's gold-fringed edge
    for x in range(80):
        a.px(x, 44, YELLOW if x % 2 else BROWN)
    a.frame(2, 44, 10, 76, YELLOW, BLUE, "double", fill=BLUE)
    # its shadow, soft on the paper
    for r in range(3, 12):
        for c in range(45, 78):
            if r == 11 or c == 77:
                a.cell(r, c, "▒", BLACK, BLUE)
    a.center(3, "Christmas Blessings", YELLOW, left=44, right=76)
    a.center(4, "─" * 20, BROWN, left=44, right=76)
    for i, line in enumerate(["May the joy and peace", "of Christmas be with", "you today and all",
                              "through the New Year."]):
        a.center(5 + i, line, WHITE, left=44, right=76)
    a.center(9, "\u2665 Quillmere \u2665", LRED, left=44, right=76)
    return a


# A stocking hung from its hook, its toe to the right, outlined in black so that it stands off
# the brick: C its colour and c the stripes knitted across it, W the white cuff, heel and toe,
# g their grey shade, K the outline, Y the brass hook. Its rows pair into cells from the top,
# so that no cell holds two bright colours.
STOCKING = [
    "......YY......",
    "..KKKKKKKKKK..",
    "..KWWWWWWWWK..",
    "..KWWWWWWWgK..",
    "..KgWWgWWgWK..",
    "..KKKKKKKKKK..",
    "...KCCCCCCK...",
    "...KCCCCCCK...",
    "...KccccccK...",
    "...KccccccK...",
    "...KCCCCCCK...",
    "...KCCCCCCK...",
    "...KccccccKK..",
    "...KccccccccK.",
    "...KWCCCCCCWWK",
    "...KWCCCCCCWWK",
    "....KWWccWWWWK",
    ".....KKKKKKKK.",
]

# The fire in the grate, drawn by hand: r its dark red edge, R the red tongues, Y the yellow,
# W the white heat at its heart. Rows pair into cells from the top.
FIRE = [
    "...........R....................",
    "..........RR.........R..........",
    "...r......RR........RR....r.....",
    "...rr....RRR...R....RR....rr....",
    "...rr....RYR..RR...RYR...rrr....",
    "..rrR...RRYR..RR..RRYR...rRr....",
    "..rRR..rRYYRr.RYR.RYYR..rRRr....",
    ".rRRRr.rRYYRr.RYRrRYYRr.rRRRr...",
    ".rRYRr.rRYWYRrYYYRRYWYRrrRYRr...",
    "rRRYRRrrRYWYRRYYYRRYWYRRrRYRRr..",
    "rRYYYYRRYYWYYYYWYYYYWYYRYYYYYRr.",
    "rRYYYYRRYYWYYYYWYYYYWYYRYYYYYRr.",
    "rRYYWWYYYWWWYYWWWYYWWWYYYWWYYRRr",
    "rRYYWWYYYWWWYYWWWYYWWWYYYWWYYRRr",
]

# A candle's flame, its foot on the wick: W the white-hot heart, Y the flame, O its foot.
FLAME = [
    "..Y.",
    ".YY.",
    "YWWY",
    "YWWY",
    "YYYY",
    ".OO.",
]


def stocking(a, x, y, color=LRED, stripe=RED, toe=1):
    """A Christmas stocking hung by its hook at (x, y) (an even pixel row), its toe to the
    right (toe=-1: to the left), fourteen pixels wide either way."""
    rows = STOCKING if toe > 0 else [r[::-1] for r in STOCKING]
    a.sprite(x, y, rows, {"C": color, "c": stripe, "W": WHITE, "g": GREY, "K": BLACK,
                          "Y": YELLOW})
    a.px(x + 6 if toe > 0 else x + 7, y - 1, YELLOW)


# A slim candle's flame, three pixels wide: its tip, the white heart, the foot, the wick; its
# rows pair into cells from the top, so that the heart and the gold never share a cell.
SLIM_FLAME = [
    ".Y.",
    "YYY",
    "YWY",
    ".O.",
]


def hearth_candle(a, x, top, bottom, wax=LRED, lit=WHITE, shade=RED, drips=()):
    """A slim candle three pixels wide on the mantel, lit from the left, in a brass holder,
    wax run down from its lip at the rows of drips, and its flame; top an even pixel row, so
    that every flame falls on the cells alike."""
    for y in range(top, bottom - 1):
        for i, c in ((0, lit), (1, wax), (2, shade)):
            a.px(x + i, y, c)
    for i, length in drips:
        a.rect_px(x + i, top, x + i, top + length, lit if i < 2 else wax)
    # the brass holder: a cup, a knop, then its dish, its right side in shade
    a.rect_px(x - 1, bottom - 1, x + 2, bottom - 1, YELLOW)
    a.px(x + 3, bottom - 1, BROWN)
    for i in range(-3, 6):
        a.px(x + i, bottom, YELLOW if i <= 1 else BROWN)
    a.sprite(x, top - 4, SLIM_FLAME, {"W": WHITE, "Y": YELLOW, "O": BROWN})


# A holly leaf lying on the shelf drawn by hand, its tip raised to the left: L its upper half
# lit from the candles above, G the lower half in shade, spines standing out of both edges.
MANTEL_LEAF = [
    ".L...L...",
    "LLL.LLL.L",
    ".GLLLLLLL",
    "..GGGLLLL",
    "...G.GGGG",
    ".......G.",
]


# Holly berries drawn by hand, one either side of a candle's foot: r lit, W its glint, R in
# shade.
MANTEL_BERRIES = [
    ".rW.......rW.",
    "rRRr.....rRRr",
    ".RR.......RR.",
]


# The bow tied at each of the rope's hooks: r the ribbon lit, R in shade, its tails hanging.
HOOK_BOW = [
    "rr.rr",
    "rRrRr",
    ".RrR.",
    ".r.R.",
]


def mantel_garland(a, y0, x0, x1, sag, period, bulbs):
    """A pine rope looped along the wall between hooks every period pixels: its needles in
    twisted bands, lit along its top and in shade beneath, tufts standing out above and
    hanging below, its shadow on the wall under it; a red bow at each hook and a bulb hanging
    from the low point of each loop."""
    for x in range(x0, x1 + 1):
        t = ((x - x0) % period) / period
        y = round(y0 + sag * math.sin(math.pi * t))
        for dy in range(4):
            band = (x + 2 * dy) % 6
            a.px(x, y + dy, LGREEN if (dy == 0 or band < 2) and dy < 3 else GREEN)
        if x % 3 == 0:
            a.px(x, y - 1, LGREEN)
        if x % 3 == 1:
            a.px(x, y + 4, GREEN)
        elif a.getpx(x, y + 4) == BLUE:
            a.px(x, y + 4, BLACK)
    for x in range(x0, x1 + 1, period):
        a.sprite(x - 2, y0 - 1, HOOK_BOW, {"r": LRED, "R": RED})
    for i, x in enumerate(range(x0 + period // 2, x1 + 1, period)):
        y = round(y0 + sag) + 4
        c = bulbs[i % len(bulbs)]
        a.px(x, y, GREY)
        a.rect_px(x - 1, y + 1, x + 1, y + 2, c)
        a.px(x, y + 3, c)
        a.px(x - 1, y + 1, WHITE)


@screen("XMAS0016")
def xmas0016():
    """By the fire: candles and holly on the mantelpiece, stockings hung, a fire in the grate
    on its hearth."""
    a = Art("XMAS0016", 2, ground=BLUE)
    # the chimney breast: brick, three courses to a cell row pair
    for y in range(26, 46):
        for x in range(0, 80):
            course = (y - 26) // 3
            mortar = (y - 26) % 3 == 2 or (x + (course % 2) * 4) % 8 == 0
            # the fire's light on the bricks round the opening, brick by brick
            bx = (x + (course % 2) * 4) // 8 * 8 - (course % 2) * 4 + 4
            warm = math.hypot((bx - 39.5) / 26.0, (26 + course * 3 + 1 - 37) / 9.0) < 1.0
            a.px(x, y, GREY if mortar else LRED if warm else RED)
    # the floorboards, and the hearthstone before the grate
    for y in range(46, 50):
        for x in range(80):
            a.px(x, y, RED if (x + 13 * (y // 2)) % 23 == 0 else BROWN)
    a.rect_px(16, 44, 63, 47, GREY)
    a.rect_px(16, 44, 63, 44, WHITE)
    a.rect_px(16, 47, 63, 47, DGREY)
    a.rect_px(63, 45, 63, 47, DGREY)
    for x in (28, 40, 52):
        a.rect_px(x, 45, x, 46, DGREY)
    # the opening, its iron frame, and the fire in it
    a.rect_px(20, 30, 59, 43, DGREY)
    a.rect_px(22, 32, 57, 43, BLACK)
    a.rect_px(20, 30, 59, 30, GREY)
    # the firebox's sooty back, its bricks in dark grey lines on the black
    for y in range(32, 44):
        course = (y - 32) // 3
        for x in range(22, 58):
            if (y - 32) % 3 == 2 or (x + (course % 2) * 5) % 10 == 0:
                a.px(x, y, DGREY)
    # the opening's inner sides and lintel in shadow, the surround's edge lit
    a.rect_px(22, 32, 22, 43, BLACK)
    a.rect_px(57, 32, 57, 43, BLACK)
    a.rect_px(22, 32, 57, 32, BLACK)
    a.rect_px(20, 30, 20, 43, GREY)
    a.rect_px(21, 31, 58, 31, DGREY)
    a.sprite(24, 30, FIRE, {"r": RED, "R": LRED, "Y": YELLOW, "W": WHITE})
    # the logs on the grate's bars, their cut ends pale
    a.rect_px(25, 41, 55, 42, BROWN)
    a.rect_px(29, 40, 50, 40, BROWN)
    for x, y0, y1 in ((25, 41, 42), (55, 41, 42), (29, 40, 40), (50, 40, 40)):
        a.rect_px(x, y0, x, y1, YELLOW)
    a.rect_px(27, 42, 53, 42, RED)
    # the iron basket the logs lie in: its front bars, the rail along them lit from above,
    # its feet
    for x in range(25, 56, 3):
        a.rect_px(x, 41, x, 42, BLACK)
    a.rect_px(24, 43, 56, 43, BLACK)
    a.rect_px(24, 43, 56, 43, DGREY)
    for x in (24, 25, 55, 56):
        a.px(x, 42, DGREY)
    # the fire's light caught along the hearthstone's edge before the grate
    a.rect_px(30, 44, 49, 44, YELLOW)
    # the wall above the shelf: plum paper, a red lozenge on it row against row
    for r in range(2, 12):
        for c in range(1, 81):
            if r % 2 == 0 and (c + (r % 4) * 3) % 12 == 0:
                a.cell(r, c, "♦", RED, BLUE)
    # a garland looped along the wall above the shelf, its bulbs between the candles
    mantel_garland(a, 2, 0, 79, sag=4, period=20, bulbs=(LRED, YELLOW, LMAGENTA, LRED))
    # the mantelpiece
    a.rect_px(0, 24, 79, 25, BROWN)
    a.rect_px(0, 23, 79, 23, YELLOW)
    a.rect_px(0, 26, 79, 26, BLACK)
    stocking(a, 3, 28, color=LGREEN, stripe=GREEN)
    stocking(a, 63, 28, color=LRED, stripe=WHITE, toe=-1)
    # candles on the shelf, each in the warm light it throws on the paper
    candles = ((18, 12, LRED, LRED, RED, ((2, 2),)),
               (39, 10, WHITE, WHITE, GREY, ((2, 3),)),
               (60, 12, LRED, LRED, RED, ((1, 1), (2, 3))))
    for x, top, *_ in candles:
        cx, cy = x + 1.5, top - 3
        for r in range(1, 13):
            for c in range(1, 81):
                d = math.hypot((c - 0.5 - cx) / 7.5, (2 * r - 1 - cy) / 8.0)
                ch = a.ch[r - 1][c - 1]
                if d <= 1 and a.bg[r - 1][c - 1] == BLUE and ch in (0x04, 0xFA):
                    a.cell(r, c, ch, YELLOW if d < 0.55 else BROWN)
    for i, (x, top, wax, lit, shade, drips) in enumerate(candles):
        hearth_candle(a, x, top, 22, wax, lit, shade, drips)
        # a sprig of holly laid round its foot: a leaf either way, rising to its tip, and the
        # berries where they meet; the middle sprig lower and longer, a third leaf on it
        dy = 1 if i == 1 else 0
        pixmap(a, x - 10 - 2 * dy, 17 + dy, MANTEL_LEAF, {"L": LGREEN, "G": GREEN})
        pixmap(a, x + 3 + 2 * dy, 17 + dy, [r[::-1] for r in MANTEL_LEAF], {"L": LGREEN, "G": GREEN})
        if i == 1:
            pixmap(a, x + 12, 18, [r[::-1] for r in MANTEL_LEAF[1:]], {"L": LGREEN, "G": GREEN})
        pixmap(a, x - 5, 19, MANTEL_BERRIES if i != 2 else MANTEL_BERRIES[:1] + MANTEL_BERRIES[1:],
               {"r": LRED, "R": RED, "W": WHITE})
    a.fill(1, 1, 1, 80, " ", YELLOW, BLUE)
    a.center(1, "~  Peace on Earth, Goodwill to All  ~", YELLOW)
    # the room's wall is papered plum, not the night's blue
    for r in range(12):
        for c in range(80):
            if a.fg[r][c] == BLUE:
                a.fg[r][c] = MAGENTA
            if a.bg[r][c] == BLUE:
                a.bg[r][c] = MAGENTA
    return a


def wing(a, sx, sy, tip_x, tip_y, low_x, low_y, side):
    """A wing from the shoulder (sx, sy) out to its tip and down to its lower end, in rows of
    feathers: white, the quills drawn in light cyan, the underside grey, the long feathers'
    ends scalloped along its lower edge."""
    a.polygon([(sx, sy), (tip_x, tip_y), (tip_x + side * 3, tip_y + 5), (low_x, low_y),
               (sx + side * 2, sy + 8)], WHITE)
    for i in range(1, 5):
        t = i / 5
        x0 = sx + (tip_x - sx) * t
        y0 = sy + (tip_y - sy) * t
        x1 = sx + side * 2 + (low_x - sx - side * 2) * t
        y1 = sy + 8 + (low_y - sy - 8) * t
        a.line(round(x0), round(y0), round(x1), round(y1), LCYAN)
    a.line(sx + side * 2, sy + 8, low_x, low_y, GREY)


# The angel's head in profile, turned up toward her trumpet: Y her gold hair, b its strands
# and shadowed locks, w the sheen on them and the white of her eye, s her pale skin, o its
# grey shade, r the brown lines of her brow, eyelid and nose, l her lips, c the blush of her
# cheek, k the eye's dark, g the neckline of her robe. Her
# brow, nose, lips and chin stand out against the night behind her.
ANGEL_HEAD = [
    "......bbbbbbbb",
    "....bbYYYwwYYYbb",
    "...bYwYYYYYYYYYYbb",
    "..bYYwYYbYYYYYYYYYb",
    "..bYwYYbYYYbbYYYYYYb",
    ".bYYwYbYYYbYYYYbbbYYb",
    ".bYwYYbYYbYYYYbbsssbbb",
    "bYYwYbYYbYYYbbosssssssb",
    "bYwYYbYYbYYbosrrrrssss",
    "bYwYbYYbYYYbossssrrss",
    "bYwYbYYbYYYbosssswksss",
    "bYwYbYYbYYbYosssswksr",
    "bYYbYYYbYYbYosssssssss",
    "bYYbYYbYYYbYosssssssss",
    "bYYbYYbYYYbYosssscsssss",
    "bYYbYYbYYYbYosssscssrr",
    "bYYbYYbYYYbYossssssss",
    "bYYbYYbYYYbYbossssslll",
    "bYYYbYbYYYbYYosssssss",
    "bYYYbYbYYYYbYbosssssl",
    "bbYYbYYbYYYbYYbosssss",
    "bbYYbYYbYYYbbYYbosoo",
    "bbbYYbbYYYbYbYYbooo",
    "bYbbYYYbYYbbbYbosss",
    "bYbbYYYbYbb.bbbosss",
    "bYYYbYYYb.gWWWWssssg",
    "bYYYbYbbgWWWWWWWWWg",
    "bYbbYYYbYb",
    "bbYYbb",
    "bbbb",
]
HEAD_KEY = {"Y": YELLOW, "b": BROWN, "w": WHITE, "s": WHITE, "o": GREY, "k": BLACK,
            "g": GREY, "W": WHITE, "r": BROWN, "l": RED, "c": LRED}
# Her near hand closed round the trumpet's tube, which climbs a pixel every two across: s
# the skin, o the creases between the fingers curled under the tube and their shade; her
# thumb lies along the top.
ANGEL_HAND = [
    "....ss...",
    "..ssss...",
    ".sssoo...",
    "osssssso.",
    "osososso.",
    "osososo..",
    ".o.o.o...",
]
# The trumpet's bell, flaring to the right: Y its gold, b the shade, K the dark of its mouth.
TRUMPET_BELL = [
    "......bY",
    ".....bYY",
    "....bYKY",
    "..bbYKKY",
    "bbYYYKKY",
    "YYYYbKKY",
    "bbbbbKKY",
    "..bbbbKY",
    "....bbbY",
    "......bY",
]


def night_grade(a, y0, y1, top, bottom):
    """A sky of colour top at pixel row y0 deepening into bottom by y1: between them the one
    thins into the other in an ordered pattern of whole pixels (no shade glyphs, so no grille
    of dark dot columns), its steps running along slow ragged waves."""
    order = ((0, 8, 2, 10), (12, 4, 14, 6), (3, 11, 1, 9), (15, 7, 13, 5))
    for y in range(0, 2 * a.rows):
        for x in range(80):
            edge = 3.0 * math.sin(x * 0.09 + 0.7) + 1.5 * math.sin(x * 0.23 + 2.0)
            t = (y - y0 + edge) / (y1 - y0)
            a.px(x, y, bottom if t * 16 > order[y % 4][x % 4] + 0.5 else top)


# Bethlehem on its hill under the star: at the back the dark roofs of the far houses (k) with
# a lamp or two; the basilica's dome (M, lit at its crown m, shaded d at the left) on its
# walls (G, their side D) and the square bell tower; in front the flat-roofed houses of
# sun-dried brick (F), their sides turned from the star's light (S), the parapets along their
# roofs catching it (T); Y the lit windows and doorways, K the doors and the lane's shadow,
# a palm against the sky, its fronds P and trunk p.
BETHLEHEM = [
    "...............m....................",
    "..............MMm.........TTT.......",
    "....P.P......dMMMm........GGS.......",
    "...PPPPP....dMMMMmm.......GGS.......",
    "..PP.p.PP..ddMMMMMm.......YGS.......",
    ".P...p...P.ddMMMMMM.......GGS...k...",
    ".....p.....ddMMMMMM..k....YGS..kkk..",
    ".....p..DDDDDDDDDDDDD.kkk.GGS.kkYkk.",
    "TTTTTpT.DGYGGYGGYGGGG.kYk.GGS.kkkkk.",
    "FFFFFFS.DGYGGYGGYGGGGkkkkkGGSkkYkkYk",
    "FYFFYFS.DGGGGGGGGGGGGTTTTTTTTTTkkkkk",
    "FYFFYFSTTTTTTTGGKKGGGFFFFFFFFFSTTTTT",
    "FFFFFFSFFFFFFSGGKKGGGFYFFYFFYFSFFFFF",
    "FFFFFFSFYFFYFSGGKKGGGFYFFYFFYFSFYFYF",
    "FKKFFFSFYFFYFSDDDDDDDFFFFFFFFFSFYFYF",
    "FKKFFFSFFFFFFSFFFFFFFFFFFKKFFFSFFFFF",
    "FKKFFFSFFKKFFSFFFFFFFFFFFKKFFFSFFFKK",
    "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK",
]
TOWN_KEY = {"F": BROWN, "S": DGREY, "T": GREY, "M": GREY, "m": WHITE, "d": DGREY, "G": GREY,
            "D": DGREY, "Y": YELLOW, "K": BLACK, "k": BLACK, "P": GREEN, "p": BROWN}


# A sheep in the shepherds' field, small and far below her, facing right: W its fleece, g
# the wool's curls in shade underneath, K its black outline, face and legs, i its eye.
SHEEP = [
    ".KKKKKKK...",
    "KWWWWWWWKKK",
    "KWWWWWWWKiK",
    "KWgWWgWWKKK",
    ".KKKKKKK...",
    ".K.K..K.K..",
]
# The same sheep grazing, its head down in the grass.
SHEEP_GRAZING = [
    ".KKKKKKK...",
    "KWWWWWWWK..",
    "KWWWWWWWKK.",
    "KWgWWgWWKKK",
    ".KKKKKKKKiK",
    ".K.K..K.KK.",
]

SHEEP_KEY = {"W": WHITE, "g": GREY, "K": BLACK, "i": GREY}
# A lamb at its mother's side.
LAMB = [
    ".KKKKK...",
    "KWWWWWKKK",
    "KWgWgWKiK",
    ".KKKKK...",
    ".K.K.K...",
]


def sheep(a, x, y, facing=1, grazing=False, lamb=False):
    """A sheep in the field, facing right (1) or left (-1), standing or grazing, or a lamb."""
    rows = LAMB if lamb else SHEEP_GRAZING if grazing else SHEEP
    if facing < 0:
        rows = [r[::-1] for r in rows]
    a.sprite(x, y, rows, SHEEP_KEY)


def angel_scene(name, effect):
    a = Art(name, effect, ground=BLUE)
    cx = 27
    # the night: black above, deep blue toward the hills, the one thinning into the other
    night_grade(a, 6, 20, BLACK, BLUE)
    # the far hills, dark against the sky, and Bethlehem on them under the star
    def ridge(x):
        return 38.5 + 1.4 * math.sin(x * 0.11 + 0.6) + 0.6 * math.sin(x * 0.33) \
            - max(0.0, (x - 40) * 0.08)
    a.fill_px(lambda x, y: y > ridge(x), BLACK, (0, 30, 79, 49))
    pixmap(a, 43, 26, BETHLEHEM, TOWN_KEY)

    # the shepherds' field in front
    def field(x):
        return 43.6 + 0.9 * math.sin(x * 0.07 + 2.4) + 0.4 * math.sin(x * 0.23)
    a.fill_px(lambda x, y: y > field(x), GREEN, (0, 38, 79, 49))
    for x in range(80):
        top = math.ceil(field(x))
        if abs(x - cx) < 20 or (x * 5) % 3 == 0:
            a.px(x, top, LGREEN)
        if (x * 7) % 5 == 0 and x < 36:
            a.px(x, top + 2 + (x * 3) % 3, LGREEN)
    sheep(a, 1, 44, 1, grazing=True)
    sheep(a, 12, 45, -1, lamb=True)
    # her wings spread behind her back, the far one higher, the near one over it
    wing(a, cx - 6, 26, 5, 1, 8, 30, -1)
    wing(a, cx - 4, 29, 1, 12, 11, 40, -1)

    # the robe: narrow at the gold sash, flaring to a hem that dips in the middle; its side
    # away from the star in grey, two long folds falling straight from the sash on the lit side
    def robe_half(y):
        if y < 33:
            return 4.4 + (33 - y) * 0.1
        return 4.4 + (y - 33) ** 1.1 * 0.45

    def hem(x):
        return 42.0 + 0.6 * math.cos((x - cx) / 14 * math.pi / 2) \
            + 0.9 * math.sin((x - cx) * 0.75)

    def in_robe(x, y):
        return 28 <= y <= hem(x) and abs(x - cx) <= robe_half(y)

    def robe_colour(x, y):
        d = (x - cx) / robe_half(y)
        if y > hem(x) - 1.5:
            return YELLOW
        if d < -0.45:
            return GREY
        if y > 34 and any(abs(d - f) < 0.09 for f in (0.05, 0.5)):
            return GREY
        return WHITE
    a.fill_px(in_robe, robe_colour, (cx - 18, 26, cx + 18, 49))
    a.rect_px(cx - 4, 33, cx + 4, 33, YELLOW)
    a.px(cx + 1, 34, YELLOW)
    a.px(cx + 1, 35, YELLOW)
    # the halo: a thin gold hoop above the head, its far rim in shade, its near rim lit and
    # glinting white in the middle
    hx, hy = cx - 15, 4
    for x in range(hx + 6, hx + 14):
        a.px(x, 0, BROWN)
        a.px(x, 2, WHITE if hx + 8 <= x <= hx + 10 else YELLOW)
    for x in (hx + 4, hx + 5, hx + 14, hx + 15):
        a.px(x, 1, YELLOW)
    pixmap(a, hx, hy, ANGEL_HEAD, HEAD_KEY)
    # her cheek rounds away into the shade toward her hair in two steps
    for r in range((hy + 8) // 2 + 1, (hy + 21) // 2 + 1):
        for c, ch in ((hx + 13, "░"), (hx + 14, "▒")):
            if a.getpx(c, 2 * r - 2) in (WHITE, GREY) and a.getpx(c, 2 * r - 1) in (WHITE, GREY):
                a.cell(r, c + 1, ch, WHITE, GREY)

    # the long herald's trumpet from her lips toward the star: a gold tube edged in brown,
    # her hand round it, and the flared bell, lit above and in shade below
    x0, y0, x1, y1 = hx + 21, hy + 17, hx + 33, hy + 11

    def tube(x):
        return y0 - (x - x0) // 2
    # the near arm raised to it in a wide sleeve from the shoulder, a gold cuff at the wrist
    wx, wy = x0 + 5, tube(x0 + 5) + 4
    a.polygon([(cx + 1, 31), (cx + 5, 29), (wx, wy - 3), (wx + 3, wy + 1),
               (cx + 8, 34), (cx + 2, 35)], WHITE)
    a.line(cx + 3, 34, wx + 2, wy + 1, GREY)
    a.line(cx + 2, 31, wx - 1, wy - 1, GREY)
    for x in range(x0, x1 + 1):
        y = tube(x)
        a.px(x, y - 1, BROWN)
        a.px(x, y, YELLOW)
        a.px(x, y + 1, BROWN)
    a.line(wx - 1, wy - 2, wx + 2, wy, YELLOW)
    pixmap(a, wx - 1, tube(wx) - 4, ANGEL_HAND, {"s": WHITE, "o": GREY})
    pixmap(a, x1 + 1, y1 - 5, TRUMPET_BELL, {"Y": YELLOW, "b": BROWN, "K": BLACK})
    m.sky_stars(a, 40, 1, 8, seed=17, on=BLACK, avoid=[(1, 1, 16, 34)])
    m.sky_stars(a, 10, 9, 13, seed=18, on=BLUE, c0=36, c1=80)
    # a sparkle over her wing; the star will rise at the right
    m.twinkle(a, 3, 44, WHITE, big=True)
    a.center(23, "Hark! the herald angels sing", YELLOW, GREEN, left=38, right=80)
    a.center(25, "Glory to the newborn King!", WHITE, GREEN, left=38, right=80)
    return a


@screen("Angel-01")
def angel():
    return angel_scene("Angel-01", 9)


@screen("E-Star2")
def estar2():
    """The star, drawn over the angel's sky at the top right: only its own rectangle."""
    a = angel_scene("E-Star2", 4)
    a.rect = (1, 52, 13, 80)
    cx, cy = 68, 9
    # its light: the sky round it opens into blue, then a ring of cyan about the white heart,
    # clear of her trumpet
    for r in range(1, 14):
        for c in range(52, 81):
            d = math.hypot((c - 0.5 - cx) * ASPECT, 2 * r - 1 - cy)
            if d < 8.4:
                a.cell(r, c, " ", BLUE, BLUE)
    # at its rim the blue thins into the night in whole pixels, every other one, then one in
    # four, so that no grille of shade glyphs rings it
    for y in range(0, 26):
        for x in range(51, 80):
            d = math.hypot((x + 0.5 - cx) * ASPECT, y + 0.5 - cy)
            if a.getpx(x, y) == BLACK and (d < 9.8 and (x + y) % 2 == 0
                                           or d < 11.4 and x % 2 == 0 and y % 2 == 0):
                a.px(x, y, BLUE)
    for y in range(0, 26):
        for x in range(51, 80):
            d = math.hypot((x + 0.5 - cx) * ASPECT, y + 0.5 - cy)
            odd = (x + y) % 2
            if d < 3.2 or (d < 4.0 and odd):
                a.px(x, y, LCYAN)
            elif d < 5.6 or (d < 6.6 and odd):
                a.px(x, y, CYAN)
    # the star: four long points tapering to a pixel, the lowest a little the longest, and
    # four short ones between them; gold, with a white-hot heart
    pts = []
    for i in range(16):
        ang = -math.pi / 2 + i * math.pi / 8
        r = (8.5 if i in (0, 4, 12) else 10.5 if i == 8 else 4.5 if i % 4 == 2 else 1.6)
        pts.append((cx + 0.5 + r * math.cos(ang) / ASPECT, cy + 0.5 + r * math.sin(ang)))
    a.polygon(pts, YELLOW)
    a.rect_px(cx, cy - 3, cx, cy + 4, WHITE)
    a.rect_px(cx - 2, cy - 1, cx + 2, cy, WHITE)
    return a


# A reindeer leaping, facing his way: B his brown coat, b his far legs (their own colour if wanted),
# K his eye and hooves, W his throat, belly and tail, G the antlers, R the harness, Y its bell,
# N his nose. The hind legs thrust back, the forelegs folded at the knee.
DEER = [
    "..................G..G..G.",
    "...............G..GG.G.GG.",
    "...............GG..GGGG...",
    "................GGG.GG....",
    "..................GG......",
    ".................EBBB.....",
    "................EEBBBBB...",
    "..................BKBBBBBN",
    "................BBBBBBdd..",
    "...............BBBBW......",
    "..............BBBWW.......",
    ".WW.........BBBBWW........",
    "WWWBBBBBBBBBBBBBRYR.......",
    ".BBBBBBBBBBBBBBBBBB.......",
    ".BBBBBBBBBBBBBBBBBBB......",
    ".dBBBBBBBBBBBBBBBBBd......",
    "..ddBBBWWWWWWWWBBBBBB.....",
    "..dBBBd.......dBBd.BBB....",
    ".BBBd.........BBd....BB...",
    "BBd..........BBd.....BB...",
    "Kd..........KK.......K....",
]


# Santa in his sleigh, drawn by hand, his nose to the right: R his red and the sleigh's shade,
# r their light red, W fur and beard, g their grey, K eyes and mittens, d the mitten's gleam
# (his arm reached out to the reins), m his cheeks, B the
# sack, G and Y toys in it, the sleigh's gold trim and the gold studs along its side. Rows pair
# into cells from the top.
SANTA_SLEIGH = [
    "................RRR.............",
    ".............RRRrrrRR...........",
    "...........RRrrrrrrRRR..........",
    ".........RRrrRRrrrRRRR..........",
    "......WW.RRRRRRRRRRRRR..........",
    ".....WWWWgRRRRRRRRRRRR..........",
    ".....gWWg.WWWWWWWWWWWWW.........",
    "......gg..gWWWWWWWWWWgg.........",
    "............WrggrrrggrW.........",
    "............WrrKrrrrKrW.........",
    "............WrmrrRrrmrW.........",
    "............WrrrRRRrrgW.........",
    ".RR........WWWWWWgWWWWWW........",
    "RrrR.......gWWWWgRgWWWWg........",
    "Rr.R.G.Y...RWWWWWWWWWWWgR.......",
    "Rr..GGgYY.RRrWWWWWWWWWgrRR......",
    "Rr..BgBB..RrrrWWWWWWWgrrrRR.....",
    "RrBYYBgBBBRrrrrWWWWWgrrrrRrrrWdd",
    "RBBYBBBBBBRrrrrrWWWgrRRRRRRRRWKK",
    "RBBBBBBBBBRRrrrrrWgrrrRRRR......",
    "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY.",
    "RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR",
    "Rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.",
    "Rrrrrrrrrrrrrrrrrrrrrrrrrrrrrr..",
    "RrrYYYYYYYYYYYYYYYYYYYYYYYYrrR..",
    ".RRRRRRRRRRRRRRRRRRRRRRRRRRRRR..",
    "..RRRRRRRRRRRRRRRRRRRRRRRRRR...Y",
    "....KKKKKKKKKKKKKKKKKKKKKK....Y.",
    ".Y....Y..........Y......Y...Y...",
    "..YYYYYYYYYYYYYYYYYYYYYYYYYYY...",
]


# The full moon, drawn by hand: Y its face, W the gleam at its upper left, O one soft sea.
SANTA_MOON = [
    "...YYYYY...",
    ".YWWYYYYYY.",
    ".YWYYYYYYYY",
    "YYYYYYYYYYY",
    "YYYYYYYYYYY",
    "YYYYYYYOYYY",
    "YYYYYYOOYYY",
    "YYYYYYYYYYY",
    "YYYYYYYYYYY",
    ".YYYYYYYYYY",
    ".YYYYYYYYY.",
    "...YYYYY...",
]


def roof_cottage(fw, sw, wall_h, door="front", chimney=None, side_windows=1, mirror=False):
    """A cottage seen from a corner, as a pixel map: the gable end facing us (F lit, f its
    shade under the eaves) and the long side turned from the light (s), the roof's snow (S)
    shaded (g) down to its dark edge (e) at the eaves, lit windows (Y) in frames (m) on white
    sills, a door (D) with a lit pane, in the gable end or the side, a brick chimney (c, its
    shade k) capped with snow. fw odd; mirror turns the gable to the right. Its base on an even
    row, each window's panes fill whole cells."""
    a = fw // 2
    top = 3                                  # room over the ridge for the chimney
    h = top + a + 1 + wall_h
    w = fw + sw + 1
    g = [["."] * w for _ in range(h)]

    def put(x, y, k):
        if 0 <= x < w and 0 <= y < h:
            g[y][x] = k
    # the long roof: snow from the ridge, shading toward the eaves, the dark edge under it
    for y in range(a + 1):
        for x in range(a + y + 1, min(w, a + y + sw + 1)):
            k = "S" if y < a - 1 else "g" if y < a else "e"
            if y == a - 2 and (x * 3) % 7 < 2:
                k = "g"                       # the snow's edge lumpy where it begins to sag
            put(x, top + y, k)
        put(a + y + sw + 1, top + y, "g" if y < a else ".")
    # the gable: its wall, the snow on its verges, an attic window
    for y in range(a + 1):
        for x in range(a - y, a + y + 1):
            put(x, top + y, "F")
        put(a - y, top + y, "S")
        put(a + y, top + y, "S")
        if y:
            put(a - y - 1, top + y, "g" if y == a else "S")
    if a >= 4:
        for y in (a // 2 + 1, a // 2 + 2):
            put(a, top + y, "Y")
        put(a, top + a // 2 + 3, "m")
    # the walls, a shadow under the eaves
    y0 = top + a + 1
    for y in range(y0, h):
        for x in range(fw):
            put(x, y, "f" if y in (y0, h - 1) else "F")
        for x in range(fw, fw + sw):
            put(x, y, "s")
    # the door and the windows: lit panes either side of a bar, in white frames with a sill
    pane = ("SSSSS", "SYmYS", "SYmYS", "SSSSS")

    def window(wx):
        for dy, row in enumerate(pane):
            for dx, k in enumerate(row):
                put(wx + dx, h - 6 + dy, k)

    def front_door(dx):
        for y in range(h - 5, h):
            for x in range(dx, dx + 3):
                put(x, y, "D")
        put(dx + 1, h - 4, "Y")
        put(dx + 2, h - 2, "Y")
    if door == "front":
        front_door(a - 1)
    else:
        window(a - 2)
    parts = ["w"] * side_windows + (["d"] if door == "side" else [])
    if mirror:
        parts.reverse()
    used = sum(5 if p == "w" else 3 for p in parts)
    gap = (sw - used) / (len(parts) + 1)
    x = fw + gap
    for p in parts:
        if p == "w":
            window(round(x))
        else:
            front_door(round(x))
        x += (5 if p == "w" else 3) + gap
    if chimney is not None:
        cx = fw + chimney
        for y in range(0, top + 2):
            put(cx, y, "c")
            put(cx + 1, y, "k")
        put(cx - 1, 0, "S")
        put(cx, 0, "S")
        put(cx + 1, 0, "S")
        put(cx + 2, 0, "g")
    if mirror:
        g = [row[::-1] for row in g]
    return ["".join(r) for r in g]


# The cottages' colours: the gable's wall lit (F) and in shade under its eaves and at its foot
# (f), the long side in shade (s), the chimney's bricks (c) and shade (k), the door (D), the
# window bars (m) and the roof's edge (e).
COTTAGE_KEYS = {
    "brick": dict(F=LRED, f=RED, s=RED, k=BLACK, c=RED, D=BROWN, m=RED, e=DGREY),
    "timber": dict(F=BROWN, f=RED, s=RED, k=BLACK, c=RED, D=RED, m=RED, e=RED),
    "stone": dict(F=GREY, f=DGREY, s=DGREY, k=BLACK, c=RED, D=BROWN, m=BROWN, e=BLACK),
}


@screen("Santa1")
def santa1():
    """Santa's sleigh and his team over the rooftops on Christmas Eve, leaping up past the
    moon."""
    a = Art("Santa1", 6, ground=BLUE)
    m.sky_stars(a, 40, 1, 18, seed=41, on=BLUE, c0=1, c1=80,
                avoid=((1, 1, 4, 54), (4, 1, 18, 34)))
    # the moon rising behind the roofs at the right, clear of the lead deer's hooves
    a.sprite(67, 25, SANTA_MOON, {"Y": YELLOW, "W": WHITE, "O": BROWN})
    # the rooftops
    m.snow_ground(a, 46, amp=0.8)
    # the village: cottages seen from a corner, the far ones first and the near ones standing
    # in front of them, gables this way and that, brick, timber and stone
    for x, base, fw, sw, wall_h, door, nw, chim, mirror, pal in (
            (0, 46, 9, 8, 5, "front", 1, None, False, "timber"),
            (18, 48, 11, 10, 6, "side", 1, None, True, "brick"),
            (39, 48, 9, 10, 6, "front", 1, None, False, "timber"),
            (59, 48, 11, 9, 7, "side", 1, 2, True, "brick")):
        rows = roof_cottage(fw, sw, wall_h, door=door, chimney=chim, side_windows=nw,
                            mirror=mirror)
        pixmap(a, x, base - len(rows) + 1, rows, dict(COTTAGE_KEYS[pal], S=WHITE, g=GREY,
                                                      Y=YELLOW), weak="gfkze")
        if chim is not None:
            stack = rows[1].index("c") if "c" in rows[1] else rows[1].index("k")
            smoke_curl(a, x + stack, base - len(rows), 1, length=5)
    # the team, climbing to the right, the reins in Santa's hand, traced to the sleigh and from
    # deer to deer, the lead leaping up clear of the moon, his nose aglow; each clear of the
    # next, so that every set of antlers is on its own head
    team = [(33, 17), (54, 0)]
    sx, sy = 2, 6  # an even row, so that the sprite's rows pair into cells
    a.line(sx + 32, sy + 17, team[0][0] + 16, team[0][1] + 11, YELLOW)
    a.line(sx + 30, sy + 21, team[0][0] + 7, team[0][1] + 13, YELLOW)
    for (x0, y0), (x1, y1) in zip(team, team[1:]):
        a.line(x0 + 19, y0 + 9, x1 + 16, y1 + 12, YELLOW)
    for i, (x, y) in enumerate(team):
        a.sprite(x, y, DEER, {"G": GREY, "B": BROWN, "E": BROWN, "d": RED, "L": YELLOW, "K": BLACK, "W": WHITE, "R": LRED,
                              "Y": YELLOW, "N": LRED if i == len(team) - 1 else BLACK})
    a.sprite(sx, sy, SANTA_SLEIGH, {"R": RED, "r": LRED, "W": WHITE, "g": GREY, "K": BLACK,
                                    "d": DGREY,
                                    "m": RED, "B": BROWN, "G": LGREEN, "Y": YELLOW})
    a.text(2, 3, "Now, Dasher! now, Dancer! now, Prancer and Vixen!", YELLOW)
    a.text(3, 5, "On, Comet! on, Cupid! on, Donder and Blitzen!", WHITE)
    return a


SANTA_FACE = [
    "rrWWWWWrrrrrWWWWWrr",
    "rWgWWgWgrrrgWgWWgWr",
    "WrrrrrrrrrrrrrrrrrW",
    "WrrrKKrrrrrrrKKrrrW",
    "WWrKrrKrrrrrKrrKrWW",
    "WWrRRRRrRRRrRRRRrWW",
    "WWmmmrrRrRRRrrmmmWW",
    "WWWmRrrRRRRRrrRmWWW",
    ".WWWWWWWWRWWWWWWWW.",
    "gWWWWWWWWgWWWWWWWWg",
    "WggWWWWWgWgWWWWWggW",
    "WWggggWKKKKKWggggWW",
    "gWWWWKWWWWWWWKWWWWg",
    ".gggWKKRRRRRKKWggg.",
    "......KrrrrrK......",
    ".......KKKKK.......",
]


def beard(a, cx, top, bottom):
    """Santa's hair and beard from his temples down: white, its locks drawn in waving grey
    strands that follow it down to the tufts of its lower edge, grey along its shaded right."""
    def half(y):
        t = (y - top) / (bottom - top)
        if t < 0.4:                   # the hair swelling out from the temples to the cheeks
            return 11.5 + 3.5 * math.sin(t / 0.4 * math.pi / 2)
        return 14.0 * math.sqrt(max(0.0, 1 - ((t - 0.4) / 0.6) ** 2)) + 1.0

    def edge(x, y):
        return half(y) - 1.2 * (1 + math.sin(x * 1.6)) * (y > top + 12)

    a.fill_px(lambda x, y: abs(x - cx) <= edge(x, y), WHITE, (cx - 16, top, cx + 16, bottom + 1))
    # the locks: rows of curls, each row set half a curl along from the last, every curl the
    # grey shadow under a lock's rounded foot
    curl = ((0, 0), (1, 1), (2, 1), (3, 1), (4, 0))
    for i, y in enumerate(range(top + 10, bottom - 2, 5)):
        for x in range(cx - 16 + (i % 2) * 4, cx + 16, 8):
            if all(abs(x + dx - cx) < edge(x + dx, y + dy) - 1 for dx, dy in curl):
                for dx, dy in curl:
                    a.px(x + dx, y + dy, GREY)
    # the right side turned from the light, and the tufts' lower edge
    for y in range(top, bottom + 1):
        for x in range(cx, cx + 17):
            if abs(x - cx) <= edge(x, y) and abs(x + 1 - cx) > edge(x + 1, y):
                a.px(x, y, GREY)
                if x - cx > 6:
                    a.px(x - 1, y, GREY)
    for x in range(cx - 16, cx + 17):
        for y in range(bottom, top + 10, -1):
            if abs(x - cx) <= edge(x, y):
                a.px(x, y, GREY)
                break


@screen("Santa2")
def santa2():
    """Santa himself, close up, with a hearty laugh."""
    a = Art("Santa2", 7, ground=BLUE)
    cx = 27
    # coat and shoulders
    a.ellipse(cx, 52, 25, 14, RED)
    a.ellipse(cx - 3, 50, 18, 11, LRED)
    # the coat's folds falling from the shoulders, in shade
    for x0, y0, x1, y1 in ((cx - 12, 41, cx - 16, 49), (cx - 7, 43, cx - 8, 49),
                           (cx + 9, 41, cx + 12, 49), (cx + 16, 42, cx + 21, 49)):
        a.line(x0, y0, x1, y1, RED)
    a.rect_px(cx - 2, 38, cx + 2, 49, WHITE)
    a.rect_px(cx + 2, 38, cx + 2, 49, GREY)
    for y in (42, 46):
        a.px(cx, y, BLACK)
    # hair and beard, then the face over them
    beard(a, cx, 14, 45)
    a.sprite(cx - 9, 14, SANTA_FACE, {"r": LRED, "R": RED, "W": WHITE, "g": GREY, "K": BLACK,
                                      "B": BLUE, "m": RED, "n": LMAGENTA})
    # rosy cheeks: a blush of white on red, softest at their rims
    for c0 in (cx - 8, cx + 5):
        for i, ch in enumerate("░▒▒░"):
            a.cell(11, c0 + i + 1, ch, WHITE, RED)
    # hat: brim of fur, the red cap flopping to the right, the bobble
    a.polygon([(cx - 12, 12), (cx - 6, 4), (cx + 4, 1), (cx + 14, 3), (cx + 24, 10), (cx + 22, 13),
               (cx + 12, 8), (cx + 12, 12)], RED)
    a.polygon([(cx - 10, 11), (cx - 5, 5), (cx + 3, 3), (cx + 9, 5), (cx + 4, 8)], LRED)
    # the brim a roll of fur: tufted along its top where the cap is dark, flecked with grey,
    # its lower edge and far end in shade
    for x in range(cx - 13, cx + 14):
        tuft = x % 3 == 0 and a.getpx(x, 9) in (RED, BLUE) and a.getpx(x, 8) in (RED, BLUE)
        for y in range(10 - tuft, 14):
            fleck = (x * 7 + y * 13) % 11 < 2 and 10 <= y <= 12
            grey = fleck or y == 13 or (x - cx > 9 and y >= 12) or \
                (abs(x - cx) == 13 and y in (10, 13))
            a.px(x, y, GREY if grey else WHITE)
    # the bobble, its fur in shade on the lower right
    a.disc(cx + 24, 13, 3, WHITE)
    for x, y in ((cx + 25, 14), (cx + 26, 13), (cx + 24, 15), (cx + 26, 14), (cx + 22, 12)):
        a.px(x, y, GREY)
    # the laugh, and a greeting
    for i, y in enumerate((6, 18, 30)):
        a.big_text(55, y, "HO!", lambda px, py: WHITE if py < 2 else YELLOW,
                   scale=(1, 1), gap=2, bold=True, shadow=BLACK)
    a.center(22, "A very Merry Christmas", WHITE, left=50, right=80)
    a.center(23, "to one and all!", LCYAN, left=50, right=80)
    m.snowflakes(a, 34, 1, 20, 1, 80, seed=9, only_on=(BLUE,), fgs=(WHITE, LCYAN, GREY))
    m.snowflakes(a, 6, 21, 25, 1, 47, seed=10, only_on=(BLUE,), fgs=(WHITE, LCYAN, GREY))
    return a


# A parcel's bow, drawn by hand: r the ribbon, R its shade inside the loops and under the knot.
PARCEL_BOW = [
    ".rr...rr.",
    "rRRr.rRRr",
    "rRRrrrRRr",
    ".rrRrRrr.",
]


def parcel(a, x0, y0, x1, y1, paper, shade, ribbon, ribbon_shade):
    """A wrapped box under its lid, lit from the left: the lid a pixel wider either side with
    its lower edge in shade, the box's right end turned from the light and its foot in shade,
    a ribbon round it down the middle and across, and a bow of two loops on top. y0 even, so
    that the ribbon across and the bow fill whole cells."""
    mid = (x0 + x1) // 2
    band = y0 + 2 + ((y1 - y0 - 2) // 2) // 2 * 2
    a.rect_px(x0, y0 + 2, x1, y1, paper)
    a.rect_px(x1 - 1, y0 + 2, x1, y1, shade)
    a.rect_px(x0, y1, x1, y1, shade)
    a.rect_px(x0 - 1, y0, x1 + 1, y0 + 1, paper)
    a.rect_px(x1, y0, x1 + 1, y0 + 1, shade)
    a.rect_px(x0 - 1, y0 + 1, x1 + 1, y0 + 1, shade)
    # the ribbon: down the middle, lit on its left, and across at the middle of the box
    a.rect_px(mid, y0, mid, y1, ribbon)
    a.rect_px(mid + 1, y0, mid + 1, y1, ribbon_shade)
    a.rect_px(x0, band, x1, band, ribbon)
    a.rect_px(x0, band + 1, x1, band + 1, ribbon_shade)
    a.rect_px(x1 - 1, band, x1, band, ribbon_shade)
    a.sprite(mid - 4, y0 - 4, PARCEL_BOW, {"r": ribbon, "R": ribbon_shade})


# A carriage lantern drawn by hand: K its black iron, d the iron's dark grey edge and g its
# gleam on the lit left, Y the glass lit by the flame W, O the side panes seen edgewise. Its
# rows pair into cells from the top, so that the flame and the glass never share a cell.
LANTERN = [
    "....gddd....",
    "....d..d....",
    "....dddd....",
    ".....KK.....",
    "....gKKd....",
    "...gKKKKd...",
    "..gKKKKKKd..",
    ".dddddddddd.",
    ".KYKYYYYKYK.",
    ".KYKYYYYKYK.",
    ".KYKYWWYKYK.",
    ".KYKYWWYKYK.",
    ".KYKYWWYKYK.",
    ".KYKYWWYKYK.",
    ".KYKYYYYKYK.",
    ".KYKYYYYKYK.",
    ".dddddddddd.",
    "..gKKKKKKd..",
    "...gKKKKd...",
    "....KKKK....",
    ".....dd.....",
    ".....dd.....",
]

# The wrought-iron bracket a lantern hangs from, for a wall plate at the right: the arm over
# the lantern's ring with a hook down to it, and a scroll under the arm from the plate.
BRACKET = [
    ".......dd",
    "dddddddKd",
    "KKKKKKKKd",
    "KK...KKKd",
    "dd..KK.Kd",
    "...KK..Kd",
    "...K...Kd",
    ".......Kd",
    ".......dd",
]


# The wreath's bow, drawn by hand: K its outline, r the ribbon lit, R its shade in the loops
# and under the knot, W a sheen on the loops. Rows pair into cells from the top.
WREATH_BOW = [
    ".KKKK.......KKKK.",
    "KWrrrKK...KKrrrWK",
    "KrrrrrRKKKRrrrrrK",
    "KrrrRRKrrrKRRrrrK",
    "KrrRRKrrrrrKRRrrK",
    ".KRrrKRrrrRKrrRK.",
    "..KKKKRrrrRKKKK..",
    "....KrrRKRrrK....",
    "...KrrRK.KRrrK...",
    "...KKKK...KKKK...",
]


def door_wreath(a, cx, cy, r_out, r_in):
    """The door's wreath: a ring of fir, its needles in twisted bands lit from the upper left
    and in shade at the lower right and round its inner edge, its tufted rim outlined in black
    against the door; clusters of berries round it, each berry a cell with a glint, and the gold
    bow drawn by hand at its foot. Radii in pixel heights."""
    def polar(x, y):
        dx, dy = (x - cx) * ASPECT, y - cy
        return math.hypot(dx, dy), math.atan2(dy, dx)

    def rim(t):
        return r_out + 0.8 * math.sin(16 * t)

    def inside(x, y):
        d, t = polar(x, y)
        return r_in < d <= rim(t)

    def colour(x, y):
        d, t = polar(x, y)
        u = (d - r_in) / (r_out - r_in)
        band = (t * 16 / (2 * math.pi) + u * 1.3) % 1.0
        light = -(math.cos(t) + math.sin(t)) * 0.7      # 1 at the upper left
        if u < 0.15 or u > 0.9:
            return GREEN
        return LGREEN if band < 0.3 + 0.25 * light else GREEN
    box = (cx - r_out - 3, cy - r_out - 3, cx + r_out + 3, cy + r_out + 3)
    # the outline: a pixel round the rim and the hole, where the door shows
    a.fill_px(lambda x, y: r_in - 1.0 < polar(x, y)[0] <= rim(polar(x, y)[1]) + 1.0, BLACK,
              box)
    a.fill_px(inside, colour, box)
    rm = (r_out + r_in) / 2
    for i in range(5):
        t = -math.pi / 2 + (i + 0.5) * 2 * math.pi / 6
        x, y = round(cx + rm * math.cos(t) / ASPECT), round(cy + rm * math.sin(t)) // 2 * 2
        for dx, dy in ((-2, 0), (1, 0), (-1, 2)):
            a.sprite(x + dx, y + dy, ["rW", "RR"], {"r": LRED, "W": WHITE, "R": RED})
    a.sprite(cx - 8, round(cy + r_out) // 2 * 2 - 4, WREATH_BOW,
             {"K": BLACK, "r": YELLOW, "R": BROWN, "W": WHITE})


@screen("Xmas0006")
def xmas0006():
    """A wreath on the front door, and parcels waiting on the step, by the light of a
    lantern."""
    a = Art("Xmas0006", 3, ground=BROWN)
    # the clapboard wall: each board four pixels, its lower edge in shadow
    for y in range(3, 50, 4):
        for x in range(80):
            a.px(x, y, BLACK)
    # the door in its frame
    a.rect_px(20, 2, 59, 45, YELLOW)
    a.rect_px(21, 3, 58, 45, BROWN)
    a.rect_px(23, 4, 56, 45, RED)
    panels = ((26, 8, 37, 22), (42, 8, 53, 22), (26, 36, 37, 43), (42, 36, 53, 43))
    for x0, y0, x1, y1 in panels:
        # raised panels: lit along the top and left, in shadow along the bottom and right
        a.rect_px(x0, y0, x1, y1, BLACK)
        a.rect_px(x0, y0, x1 - 1, y0 + 1, LRED)
        a.rect_px(x0, y0, x0, y1 - 1, LRED)
        a.rect_px(x0 + 1, y0 + 2, x1 - 1, y1 - 1, RED)
    # the door's bevel, lit along the top and the hinge side
    a.rect_px(23, 4, 56, 4, LRED)
    a.rect_px(23, 4, 23, 45, LRED)
    a.disc(52, 26, 1.2, YELLOW)
    a.px(52, 25, WHITE)
    # the door's far edge in shade, away from the light
    a.rect_px(56, 4, 56, 45, BLACK)
    # the porch boards the whole width, and two stone steps before the door
    a.rect_px(0, 46, 79, 49, DGREY)
    a.rect_px(0, 46, 79, 46, GREY)
    for x in range(3, 80, 9):
        a.rect_px(x, 47, x, 48, BLACK)
    a.rect_px(17, 46, 62, 49, GREY)
    a.rect_px(17, 46, 62, 46, WHITE)
    a.rect_px(62, 46, 62, 49, DGREY)
    a.rect_px(19, 48, 60, 48, DGREY)
    door_wreath(a, 40, 17, 12, 6.5)
    # the mat on the step before the door, its fringe at either end
    a.rect_px(29, 46, 50, 47, BROWN)
    a.rect_px(31, 46, 48, 46, YELLOW)
    for x in range(29, 51, 2):
        a.px(x, 48, BROWN)
    # a lantern either side of the door on its bracket off the wall, its light on the boards
    # round it: the nearest boards lit along their edges
    for lx, flip in ((65, True), (5, False)):
        cx, cy = lx + 5.5, 20
        for y in range(2, 36):
            for x in [x for x in range(lx - 10, lx + 22) if 0 <= x < 20 or 59 < x < 80]:
                d = math.hypot((x + 0.5 - cx) / 12.0, (y + 0.5 - cy) / 14.0)
                if a.getpx(x, y) == BROWN and y % 4 == 0 and d < 0.72:
                    a.px(x, y, YELLOW)
        rows = [r[::-1] for r in BRACKET] if flip else BRACKET
        a.sprite(lx - 2 if flip else lx + 5, 4, rows,
                 {"K": BLACK, "d": DGREY})
        a.sprite(lx, 8, LANTERN, {"K": BLACK, "d": DGREY, "g": GREY, "Y": YELLOW, "W": WHITE,
                                  "O": BROWN})
        if not flip:
            # this one's flame drawn up taller, its tip leaning in the draught
            a.rect_px(lx + 6, 16, lx + 6, 17, WHITE)
    # parcels on the porch boards beside the step, their lids and sides showing
    parcel(a, 2, 36, 11, 45, LBLUE, BLUE, YELLOW, BROWN)
    parcel(a, 13, 40, 19, 45, LGREEN, GREEN, WHITE, GREY)
    parcel(a, 67, 36, 76, 45, WHITE, GREY, LGREEN, GREEN)
    parcel(a, 60, 40, 65, 45, LRED, RED, YELLOW, BROWN)
    a.fill(1, 24, 1, 57, " ", YELLOW, BROWN)
    a.center(1, "Welcome, Christmas!", YELLOW)
    return a


DIMMED = {LGREEN: GREEN, YELLOW: BROWN, WHITE: GREY, LRED: RED, LCYAN: CYAN,
          LMAGENTA: MAGENTA, LBLUE: BLUE, DGREY: BLACK, GREY: DGREY}


def put(a, x, y, colour):
    """A pixel that keeps its cell's other pixel in sight: where both would be bright, the
    other one takes its dark shade rather than vanishing."""
    if not (0 <= x < 80 and 0 <= y < 50):
        return
    other = a.getpx(x, y ^ 1)
    if colour >= 8 and other >= 8 and other != colour:
        a.px(x, y ^ 1, DIMMED.get(other, BLACK))
    a.px(x, y, colour)


# The star on the parlour tree: Y gold, b its shaded edges, W its bright heart.
TREE_STAR = [
    ".....Y.....",
    ".....Y.....",
    "....YYY....",
    "....YWY....",
    "YYYYYWYYYYb",
    ".YYYYYYYYb.",
    "..YYYYYYb..",
    "...YYYYb...",
    "..YYb.YYb..",
    ".Yb.....Yb.",
]


# The parlour fir, drawn by hand: four tiers, each a skirt swelling out below its shoulders and
# drooping to its tips, lit from the window on the left (L) and dark green on the right (G),
# outlined (K) against the wallpaper and along each tier's foot, which casts its line of shadow
# on the tier below; the brown trunk (T, t its shaded side) going down into the pot.
PARLOUR_TREE = [
    "............................................",
    "............................................",
    "............................................",
    "............................................",
    "............................................",
    "............................................",
    "............................................",
    ".....................KK.....................",
    ".....................KK.....................",
    "....................KLGK....................",
    "...................KLLLGK...................",
    "..................KLKKKKGK..................",
    "..................KKLGGGKK..................",
    ".................KLLGGGGGGK.................",
    "................KLLLLGGGGGGK................",
    "...............KLLLLGGGGGGGGK...............",
    "..............KLLLLLLGGGGGGGGK..............",
    ".............KLLLLLLLLLLGGGGGGK.............",
    ".............KLLLLKKKKKKKKGGGGK.............",
    ".............KLKKKLLGGGGGGKKKGK.............",
    "............KKKLLLLGLGGGGGGGGKKK............",
    "...........KKLLLLLLLGGGGGGGGGGGKK...........",
    "............KLLLLLLGLGGGGGGGGGGK............",
    "..........KLLLLLLLLLGGGGGGGGGGGGGK..........",
    ".........KLLLLLLLLLGLGGGGGGGGGGGGGK.........",
    ".........KLLLLLLLLLLLLLLLGGGGGGGGGK.........",
    "........KLLLLLLLKKKKKKKKKKKKGGGGGGGK........",
    "........KLLLKKKKLLGLGGGGGGGGKKKKGGGK........",
    "........KKKKLLLLLLLGGGGGGGGGGGGGKKKK........",
    ".......KKLLLLLLLLLGLGGGGGGGGGGGGGGGKK.......",
    ".......KLLLLLLLLLLLGGGGGGGGGGGGGGGGGK.......",
    "......KLLLLLLLLLLLGLGGGGGGGGGGGGGGGGGK......",
    ".....KLLLLLLLLLLLLLLLLLLLLGGGGGGGGGGGGK.....",
    "....KLLLLLLLLLKKKKKKKKKKKKKKKKGGGGGGGGGK....",
    "....KLLLLKKKKK.....KTTttK.....KKKKKGGGGK....",
    "...KKKKKK..........KTTttK..........KKKKKK...",
    "..KK...............KTTttK...............KK..",
    "...................KTTttK...................",
    "...................KTTttK...................",
    "...................KTTttK...................",
]
PARLOUR_TREE_KEY = {"L": LGREEN, "G": GREEN, "K": BLACK, "T": BROWN, "t": RED}

# The pot it stands in: a rolled rim of white china over a line of shadow, a belly with a blue
# pattern and a blue band, tapering to its foot, its right side in grey; the earth (o) in it
# round the trunk, a shadow on the carpet (K).
PARLOUR_POT = [
    "..KoooooooooooK..",
    ".WWWWWWWWWWWWWWg.",
    "WWWWWWWWWWWWWWWgg",
    ".ggggggggggggggg.",
    ".WWbWWWbWWWbWWWg.",
    ".WbbbWbbbWbbbWgg.",
    "..WbWWWbWWWbWWg..",
    "..WWWWWWWWWWWWg..",
    "..bbbbbbbbbbbbb..",
    "...WWWWWWWWWWg...",
    "....gggggggggK...",
    "..KKKKKKKKKKKKKK.",
]
PARLOUR_POT_KEY = {"W": WHITE, "g": GREY, "b": BLUE, "K": BLACK, "o": BLACK}


def bauble(a, x, y, colour):
    """A small round bauble three pixels across on a gold cap: a white glint on its upper left,
    its lower right in the colour's dark shade."""
    dark = DIMMED.get(colour, colour)
    for dy, row in enumerate((".b.", "Wcc", "ccd", ".d.")):
        for dx, key in enumerate(row):
            if key != ".":
                put(a, x + dx - 1, y + dy - 1, {"b": BROWN, "c": colour, "d": dark,
                                                "W": WHITE}[key])


def gift(a, x0, y0, w, h, paper, shade, ribbon, rshade):
    """A wrapped box w pixels wide, its bow's top at (x0, y0) (y0 even, so that the ribbon
    and the paper never share a cell): a bow of two loops, a lid with a line of shadow under
    its rim, the box below with its right side in shade, a ribbon round it both ways."""
    y0 -= y0 % 2
    mid = x0 + w // 2 - 1
    band = y0 + 4 + 2 * ((h - 4) // 4)
    key = {"P": paper, "S": shade, "R": ribbon, "r": rshade}
    rows = []
    for dy in range(h):
        y = y0 + dy
        row = ""
        for x in range(x0, x0 + w):
            if dy == 0:
                k = "R" if x in (mid - 2, mid - 1, mid + 2, mid + 3) else "."
            elif dy == 1:
                k = "r" if x in (mid, mid + 1) else "R" if mid - 1 <= x <= mid + 2 else "."
            elif dy == 2:
                k = "R" if x in (mid, mid + 1) else "S" if x == x0 + w - 1 else "P"
            elif dy == 3:
                k = "r" if x in (mid, mid + 1) else "S"
            elif x in (x0, x0 + w - 1) and False:
                k = "."
            elif y in (band, band + 1):
                k = "r" if x >= x0 + w - 2 else "R"
            elif x in (mid, mid + 1):
                k = "R"
            else:
                k = "S" if x >= x0 + w - 2 else "P"
            row += k
        rows.append(row)
    a.sprite(x0, y0, rows, key)


def panelling(a, y0, y1, x0=0, x1=79, step=16):
    """Wainscot of brown wood from y0 to y1: a rail along its top lit on its upper edge, and
    sunk panels between the stiles, lit along their lower and right edges, in shadow along
    their upper and left ones."""
    a.rect_px(x0, y0, x1, y1, BROWN)
    a.rect_px(x0, y0, x1, y0, YELLOW)
    a.rect_px(x0, y0 + 1, x1, y0 + 1, BROWN)
    a.rect_px(x0, y0 + 2, x1, y0 + 2, BLACK)
    for p in range(x0 + 3, x1, step):
        q = min(x1 - 3, p + step - 6)
        a.rect_px(p, y0 + 4, q, y0 + 4, BLACK)
        a.rect_px(p, y1 - 2, q, y1 - 2, YELLOW)
        for r in range((y0 + 5) // 2 + 1, (y1 - 2) // 2 + 1):
            a.cell(r, p + 1, "▐", BLACK, BROWN)
            a.cell(r, q + 1, "▌", YELLOW, BROWN)
    a.rect_px(x0, y1, x1, y1, BLACK)


WALL, WALL_DOT = BROWN, RED


@screen("XMAS10")
def xmas10():
    """The tree in the parlour: baubles, tinsel and a star, parcels under it."""
    a = Art("XMAS10", 8, ground=WALL)
    # the wallpaper, quiet behind the tree: a lattice of small gold diamonds with a dot between
    for r in range(1, 15):
        for c in range(1, 81):
            if (c + 3 * (r % 2)) % 6 == 0:
                a.cell(r, c, "♦" if r % 2 else "∙", WALL_DOT, WALL)
    panelling(a, 28, 41)
    # the carpet, a border of gold along its front
    a.rect_px(0, 42, 79, 49, RED)
    a.rect_px(0, 47, 79, 47, BROWN)
    for x in range(0, 80, 2):
        a.px(x, 48, BROWN)
    # the window with snow outside
    a.rect_px(61, 4, 76, 25, BROWN)
    a.rect_px(62, 5, 75, 24, BLACK)
    a.rect_px(68, 5, 69, 24, BROWN)
    a.rect_px(62, 14, 75, 15, BROWN)
    a.rect_px(62, 22, 75, 24, WHITE)
    a.rect_px(60, 25, 77, 25, YELLOW)
    a.rect_px(60, 26, 77, 26, BROWN)
    rng = random.Random(10)
    for r in range(3, 12):
        for c in range(63, 77):
            if a.ch[r - 1][c - 1] == 0x20 and a.bg[r - 1][c - 1] == BLACK and rng.random() < 0.3:
                a.cell(r, c, rng.choice("*∙·"), WHITE if rng.random() < 0.6 else GREY)
    # red curtains drawn back either side of it on a brass rod, gathered by gold ties
    a.rect_px(57, 3, 79, 3, YELLOW)
    a.rect_px(57, 2, 57, 4, BROWN)
    for side, x0, w0 in ((1, 57, 4), (-1, 79, 3)):
        for y in range(4, 29):
            w = w0 + (1 if y < 9 else 0) + (1 if y > 21 else 0) + (1 if y > 25 else 0)
            for i in range(w):
                a.px(x0 + side * i, y, LRED if i % 3 == 1 else RED)
        a.rect_px(min(x0, x0 + side * (w0 - 1)), 16, max(x0, x0 + side * (w0 - 1)), 17, YELLOW)
    # a little picture on the wall in a gilt frame: a fir on a snowy hill under the moon
    a.sprite(3, 17, ["....Y.....",
                     "YYYYYYYYYb",
                     "YKKKKKKKYb",
                     "YKKKKKWKYb",
                     "YKKGKKKKYb",
                     "YKGGGKKKYb",
                     "YKGGGWWWYb",
                     "YWWBWWWWYb",
                     "YbbbbbbbYb",
                     "bbbbbbbbbb"],
             {"Y": YELLOW, "b": BROWN, "K": BLACK, "W": WHITE, "G": GREEN, "B": BROWN})
    # the tree in its pot, baubles hanging from the tips of its boughs, lights among them
    cx = 35
    a.sprite(cx - 22, 0, PARLOUR_TREE, PARLOUR_TREE_KEY)
    for x, y, c in ((37, 11, LCYAN),
                    (29, 16, LMAGENTA), (40, 16, LRED),
                    (24, 23, YELLOW), (33, 23, LCYAN), (45, 23, LMAGENTA),
                    (20, 30, LCYAN), (29, 30, LRED), (40, 30, YELLOW), (50, 30, LRED)):
        bauble(a, x, y, c)
    for k, (top, bottom, half) in enumerate(((10, 21, 10.5), (14, 29, 15), (20, 36, 19.5))):
        for x in range(round(cx - half * 0.7), round(cx + half * 0.7) + 1, 3):
            u = (x + 0.5 - cx) / (half * 0.7)
            y = round(top + (bottom - top) * 0.42 + 2.5 * (1 - u * u))
            if a.getpx(x, y) in (GREEN, LGREEN) and a.getpx(x, y + 1) in (GREEN, LGREEN):
                put(a, x, y, (YELLOW, LRED, LCYAN, YELLOW, WHITE)[(x // 3 + k) % 5])
    a.sprite(cx - 6, 0, TREE_STAR, {"Y": YELLOW, "b": BROWN, "W": WHITE})
    a.sprite(cx - 9, 38, PARLOUR_POT, PARLOUR_POT_KEY)
    # parcels under the boughs
    gift(a, 5, 36, 12, 12, LMAGENTA, MAGENTA, WHITE, GREY)
    gift(a, 17, 40, 8, 8, YELLOW, BROWN, LRED, RED)
    gift(a, 46, 38, 10, 10, LCYAN, CYAN, LRED, RED)
    gift(a, 57, 40, 8, 8, LGREEN, GREEN, YELLOW, BROWN)
    a.frame(2, 2, 7, 22, YELLOW, BLUE, "double", fill=BLUE)
    a.center(3, "O Christmas Tree,", WHITE, left=2, right=22)
    a.center(4, "O Christmas Tree,", WHITE, left=2, right=22)
    a.center(5, "how lovely are", LCYAN, left=2, right=22)
    a.center(6, "thy branches!", LCYAN, left=2, right=22)
    return a


def log_cabin(a, x0, base, w=22, wall=8, gable=8):
    """A log cabin facing us, standing on y = base (even), its walls wall pixels high and w
    wide from x0: logs of brown with dark seams, their ends lit at the corners; a gable of logs
    under the red edges of the roof with snow on them, a round window up in it; a red door in the
    middle, a lit window either side with a cross of bars and snow on the sill; a chimney of
    stone on the right slope. Returns the pixel over the chimney's mouth."""
    top = base - wall
    mid = x0 + w / 2
    # the walls and the gable, in logs
    for y in range(top - gable, base + 1):
        for x in range(x0, x0 + w):
            if y < top and abs(x + 0.5 - mid) > (y - (top - gable)) * (w / 2) / gable:
                continue
            c = BROWN if y % 2 == 0 else BLACK
            if y >= top and x in (x0, x0 + w - 1) and y % 2 == 0:
                c = YELLOW
            a.px(x, y, c)
    # the roof: a red edge under snow three pixels deep, running out past the walls, the snow
    # grey on the shaded right slope's underside and outlined dark against the white peaks
    for y in range(top - gable - 4, top + 2):
        for x in range(x0 - 4, x0 + w + 4):
            d = abs(x + 0.5 - mid)
            edge = (y - (top - gable)) * (w / 2) / gable
            if edge - 1 < d <= edge + 1.6 and d <= w / 2 + 2.5:
                a.px(x, y, RED)
            elif edge + 1.6 < d <= edge + 4.6 and d <= w / 2 + 3.5:
                low = d <= edge + 2.6 and x > mid
                a.px(x, y, GREY if low else WHITE)
            elif edge + 4.6 < d <= edge + 5.8 and d <= w / 2 + 4.5:
                a.px(x, y, BLACK)
    # the round window in the gable
    gy = top - gable // 2
    a.rect_px(round(mid) - 1, gy, round(mid), gy + 1, YELLOW)
    # the door, a lit window either side
    dx = round(mid) - 2
    a.rect_px(dx - 1, base - 7, dx + 4, base, BLACK)
    a.rect_px(dx, base - 6, dx + 3, base, RED)
    a.px(dx + 3, base - 3, YELLOW)
    for wx in (x0 + 3, x0 + w - 7):
        a.rect_px(wx, base - 6, wx + 3, base - 3, YELLOW)
        a.rect_px(wx + 1, base - 6, wx + 1, base - 3, BROWN)
        a.rect_px(wx, base - 5, wx + 3, base - 5, BROWN)
        a.rect_px(wx - 1, base - 2, wx + 4, base - 2, WHITE)
    # the chimney of stone, lit on its left, snow on its cap
    cx = round(mid + w * 0.28)
    cy = round(top - gable * (1 - 0.28 * 2)) - 1
    a.rect_px(cx, cy - 4, cx + 2, cy + 2, DGREY)
    a.rect_px(cx, cy - 4, cx, cy + 2, GREY)
    a.rect_px(cx - 1, cy - 5, cx + 3, cy - 5, WHITE)
    return cx + 1, cy - 6


# LET IT SNOW!'s O in full strokes all round, its corners only just rounded, where the bold
# font's thins to one pixel at the corners and reads as chipped.
# W a column wider, its middle stem two pixels thick rising from its feet to the third row, so
# that it reads as neither N nor U; the "!" as narrow as its stroke, so that it keeps to SNOW.
SNOW_GLYPHS = {"O": [".#####.", "##...##", "##...##", "##...##", "##...##", "##...##",
                     ".#####."],
               "W": ["##....##", "##....##", "##.##.##", "##.##.##", "##.##.##", "########",
                     ".##..##."],
               "!": ["##", "##", "##", "##", "##", "..", "##"]}


def snow_width(word):
    return sum(len((SNOW_GLYPHS.get(ch) or glyph(ch, True))[0]) + 1 for ch in word) - 1


def snow_text(a, x, y, word, colour):
    """The title's bold letters, each font dot two pixels high; colour(dy) by the pixel's row
    within the letters."""
    for ch in word:
        g = SNOW_GLYPHS.get(ch) or glyph(ch, True)
        for gy, row in enumerate(g):
            for gx, dot in enumerate(row):
                if dot == "#":
                    for dy in (2 * gy, 2 * gy + 1):
                        a.px(x + gx, y + dy, colour(dy))
        x += len(g[0]) + 1


@screen("XMAS0018")
def xmas0018():
    """Snow: falling on the mountains, the firs and the fields, a cabin in the clearing."""
    a = Art("XMAS0018", 5, ground=BLUE)
    # mountains far off, their caps snowy and ragged, their right flanks in shadow
    peaks = ((14, 20, 22), (42, 23, 24), (68, 18, 20))
    for peak, height, half in peaks:
        top = 40 - height

        def lit(x, y, peak=peak, top=top, half=half, height=height):
            return x < peak + 0.3 * half * (y - top) / height
        a.polygon([(peak - half, 40), (peak, top), (peak + half, 40)],
                  lambda x, y, lit=lit: LCYAN if lit(x, y) else CYAN)
        cap = [(peak - half * 0.34, top + height * 0.34), (peak, top),
               (peak + half * 0.34, top + height * 0.34)]
        for i, f in enumerate((0.26, 0.14, 0.0, -0.14, -0.26)):
            cap.append((peak + half * f, top + height * (0.3 + 0.1 * (i % 2))))
        # the cap's lower edge keeps to whole cells: white and light cyan cannot share one
        a.polygon(cap, lambda x, y, lit=lit: WHITE if lit(x, y) else GREY)
        for x in range(max(0, peak - half), min(79, peak + half) + 1):
            for y in range(top - top % 2, 41, 2):
                t, b = a.getpx(x, y), a.getpx(x, y + 1)
                if t == WHITE and b == LCYAN:
                    a.px(x, y + 1, WHITE)
    ground = m.snow_ground(a, 38, amp=1.8, waves=((0.11, 0.4), (0.05, 2.0)))
    # a cabin in the clearing, smoke going up, its windows lit
    smoke = log_cabin(a, 30, 44)
    # the path trodden from its door, widening as it comes near
    for y in range(45, 50):
        t = (y - 45) / 4
        xc, half = 40.5 - 5 * t * t, 1.2 + 2.8 * t
        for x in range(round(xc - half), round(xc + half)):
            a.px(x, y, GREY)
    # firs of every size, two stands framing the field
    for cx, top, h, w, tiers, snow in ((8, 21, 23, 13, 5, WHITE), (17, 29, 15, 8, 3, None),
                                       (23, 32, 11, 7, 3, WHITE), (59, 33, 10, 7, 3, WHITE),
                                       (65, 27, 17, 10, 4, None), (73, 20, 24, 11, 5, WHITE)):
        m.fir(a, cx, top, h, w, color=GREEN, edge=LGREEN, snow=snow, tiers=tiers)
    # the title in heavy letters, clear of the top and the sides, the words four pixels apart
    words = ("LET", "IT", "SNOW!")
    space = 4
    widths = [snow_width(w) for w in words]
    x = (79 - sum(widths) - space * (len(words) - 1)) // 2
    title = (x, x + sum(widths) + space * (len(words) - 1) + 2)
    # the shadow kept out of the column after each letter, so that the gaps between the
    # letters stay one dark pixel and the spaces between the words four
    for word, w in zip(words, widths):
        gaps, gx = [], x
        for ch in word:
            gx += snow_width(ch)
            gaps.append(gx)
            gx += 1
        under = {(g, y): a.getpx(g, y) for g in gaps for y in range(3, 21)}
        snow_text(a, x + 1, 4, word, lambda py: DGREY)
        for (g, y), colour in under.items():
            a.px(g, y, colour)
        snow_text(a, x, 3, word, lambda py: WHITE if py < 5 else LCYAN if py < 10 else CYAN)
        x += w + space
    # the night dark overhead, a deep blue low down, their meeting a soft wavy line
    def dusk(x):
        return 20.5 + 1.6 * math.sin(x * 0.07 + 0.5) + 1.1 * math.sin(x * 0.29 + 1)
    a.fill_px(lambda x, y: y < dusk(x) and a.getpx(int(x), int(y)) == BLUE, BLACK,
              (0, 0, 79, 26))
    # the snow falling: big flakes and small ones, in the sky and before the mountains
    rng = random.Random(18)
    for _ in range(200):
        r, c = rng.randint(1, 20), rng.randint(1, 80)
        if a.ch[r - 1][c - 1] != 0x20 or a.bg[r - 1][c - 1] not in (BLACK, BLUE) \
                or (2 <= r <= 9 and title[0] <= c <= title[1] + 1):
            continue
        ch = rng.choice("**☼∙∙··")
        a.mark(r, c, ch, WHITE if ch in "*☼" else rng.choice((WHITE, GREY, LCYAN)))
    smoke_curl(a, *smoke, 1, length=6)
    # a rail fence along the field's front, either side of the path, snow on its rails
    for xa, xb, ya, yb in ((2, 26, 45, 43), (55, 77, 43, 45)):
        for x in range(xa, xb + 1):
            y = round(ya + (yb - ya) * (x - xa) / (xb - xa))
            a.px(x, y, BROWN)
            a.px(x, y + 2, BROWN)
            a.px(x, y - 1, WHITE)
            if (x - xa) % 7 == 0:
                a.rect_px(x, y - 1, x, y + 4, BROWN)
                a.px(x, y - 2, WHITE)
    # in the field: drifts, each a white swell, the hollow before it a grey arc that fades
    # out toward the crest's far end
    for x0, x1, y0 in ((-6, 30, 46.5), (48, 86, 46), (6, 40, 50)):
        for x in range(max(0, x0), min(79, x1) + 1):
            t = (x - x0) / (x1 - x0)
            if t > 0.7:
                continue
            y = min(49, round(y0 - 4 * math.sin(math.pi * t)))
            if a.getpx(x, y) == WHITE and a.getpx(x, y - 1) == WHITE:
                a.px(x, y, GREY)
    return a


def spruce(a, cx, top, height, width, seed, lit=LGREEN, dark=GREEN, deep=BLACK, snow=WHITE,
           snow_shade=GREY, lean=0.0, tiers=None):
    """A snowy spruce, each one its own: tiers of boughs whose widths, left and right, and
    points along their feet vary with seed, the axis leaning by lean pixels from foot to tip.
    Lit on the left, dark on the right, each tier's foot casting a shadow in deep on the one
    below; snow on the shoulders open to the sky, white in the light and snow_shade in the
    lee, kept to cells whose other pixel is dark so that no two bright colours meet."""
    rng = random.Random(seed)
    n = tiers or max(3, round(height / 7))
    foot = top + height
    crown = height * 0.84
    spans = []
    prev = 0.0
    for i in range(n):
        y0 = top + crown * i / (n + 0.5)
        y1 = top + crown * (i + 1.5) / (n + 0.5)
        full = width / 2 * (0.35 + 0.65 * (i + 1) / n)
        hl = max(1.0, full + rng.uniform(-0.7, 0.5))
        hr = max(1.0, full + rng.uniform(-0.7, 0.5))
        points = rng.randrange(2)
        spans.append((y0, y1, hl, hr, prev, points))
        prev = 0.3 * min(hl, hr)

    def axis(y):
        return cx + lean * (foot - y) / height

    def tier_at(x, y):
        hit = None
        for i, (y0, y1, hl, hr, head, points) in enumerate(spans):
            if not y0 <= y <= y1:
                continue
            d = x - axis(y)
            t = (y - y0) / (y1 - y0)
            full = hl if d < 0 else hr
            if abs(d) > head + (full - head) * t ** 0.9:
                continue
            if y > y1 - 1 and (int(abs(d) + points) % 3 == 0):
                continue                               # the points along the tier's foot
            hit = i
        return hit
    x_lo, x_hi = int(cx - width / 2 - abs(lean) - 2), int(cx + width / 2 + abs(lean) + 2)
    cells = {}
    for y in range(int(top), int(foot) + 1):
        for x in range(x_lo, x_hi + 1):
            i = tier_at(x + 0.5, y + 0.5)
            if i is not None:
                cells[x, y] = i
    tx = round(axis(foot) - 0.5)
    for y in range(int(spans[-1][1]) - 3, int(foot) + 1):
        for x in (tx, tx + 1) if width >= 7 else (tx,):
            if (x, y) not in cells:
                a.px(x, y, BROWN)
    for (x, y), i in cells.items():
        y0, y1, hl, hr, head, _ = spans[i]
        d = x + 0.5 - axis(y + 0.5)
        above = cells.get((x, y - 1))
        t = (y + 0.5 - y0) / (y1 - y0)
        if above is not None and above < i:
            c = deep if d > 0.25 * hr else dark
        elif d < -0.3 * (head + (hl - head) * t) or (x - 1, y) not in cells and d < 0:
            c = lit
        else:
            c = dark
        a.px(x, y, c)
    if snow is None:
        return
    for (x, y), i in cells.items():
        if cells.get((x, y + 1)) == i or i == n - 1 and (x, y + 1) in cells:
            continue
        d = x + 0.5 - axis(y + 0.5)
        if i > 0 and abs(d) < 0.3 * (spans[i][2] if d < 0 else spans[i][3]):
            continue                                   # the snow lies out on the boughs' ends
        c = snow if d < 0.3 * spans[i][3] else snow_shade
        other = (x, y ^ 1)
        if c >= 8 and other in cells and a.getpx(*other) == lit:
            a.px(*other, dark)
        elif c >= 8 and other not in cells and a.getpx(*other) >= 8 and a.getpx(*other) != c:
            c = snow_shade
        a.px(x, y, c)


# The snowman with his broom, drawn by hand, lit from the upper left: a big round head, W the
# snow, g its grey shade, B the blue rim on the side away from the moon and under each ball; K
# coal (two eyes, a smile, the buttons) and the black top hat, d and w its rims and sheen, L and
# R the scarf, its band and the mitten, l a sprig of holly; o the tapered carrot (Y where the
# moon catches it), the stick arms and the broom's handle, Y and y the straw.
SNOWMAN = [
    "................dddddddddd..............",
    "................ddwddddKKd..............",
    "................ddwddddKKd..............",
    "................ddwddddKKd..............",
    "................ddwddddKKd..............",
    "................RLRRRRRllR..............",
    "................RLRRRRRrRR.........o....",
    ".............wwwwwwdddddddddd......o....",
    ".................WWWWWWW...........o....",
    "...............WWWWWWWWWWW.........o....",
    "..............WWWWWWWWWWWWg........o....",
    "..............WWWWWWWWWWWWW........o....",
    ".............WWWWdKWWWWdKWgg.......o....",
    ".............WWWWKKWWWWKKggg.......o....",
    ".............WWWWWWWWWWWgggB.......o....",
    ".............WWWWWWWWooogggB.......o....",
    ".............WWWWWWWWYYYoooB.......o....",
    ".............WWWWWWWWWoooooooo.....o....",
    "..............WWKWWWWWggggB........o....",
    "....o..........WWKWWWggggK.........o....",
    "..o.o...........WWWKgKgKB..........o....",
    "oo.o............WWWgWggW..........LLL...",
    "....o.......LLLLLLLLLLLLRRRRR.....LLR...",
    ".....o.o....LLLLLLLLLLLLRRRRR....oRo....",
    "......oo....RLLRRRRRRRRRRRRRR...o..o....",
    ".......oo..WWLLRRWWWWWWWWWWgg..o...o....",
    ".........o.WWLLRRWWWKKWWWWggg.o....o....",
    "..........ogWLLRRWWWWWWWWgggg......o....",
    "...........gWLLRRWWWWWWWggggB......o....",
    "...........gWLLRRWWWWWWgggggB......o....",
    "............gLLRRWWWKKgggggB.......o....",
    ".............LRLRWWWWgggggB........o....",
    "..............ggWWWWggggBB.........o....",
    ".............gggggggggggWWW........o....",
    "...........gWWWWWWWWWWWWWWWWW......o....",
    "..........gWWWWWWWWWWWWWWWWWWg.....o....",
    ".........gWWWWWWWWWWWWWWWWWWggg....o....",
    ".........gWWWWWWWWWWKKWWWWWgggg..RRRRR..",
    ".........gWWWWWWWWWWWWWWWWggggg...YyYy..",
    "........gWWWWWWWWWWWWWWWWggggggB.YyYyYy.",
    ".........gWWWWWWWWWWWWWWggggggB..yYyYyY.",
    ".........gWWWWWWWWWWWWWgggggggB.yYyYyYyY",
    ".........gWWWWWWWWWWWWgggggggBB.YyYyYyYy",
    "..........gWWWWWWWWWWWWgggggBB.YyYyYyYyY",
    "...........gggWWWWWWWWgggggBB..yYyYyYyYy",
    ".............gggWWWWWggggBBgggyYyYyYyYyY",
    "..............gggggggggggggggggggggg....",
]
SNOWMAN_KEY = {"W": WHITE, "g": GREY, "B": BLUE, "K": BLACK, "L": LRED, "R": RED, "o": BROWN,
               "d": DGREY, "w": GREY, "l": LGREEN, "r": LRED, "Y": YELLOW, "y": BROWN}


@screen("XMAS0007")
def xmas0007():
    """A snowman in the field at night, broom in hand, and a sign of greeting; firs either
    side and the hills behind."""
    a = Art("XMAS0007", 10, ground=BLUE)
    # the night sky plain down to the snowy hills, a grey lee under their crest
    def hills(x):
        return 31 + 2.5 * math.sin(x * 0.06 + 1.2) + 1.5 * math.sin(x * 0.15)
    a.fill_px(lambda x, y: y < hills(x), BLACK, (0, 0, 79, 40))
    a.fill_px(lambda x, y: y >= hills(x), WHITE, (0, 20, 79, 49))
    for x in range(80):
        y = math.ceil(hills(x + 0.5) - 0.5) + 2 + (x * 7) % 3 // 2
        a.rect_px(x, y, x, y + 1 + round(math.sin(x * 0.4)), GREY)
    m.snow_ground(a, 42, amp=1.5, waves=((0.07, 0.3), (0.16, 1.1)))
    # the near field's edge against the hills: a grey lee wandering across
    for x in range(80):
        y = round(41.5 - 1.5 * (math.sin(0.07 * x + 0.3) + math.sin(0.16 * x + 1.1)) / 2)
        a.px(x, y, GREY)
    # firs, no two alike: a stand on the left, a pair under the sign, small ones far off on
    # the hills in darker greens
    for x, top, h, w, seed in ((50, 26, 10, 6, 1), (57, 29, 8, 5, 2), (21, 27, 11, 6, 4)):
        spruce(a, x, top, h, w, seed=seed, lit=GREEN, dark=GREEN, deep=BLACK, snow=GREY,
               snow_shade=GREY)
    for x, top, h, w, seed, lean, n in ((8, 11, 35, 15, 3, 0.0, 6), (18, 27, 18, 10, 7, 0.6, 3),
                                        (1, 30, 16, 6, 11, -0.4, 3),
                                        (68, 30, 15, 9, 5, 0.0, 3),
                                        (74, 21, 26, 10, 9, -0.5, 5)):
        spruce(a, x, top, h, w, seed=seed, lean=lean, tiers=n, deep=GREEN, snow_shade=WHITE)
    # the signpost
    a.rect_px(63, 24, 64, 46, BROWN)
    a.rect_px(64, 24, 64, 46, RED)
    a.frame(6, 52, 12, 76, YELLOW, BROWN, "double", fill=BROWN)
    a.center(8, "Happy Holidays", YELLOW, BROWN, left=52, right=76)
    a.center(9, "from Frosty", WHITE, BROWN, left=52, right=76)
    a.center(10, "& Quillmere", WHITE, BROWN, left=52, right=76)
    for c in range(53, 76):
        a.cell(5, c, "▄", WHITE, a.ground(5, c))
    # a rule under the greeting and over the foot of the board, and icicles hanging from its
    # lower edge
    for r in (7, 11):
        for c in range(55, 74):
            a.cell(r, c, "─", RED, BROWN)
        a.cell(r, 64, "♦", YELLOW, BROWN)
    for x, n in ((53, 2), (56, 1), (58, 3), (61, 1), (66, 2), (69, 1), (71, 3), (74, 1)):
        for y in range(24, 24 + n):
            a.px(x, y, WHITE if y < 26 else LCYAN)
    # the moon over the far hills
    m.moon(a, 9, 6, 3.5, color=WHITE, shade=GREY)
    m.sky_stars(a, 30, 1, 8, seed=51, avoid=[(4, 50, 13, 80)])
    m.snowflakes(a, 50, 1, 20, seed=52, fgs=(WHITE, GREY, LCYAN), only_on=(BLACK, BLUE))
    # his shadow on the snow, thrown to the right, and a blue rim where he stands on white
    for y in range(45, 50):
        for x in range(20, 62):
            if ((x - 40) / 20) ** 2 + ((y - 48.5) / 2.6) ** 2 < 1 and a.getpx(x, y) in (WHITE, GREY):
                a.px(x, y, BLUE)
    outline_sprite(a, 13, 2, SNOWMAN, BLUE, only="WgB")
    a.sprite(13, 2, SNOWMAN, SNOWMAN_KEY)
    return a


def smoke_curl(a, x, y, drift, length=12):
    """Smoke going up from the chimney mouth under (x, y): one unbroken wisp that curls as it
    rises and leans with the wind (drift -1 left, 1 right), two pixels thick near the stack;
    grey over the snow and the night, dark grey over grey."""
    last = None
    for i in range(length):
        cx = x + drift * (0.35 * i + 1.2 * math.sin(i * 0.55)) + 0.5
        xs = [round(cx)]
        if last is not None:
            step = 1 if xs[0] > last else -1
            xs = list(range(last, xs[0], step)) + xs if abs(xs[0] - last) > 1 else xs
        if i < 5:
            xs.append(round(cx) + drift)
        for px in xs:
            under = a.getpx(px, y - i) if 0 <= px < 80 and y - i >= 0 else None
            if under is None or under in (GREEN, LGREEN, YELLOW):
                continue
            a.px(px, y - i, DGREY if under == GREY or (i > 7 and under == BLACK) else GREY)
        last = round(cx)


# The village church, drawn by hand, the moon on its right: the tower at the west end with its
# spire and gold cross (Y), the long nave under snow (W) with tall lit windows between
# buttresses, the porch and its door (b) in the middle, the lower chancel at the east end. g the
# stone in the light, d its shaded faces, K the shadow under the eaves.
CHURCH = [
    ".......Y.............................",
    "......YYY............................",
    ".......Y.............................",
    ".......g.............................",
    "......Wgd............................",
    "......ggd............................",
    "......ggd............................",
    ".....Wggdd...........................",
    ".....gggdd...........................",
    "....Wgggddd..........................",
    "...WWWWWWgg..........................",
    "...ggggggdd..........................",
    "...ggYYggdd..........................",
    "...ggYYggdd..........................",
    "...ggWWggddWWWWWWWWWWWWWWWWWg........",
    "...ggggggddWWWWWWWWWWWWWWWWWg........",
    "...ggggggddWWWgWWWWWgWWWWWgWg........",
    "...ggggggddgggggggggggggggggg........",
    "...ggYYggddKKKKKKKKWWKKKKKKKKWWWWWWW.",
    "...ggYYggddgWgWggWWWWWWggWgWgWWWWWWW.",
    "...ggWWggddggYYgggggggdggYYggggggggg.",
    "...ggggggdddgYYgdggbbgddgYYgdKKKKKKK.",
    "...ggggggdddgYYgdggbbgddgYYgdggYYggd.",
    "...ggggggdddgYYgdggbbgddgYYgdggYYggd.",
    "...ggggggdddgWWgdggbbgddgWWgdggWWggd.",
    "...ggggggdddggggdggbbgddggggdggggggd.",
]
CHURCH_KEY = {"Y": YELLOW, "g": GREY, "d": DGREY, "W": WHITE, "K": BLACK, "b": BROWN}


def village_house(a, x0, base, fw, ew, wh, rh, front, front_dark, end, end_dark, roof=WHITE,
                  roof_shade=GREY, mirror=False, chimney=0.3, door=True, windows=2):
    """A house of the village standing on y = base: its long front fw pixels wide, its gable
    end ew wide on the right (on the left with mirror), walls wh high and the roof rh above
    them, deep in snow, outlined dark against the snow and the hills behind, the eaves hung with
    icicles over their shadow; lit windows with bars and snowy sills, a door, a stone chimney on
    the slope. Returns the pixel over the chimney's mouth."""
    px = {}
    yt = base - wh + 1                      # the walls' top row, even, so each colour has its cells
    ye = yt - 2                             # the eave's snow
    yr = ye - rh                            # the ridge
    apex = fw + (ew - 1) / 2
    for y in range(yr, ye + 1):
        t = (y - yr) / max(1, ye - yr)
        rk = round(apex + (fw - 1 - apex) * t)
        for u in range(rk - fw - 1, rk + 1):            # the front slope in snow
            px[u, y] = roof_shade if u == rk or y == yr else roof
        px[rk - fw - 2, y] = BLACK
        lo, hi = round(apex + (fw - apex) * t), round(apex + (fw + ew - 1 - apex) * t)
        for u in range(lo, hi + 2):                     # the gable under its snowy rake
            if (u, y) not in px:
                px[u, y] = roof_shade if u >= hi else end
        px[hi + 2, y] = BLACK
    for u in range(round(apex) - fw - 2, round(apex) + 2):
        px[u, yr - 1] = BLACK
    for u in range(-1, fw + ew + 1):                     # the eave's shadow, icicles in it
        if u < fw:
            px[u, yt - 1] = roof if u % 3 == 1 else BLACK
    plinth = base - (1 if wh >= 10 else 0)
    for y in range(yt, base + 1):
        for u in range(fw):
            px[u, y] = front if y < plinth else front_dark
        for u in range(fw, fw + ew):
            px[u, y] = end if y < plinth else end_dark
        for u in range(fw, fw + ew):
            if y - 1 < yt and (u, y - 1) in px and px[u, y - 1] == BLACK:
                px[u, y - 1] = end
    # the windows: lit, a bar down the middle and across, snow on the sill and its shadow below
    def window(u0, y0, w=3, h=4):
        for y in range(y0, y0 + h):
            for u in range(u0, u0 + w):
                px[u, y] = BROWN if (u == u0 + w // 2 or y == y0 + 1) and w > 2 else YELLOW
        for u in range(u0 - 1, u0 + w + 1):
            px[u, y0 + h] = WHITE
            px[u, y0 + h + 1] = front_dark if u < fw else end_dark
    dx = fw // 2 - 1 if door else None
    spots = [1, fw - 4] if windows == 2 else [fw // 2 - 1]
    for u0 in spots:
        if dx is None or u0 + 3 < dx - 1 or u0 - 1 > dx + 3:
            window(u0, yt + 2)
    if ew >= 6:
        window(fw + (ew - 3) // 2, yt + 2)
    if ew >= 5 and rh >= 6:
        for y in range(ye - 3, ye - 1):
            px[round(apex), y] = YELLOW
    if door:
        for y in range(base - 6, base + 1):
            for u in range(dx - 1, dx + 4):
                px[u, y] = BLACK if u in (dx - 1, dx + 3) or y == base - 6 else BROWN
        px[dx + 2, base - 3] = YELLOW
        px[dx + 1, base - 5] = GREEN
    # the chimney, lit on its left, snow on its cap
    cu = round(chimney * fw) + (rh // 2) // 2
    cy = yr + rh // 2
    big = rh >= 6
    for y in range(yr - (3 if big else 2), cy + 1):
        px[cu, y], px[cu + 1, y] = GREY, DGREY
        if big:
            px[cu + 2, y] = DGREY
    for u in range(cu - 1, cu + (4 if big else 3)):
        px[u, yr - (4 if big else 3)] = WHITE
    width = fw + ew
    for (u, y), c in px.items():
        a.px(x0 + (width - 1 - u if mirror else u), y, c)
    mu = cu + 1
    return x0 + (width - 1 - mu if mirror else mu), yr - (5 if big else 4)


def hill_layer(a, crest, lit, shade, top_y, light=None, rim=None, box=(0, 79)):
    """A layer of snowy hills below crest(x): lit faces in lit, those turned from the moon in
    shade as light(x, y) says; rim the colour of the crest's top pixel on the lit faces."""
    for x in range(box[0], box[1] + 1):
        y0 = math.ceil(crest(x + 0.5) - 0.5)
        for y in range(max(top_y, y0), 50):
            on = light is None or light(x + 0.5, y + 0.5)
            a.px(x, y, (rim if rim is not None and y == y0 and on else lit) if on else shade)


def humps(peaks, foot):
    """The crest of a row of hills, each (x, y, half width): the highest of them at each x."""
    def crest(x):
        return min(py + (foot - py) * (abs(x - hx) / half) ** 1.3 for hx, py, half in peaks)

    def light(x, y):
        hx, py, half = min(peaks, key=lambda p: p[1] + (foot - p[1]) * (abs(x - p[0]) / p[2])
                           ** 1.3)
        u = x - hx + 0.1 * (y - py) + 1.2 * math.sin(y * 0.9 + hx)
        # a gully down the lit face, a spur down the shaded one
        gully = abs(u + 0.45 * half + 0.5 * (y - py)) < 0.8 and y > py + 3
        spur = abs(u - 0.4 * half - 0.6 * (y - py)) < 0.7 and y > py + 2
        return (u < 0 and not gully) or spur
    return crest, light


def soften(a, r0, r1, pairs, steps="░", c0=1, c1=80):
    """Where a plain cell of one colour of a pair meets one of the other across, the darker
    one's side takes steps of shade in the two (░ unless told), so the light turns along the
    edge."""
    def plain(r, c):
        ch, fg, bg = a.ch[r - 1][c - 1], a.fg[r - 1][c - 1], a.bg[r - 1][c - 1]
        return bg if ch == 0x20 else fg if ch == 0xDB else None
    for r in range(r0, r1 + 1):
        for c in range(c0, c1):
            here, right = plain(r, c), plain(r, c + 1)
            for light, dark in pairs:
                if here == light and right == dark:
                    for k, ch in enumerate(steps):
                        if plain(r, c + 1 + k) != dark:
                            break
                        a.cell(r, c + 1 + k, ch, light, dark)
                elif here == dark and right == light:
                    for k, ch in enumerate(steps):
                        if plain(r, c - k) != dark:
                            break
                        a.cell(r, c - k, ch, light, dark)


# Cottages far off on the rise, drawn by hand, their gables towards us: the roof in snow (W),
# its slope turned from the moon grey (g), outlined (K) against the snow behind; walls in the
# light (L) and in shade (R), darker than the houses near, lit windows (Y), a stone chimney (d),
# a grey shadow on the snow.
COTTAGE_FAR = [
    "......dd...",
    "....K.dd...",
    "...KWKdd...",
    "..KWWWggK..",
    ".KWWWWgggK.",
    "KWWWWWggggK",
    "KKKKKKKKKKK",
    ".LLLLRRRRR.",
    ".LYYLRYYRR.",
    ".LYYLRYYRR.",
    ".LLLLRRRRR.",
    ".gggggggggg",
]
COTTAGE_FAR_KEY = {"W": WHITE, "g": GREY, "K": BLACK, "L": RED, "R": BROWN, "Y": YELLOW,
                   "d": DGREY}


def outline_sprite(a, x, y, rows, edge, only=None):
    """A pixel of edge round the sprite about to go at (x, y) (round its pixels of the keys in
    only, if given), wherever it borders something other than the night, so the figure stands
    off the snow behind it."""
    for j, row in enumerate(rows):
        for i, ch in enumerate(row):
            if ch == "." or only is not None and ch not in only:
                continue
            for di, dj in ((-1, 0), (1, 0), (0, -1), (0, 1)):
                u, v = i + di, j + dj
                inside = 0 <= v < len(rows) and 0 <= u < len(rows[v]) and rows[v][u] != "."
                px, py = x + u, y + v
                if not inside and 0 <= px < 80 and 0 <= py < 50 and a.getpx(px, py) != BLACK:
                    a.px(px, py, edge)


@screen("XMAS0013")
def xmas0013():
    """The village on Christmas Eve: the church on its knoll at the end of a winding lane, snowy
    hills behind it, their faces turned from the moon in blue shade, cottages on the rise
    beyond and two houses near, their windows lit and their chimneys smoking, the carol's first
    line in a clear sky."""
    a = Art("XMAS0013", 2, ground=BLACK)
    a.disc(6, 7, 5, WHITE)
    a.disc(3.6, 5.8, 4.6, BLACK)
    # the far hills: grey in the moonlight, blue where they turn away, a rim of snow on top
    far, far_lit = humps(((14, 20, 18), (32, 18, 24), (56, 17, 22), (84, 19, 20)), 40)
    hill_layer(a, far, BLUE, BLUE, 12, rim=LCYAN)
    # the rise on the right where the cottages stand, white, its right flank grey
    def rise(x):
        return 30 + 0.01 * (x - 58) ** 2 + 0.7 * math.sin(x * 0.3)
    hill_layer(a, rise, WHITE, GREY, 20, lambda x, y: x < 66 + 1.6 * (y - 30), box=(44, 79))
    a.sprite(50, 20, COTTAGE_FAR, COTTAGE_FAR_KEY)
    a.sprite(66, 21, [row[:-1] for row in COTTAGE_FAR[2:]], COTTAGE_FAR_KEY)
    # the church's knoll, lit white, its flank falling away to the right in grey
    def knoll(x):
        return 27.4 + 8 * (max(0.0, abs(x - 30) - 17) / 12) ** 2

    hill_layer(a, knoll, WHITE, GREY, 20, lambda x, y: x < 43 + 1.5 * (y - 28))
    outline_sprite(a, 10, 2, CHURCH, BLACK)
    a.sprite(10, 2, CHURCH, CHURCH_KEY)
    # the near field, its crest in the lee grey
    def near(x):
        return 38.5 + 1.2 * math.sin(x * 0.11 + 0.6) + 0.6 * math.sin(x * 0.27)
    hill_layer(a, near, WHITE, WHITE, 30, rim=GREY)
    door_x, door_y = 29.5, 27
    # the lane from the foot of the picture up to the church porch, narrowing as it goes
    path = ((40, 50, 14), (45, 44, 9), (40, 38, 5), (30, 32, 3), (door_x, door_y + 1, 2))
    for (xa, ya, wa), (xb, yb, wb) in zip(path, path[1:]):
        for y in range(ya, yb - 1, -1):
            t = (ya - y) / (ya - yb)
            t = t * t * (3 - 2 * t)
            xc, wc = xa + (xb - xa) * t, wa + (wb - wa) * t
            for x in range(round(xc - wc / 2), round(xc + wc / 2)):
                a.px(x, y, GREY)
            # its edges trodden soft: a pixel either side mixed with the snow
            for x in (round(xc - wc / 2) - 1, round(xc + wc / 2)):
                if y < 50 and (x + y) % 2 == 0 and a.getpx(x, y) == WHITE:
                    a.px(x, y, GREY)
    for x, top, h, w, seed in ((3, 15, 14, 6, 21), (45, 21, 10, 6, 22)):
        spruce(a, x, top, h, w, seed=seed)
    smokes = [village_house(a, 2, 47, 15, 7, 10, 6, LRED, RED, RED, BROWN, roof=DGREY,
                            roof_shade=BLACK),
              village_house(a, 58, 47, 15, 6, 10, 6, BROWN, BROWN, RED, RED, mirror=True,
                            chimney=0.6, roof=DGREY, roof_shade=BLACK)]
    # the houses' shadows on the snow, thrown to the right
    for x0, x1, y in ((24, 29, 47),):
        for x in range(x0, x1 + 1):
            if a.getpx(x, y) == WHITE:
                a.px(x, y, GREY)
    for sx, sy in smokes:
        smoke_curl(a, sx, sy, 1, length=7)
    # the lee of the drifts in the fields: long grey arcs
    for x0, x1, y0 in ((49, 62, 42), (20, 34, 37), (48, 60, 35)):
        for x in range(x0, x1 + 1):
            t = (x - x0) / (x1 - x0)
            if t > 0.75:
                continue
            y = round(y0 - 2.5 * math.sin(math.pi * t))
            if a.getpx(x, y) == WHITE and a.getpx(x, y - 1) == WHITE and a.getpx(x, y + 1) == WHITE:
                a.px(x, y, GREY)
                # the hollow fading out below it
                if (x + y) % 2 == 0 and t < 0.6 and y < 47 and a.getpx(x, y + 2) == WHITE:
                    a.px(x, y + 1, GREY)
    # picket fences either side of the lane's foot, snow on the rails; a lamp by the bend
    for x0, x1, y0 in ((27, 34, 45), (46, 53, 45)):
        for x in range(x0, x1 + 1):
            a.px(x, y0 + 1, BROWN)
            a.px(x, y0 + 3, BROWN)
        for x in range(x0, x1 + 1, 3):
            # each post pointed, its shadow on the snow to its right
            a.rect_px(x, y0 - 1, x, y0 + 4, BROWN)
            a.px(x + 1, y0 + 4, GREY)
            if x + 1 <= x1:
                a.px(x + 1, y0 + 2, GREY)
    # the lamp: a lantern under a pointed cap on an iron post, its shadow on the snow
    lx = 36
    a.sprite(lx - 2, 30, ["..K..", ".KdK.", "KdddK", "KKKKK", ".YYY.", ".YYY.", ".KdK."] +
             ["..d.."] * 7 + [".ddd.", ".dddg"], {"K": BLACK, "d": DGREY, "Y": YELLOW,
                                                  "g": GREY})
    # the star over the town, its rays long across and shorter up and down
    a.sprite(23, 0, ["....b....", "....Y....", "....Y....", "...YYY...", "bYYYYYYYb",
                    "...YYY...", "....Y....", "....Y....", "....b...."],
             {"Y": YELLOW, "b": BROWN})
    m.sky_stars(a, 45, 1, 9, seed=61, avoid=[(1, 33, 6, 74), (1, 22, 5, 33), (1, 13, 4, 22),
                                              (1, 1, 7, 12)])
    a.center(3, "O little town of Bethlehem,", WHITE, left=36, right=64)
    a.center(4, "how still we see thee lie!", LCYAN, left=36, right=64)
    return a
