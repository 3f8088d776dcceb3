"""Pieces that several screens share: skies, snow, holly, candles, bells, trees, gifts."""

import math
import random

from draw import (ASPECT, BLACK, GREEN, RED, BROWN, GREY, DGREY, LGREEN, LCYAN, LRED, LMAGENTA,
                  YELLOW, WHITE)


def sky_stars(art, n, r0, r1, seed=1, on=BLACK, c0=1, c1=80, avoid=()):
    """Stars of several sizes over the plain cells of background on, outside the boxes
    (r0, c0, r1, c1) of avoid."""
    rng = random.Random(seed)
    for _ in range(n * 4):
        if n <= 0:
            break
        r, c = rng.randint(r0, r1), rng.randint(c0, c1)
        if art.ch[r - 1][c - 1] != 0x20 or art.bg[r - 1][c - 1] != on:
            continue
        if any(b[0] <= r <= b[2] and b[1] <= c <= b[3] for b in avoid):
            continue
        art.cell(r, c, rng.choice("··∙∙.*+"), rng.choice([WHITE, GREY, GREY, YELLOW, LCYAN]))
        n -= 1


def night_sky(art, r0, r1, top, bottom, base, stars=40, seed=1, avoid=(), stars_to=None):
    """Turns the plain cells of colour base into a sky, dark above row r0, that lightens
    toward the horizon at row r1, and scatters stars over its dark part. Draw the scene on
    base first."""
    if r0 > 1:
        art.vshade(1, r0 - 1, 1, 80, top, top, only=base)
    art.vshade(r0, r1, 1, 80, top, bottom, only=base)
    sky_stars(art, stars, 1, stars_to or r1, seed, on=top, avoid=avoid)


def twinkle(art, row, col, fg=WHITE, big=False):
    """A sparkle: a bright point, with short rays when big."""
    art.mark(row, col, "☼" if big else "*", fg)
    if big:
        art.mark(row, col - 1, "─", GREY)
        art.mark(row, col + 1, "─", GREY)
        art.mark(row - 1, col, "│", GREY)
        art.mark(row + 1, col, "│", GREY)


def snow_ground(art, base_y, amp=2.0, waves=((0.08, 0.0), (0.19, 1.3)), color=WHITE,
                shade=None, x0=0, x1=79):
    """Snow up to the bottom of the canvas below a wavy line; with shade, the rising edges of
    its drifts in that colour."""
    rows = 2 * art.rows

    def h(x):
        return base_y - amp * sum(math.sin(k * x + p) for k, p in waves) / len(waves)
    for x in range(x0, x1 + 1):
        top = h(x)
        slope = h(x + 1) - h(x - 1)
        for y in range(int(math.ceil(top)), rows):
            art.px(x, y, shade if (shade is not None and y - top < 1.0 and slope > 0.35)
                   else color)
    return h


def drifts(art, runs, prints=()):
    """Shape in a snowfield: for each run (row, first column, last column, phase) the lee of a
    drift, a grey edge wandering a row up and down with a few shaded cells under it; and
    footprints, (row, col) cells with a grey half, turn about."""
    def on_snow(r, c):
        return 1 <= c <= 80 and 1 <= r <= art.rows and art.ch[r - 1][c - 1] == 0xDB \
            and art.fg[r - 1][c - 1] == WHITE

    for r0, c0, c1, phase in runs:
        for c in range(c0, c1 + 1):
            r = r0 + round(0.7 * math.sin(c * 0.21 + phase))
            if on_snow(r, c):
                art.cell(r, c, "▀", WHITE, GREY)
                if on_snow(r + 1, c) and (c - c0) % 3 == 1:
                    art.cell(r + 1, c, "▓", WHITE, GREY)
    for i, (r, c) in enumerate(prints):
        if on_snow(r, c):
            art.cell(r, c, "▀" if i % 2 else "▄", WHITE, GREY)


def holly_leaf(art, x, y, length, angle, color=GREEN, edge=LGREEN, vein=None):
    """A holly leaf: three spikes a side, its stem at (x, y), lit on its upper half."""
    ca, sa = math.cos(angle), math.sin(angle)

    def to_px(u, v):
        return x + (u * ca - v * sa) / ASPECT, y + (u * sa + v * ca)

    profile = ((0.0, 0.03), (0.12, 0.12), (0.26, 0.25), (0.4, 0.15), (0.55, 0.26), (0.7, 0.14),
               (0.84, 0.2), (0.94, 0.07), (1.05, 0.0))
    side = [(t * length, w * length) for t, w in profile]
    upper = [to_px(u, -w) for u, w in side]
    lower = [to_px(u, w) for u, w in reversed(side)]
    art.polygon(upper + lower, color)
    art.polygon(upper + [to_px(u, 0) for u, _ in reversed(side)], edge)
    if vein is not None:
        for i in range(1, int(length)):
            px_, py_ = to_px(i, 0)
            art.px(round(px_), round(py_), vein)


def berries(art, x, y, n=3, color=LRED, shade=RED):
    """A cluster of holly berries round (x, y), each two pixels square and lit at its top
    left, set a little apart so that each reads as one berry."""
    for dx, dy in ((-3, -1), (1, -1), (-1, 1), (-5, 1), (3, 1))[:n]:
        art.rect_px(x + dx, y + dy, x + dx + 1, y + dy + 1, shade)
        art.px(x + dx, y + dy, color)
        art.px(x + dx + 1, y + dy, color)


def holly(art, x, y, size=6, n_berries=3, leaf=GREEN, edge=LGREEN, berry=LRED, spread=0.0):
    """A sprig: two leaves fanned out from one point (a third up the middle when size allows)
    and a cluster of berries where they meet."""
    for ang in (math.pi + 0.35 + spread, -0.35 - spread):
        holly_leaf(art, x, y, size, ang, leaf, edge)
    if n_berries:
        berries(art, x, y - 1, n_berries, berry)


# A sprig of holly drawn by hand: three glossy leaves fanned from one point, each outlined (K),
# lit (L) on the half toward the upper left and dark (G) on the other, the midrib between them,
# sharp spines along both edges; three round berries (r, in shade R) below, each with a white
# glint (W). The berries' tops fall on even rows, so a glint shares its cell with the outline.
HOLLY_SPRIG = [
    "..................KK..................",
    "....K............KLGK............K....",
    ".KKKLK..........KLLGGK..........KLKKK.",
    "KLLKLLK.K.......KLLGGK.......K.KLLKLLK",
    "KGLLLLKKLK.....KLLLGGGK.....KLKKLLLLGK",
    ".KGLLLLLLK.....KLLLGGGK.....KLLLLLLGK.",
    "..KGGLLLLLK.K..KLLLGGGK..K.KLLLLLGGK..",
    "...KGGLLLLKKLKKLLLLGGGGKKLKKLLLLGGK...",
    "...KGGGGLLLKLK.KLLLGGGK.KLKLLLGGGGK...",
    "...KGGGGGLLLLLKKLLLGGGKKLLLLLGGGGGK...",
    "....KKGKGGLLLLKLLLLGGGGKLLLLGGKGKK....",
    "......KKGGGLLLLKLLLGGGKLLLLGGGKK......",
    ".......KGGGGGLLLKLLGGKLLLGGGGGK.......",
    ".......KGKGGGGLLLKLGKLLLGGGGKGK.......",
    "........K.KKGGGGLKLGKLGGGGKK.K........",
    "...........KGGGGGLKKLGGGGGK...........",
    "...........KGKKKKKKKKKKKKGK...........",
    "............KKWrrRKKWrrRKK............",
    ".............KrrrRKKrrrRK.............",
    ".............KrrRRKKrrRRK.............",
    ".............KRRRKKKKRRRK.............",
    "..............KKKWrrRKKK..............",
    "................KrrrRK................",
    "................KrrRRK................",
    "................KRRRRK................",
    ".................KKKK.................",
]
# the same, smaller: spines two or three a side
HOLLY_SPRIG_SMALL = [
    ".............KK.............",
    "..K.........KLGK.........K..",
    ".KLK.K.....KLLGGK.....K.KLK.",
    "KLLLKLK....KLLGGK....KLKLLLK",
    "KGLLLLK.K.KLLLGGGK.K.KLLLLGK",
    ".KGLLLLKLKKLLLGGGKKLKLLLLGK.",
    "..KGGLLLLK.KLLGGK.KLLLLGGK..",
    "..KGGGLLLLKLLLGGGKLLLLGGGK..",
    "...KKGGGLLKKLLGGKKLLGGGKK...",
    "....KGGGGLLLKLGKLLLGGGGK....",
    "....KGGKGGLLKLGKLLGGKGGK....",
    ".....KKKGGGGLKKLGGGGKKK.....",
    ".......KGGKKKKKKKKKGK.......",
    "........KKWrrRKWrrRK........",
    ".........KrrrRKrrrRK........",
    ".........KrrRRKrrRRK........",
    ".........KRRKKKKRRRK........",
    "..........KKWrrRKKK.........",
    "...........KrrrRK...........",
    "...........KrrRRK...........",
    "...........KRRRRK...........",
    "............KKKK............",
]
HOLLY_KEY = {"K": BLACK, "L": LGREEN, "G": GREEN, "W": WHITE, "r": LRED, "R": RED}


def holly_sprig(art, x, y, small=False, mirror=False, key=None):
    """The hand-drawn sprig with its top left at (x, y) (y taken down to a cell's top row, so
    that no two bright colours meet in a cell); small for the smaller drawing, mirror to turn
    it left for right, key to recolour it (say, the outline). Returns its width and height."""
    rows = HOLLY_SPRIG_SMALL if small else HOLLY_SPRIG
    if mirror:
        rows = [r[::-1] for r in rows]
    art.sprite(x, y - y % 2, rows, {**HOLLY_KEY, **(key or {})})
    return len(rows[0]), len(rows)


def garland(art, y0, x0, x1, sag=2.5, period=16, bulbs=(LRED, YELLOW, LCYAN, LMAGENTA),
            seed=3, thick=2):
    """A pine garland looped between hooks every period pixels, its needles light and dark,
    a coloured bulb hanging from the low point of each loop."""
    rng = random.Random(seed)
    for x in range(x0, x1 + 1):
        t = ((x - x0) % period) / period
        y = y0 + sag * math.sin(math.pi * t)
        for yy in range(int(y0), int(round(y)) + thick + 1):
            if yy < y - 1.2 and rng.random() < 0.5:
                continue
            art.px(x, yy, LGREEN if rng.random() < 0.3 else GREEN)
    for i, x in enumerate(range(x0 + period // 2, x1 + 1, period) if bulbs else ()):
        y = round(y0 + sag) + thick + 1
        c = bulbs[i % len(bulbs)]
        art.px(x, y, GREY)
        art.rect_px(x - 1, y + 1, x + 1, y + 2, c)
        art.px(x, y + 3, c)


def flame(art, x, y, size=1.0):
    """A candle flame on the wick at (x, y): two pixels wide at its foot with a white-hot
    heart, narrowing to a tip; taller when size is above 1. The wick is charred brown, so that
    the flame sits on the candle and does not float over a dark gap."""
    art.px(x, y, BROWN)
    for dy, c in ((1, YELLOW), (2, WHITE), (3, YELLOW)) + (((4, YELLOW),) if size > 1.0 else ()):
        art.px(x, y - dy, c)
        art.px(x + 1, y - dy, c)
    if size > 1.2:
        # a large flame swells about its heart and draws up to a point
        for dy in (2, 3):
            art.px(x - 1, y - dy, YELLOW)
            art.px(x + 2, y - dy, YELLOW)
        art.px(x + 1, y - 5, YELLOW)


def glow(art, row, col, on, rx=6.0, ry=3.0, inner=BROWN, outer=None, rays=False):
    """Light spreading round a bright point at (row, col): light shade over the plain cells
    of background on within an ellipse, stronger near the middle. With rays, only a few short
    beams up, down and to the sides, in outer (else inner), in place of a haze."""
    for r in range(int(row - ry) - 1, int(row + ry) + 2):
        for c in range(int(col - rx) - 1, int(col + rx) + 2):
            d = math.hypot((c - col) / rx, (r - row) / ry)
            rr, cc = r - 1, c - 1
            if d > 1 or not art.inside(rr, cc):
                continue
            if art.ch[rr][cc] != 0x20 or art.bg[rr][cc] != on:
                continue
            if rays:
                if d < 0.3:
                    continue
                if round(r) == round(row) and d < 0.95:
                    art.cell(r, c, "─" if d < 0.6 else "·", outer or inner, on)
                elif round(c) == round(col) and d < 0.95:
                    art.cell(r, c, "│" if d < 0.6 else "·", outer or inner, on)
                continue
            if d < 0.4:
                art.cell(r, c, "▒", inner, on)
            elif d < 0.75:
                art.cell(r, c, "░", inner, on)
            elif outer is not None:
                art.cell(r, c, "░", outer, on)


def candle(art, x, y_top, y_bottom, width=4, wax=LRED, wax_shade=RED, flame_size=1.0,
           glow_on=None):
    """A lit candle: the stick from y_top to y_bottom lit from the left, a drip of wax, and a
    flame above; when glow_on (the background's colour) is given, its light round the flame."""
    for y in range(y_top, y_bottom + 1):
        for i in range(width):
            c = wax_shade if i == width - 1 else wax
            if i == 0 and y > y_top:
                c = WHITE if wax != WHITE else wax
            art.px(x + i, y, c)
    art.px(x + width - 2, y_top + 1, wax_shade)
    mid = x + (width - 2) // 2
    flame(art, mid, y_top - 1, flame_size)
    if glow_on is not None:
        glow(art, (y_top - 4) // 2 + 1, mid + 1, glow_on, rx=5 + width / 2, ry=3)


def bell(art, cx, top, height, tilt=0.0, body=YELLOW, shade=BROWN, light=WHITE, mouth=BLACK,
         clapper=GREY):
    """A hand bell hanging from (cx, top), swung by tilt radians: a round crown, a waist, and
    a lip flaring out on both sides alike, the dark mouth inside the lip's rim and the
    clapper's ball hanging from its middle. Lit from the left: a white gleam, the yellow
    body, a shaded (yellow on brown) step, then brown at the right edge."""
    ca, sa = math.cos(tilt), math.sin(tilt)

    def local(px, py):
        dx, dy = (px - cx) * ASPECT, py - top
        u = dx * ca + dy * sa
        v = -dx * sa + dy * ca
        return u / height, v / height

    def half(v):
        if v < 0 or v > 0.95:
            return -1
        if v < 0.24:
            return 0.04 + 0.2 * math.sqrt(max(0.0, 1 - ((0.24 - v) / 0.24) ** 2))
        if v < 0.6:
            return 0.24 + 0.03 * (v - 0.24) / 0.36
        if v < 0.84:
            return 0.27 + 0.19 * ((v - 0.6) / 0.24) ** 2
        return 0.46

    def in_mouth(u, v):
        return abs(u) <= 0.34 and v > 0.9

    def in_clapper(u, v):
        return math.hypot(u * 1.2, v - 1.03) <= 0.075 or (abs(u) < 0.03 and 0.9 < v < 1.0)

    def in_body(u, v):
        return abs(u) <= half(v)

    def tone(u, v):
        """0 gleam, 1 body, 2 the shaded step, 3 shade."""
        h = half(v)
        k = u / h if h > 0 else 0
        if v > 0.84:
            return 1 if k < 0.55 else 3
        if -0.62 < k < -0.34 and 0.06 < v < 0.82:
            return 0
        if k > 0.72:
            return 3
        if k > 0.38:
            return 2
        return 1

    def colour(px, py):
        u, v = local(px, py)
        if in_clapper(u, v) and (v > 0.95 or in_mouth(u, v)):
            return clapper
        if in_mouth(u, v):
            return mouth
        return (light, body, body, shade)[tone(u, v)]

    def inside(px, py):
        u, v = local(px, py)
        return in_body(u, v) or in_clapper(u, v)
    r = height * 1.3
    box = (cx - r, top - 2, cx + r, top + r)
    art.fill_px(inside, colour, box)
    # the shaded step between the lit body and its dark edge: whole cells of yellow on brown
    for row in range(max(0, int(top) // 2 - 1), min(art.rows, int(top + r) // 2 + 1)):
        for col in range(max(0, int(cx - r)), min(80, int(cx + r) + 1)):
            ok = True
            for py in (2 * row + 0.5, 2 * row + 1.5):
                u, v = local(col + 0.5, py)
                if not in_body(u, v) or in_mouth(u, v) or tone(u, v) != 2:
                    ok = False
            if ok:
                art.ch[row][col], art.fg[row][col], art.bg[row][col] = 0xB1, body, shade
    # the loop it hangs by
    art.px(round(cx), top - 1, shade)


def bow(art, cx, cy, size=4, color=LRED, shade=RED, tails=True):
    """A ribbon bow tied at (cx, cy): two round loops with their insides in shade, a knot, and
    two tails hanging down and out."""
    s = size
    if tails:
        for side in (-1, 1):
            art.polygon([(cx, cy), (cx + side * 1.3 * s / ASPECT, cy + 2.1 * s),
                         (cx + side * 0.5 * s / ASPECT, cy + 1.9 * s), (cx, cy + 0.8)], color)
            art.px(round(cx + side * 1.1 * s / ASPECT), round(cy + 1.8 * s), shade)
    for side in (-1, 1):
        lx, ly, rx, ry = cx + side * 1.15 * s / ASPECT, cy - 0.25 * s, 1.2 * s / ASPECT, 0.75 * s
        art.fill_px(lambda x, y: ((x - lx) / rx) ** 2 + ((y - ly) / ry) ** 2 <= 1,
                    lambda x, y: shade if y > ly + 0.45 * ry else color,
                    (lx - rx - 1, ly - ry - 1, lx + rx + 1, ly + ry + 1))
    art.rect_px(round(cx) - 1, round(cy) - 1, round(cx), round(cy), shade)


def present(art, x0, y0, x1, y1, paper, paper_shade, ribbon, ribbon_shade=None, depth=0):
    """A wrapped box with a ribbon cross and a small bow on its lid. With depth, its lid and
    its right side show, the side in the paper's shade, drawn depth pixels back."""
    ribbon_shade = ribbon if ribbon_shade is None else ribbon_shade
    mid = (x0 + x1) // 2
    for i in range(1, depth + 1):
        band = y0 + (y1 - y0) // 2 - i
        for y in range(y0 - i, y1 - i + 1):
            art.px(x1 + i, y, ribbon_shade if y == band else paper_shade)
        for x in range(x0 + i, x1 + i + 1):
            art.px(x, y0 - i, ribbon if x in (mid + i, mid + 1 + i) else paper)
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            c = paper_shade if (x == x1 and not depth) or y == y1 else paper
            if x in (mid, mid + 1) or y in (y0 + (y1 - y0) // 2,):
                c = ribbon_shade if (x == x1 and not depth) or y == y1 else ribbon
            art.px(x, y, c)
    bm, by = mid + depth // 2, y0 - depth
    for x, y in ((bm - 1, by - 2), (bm + 2, by - 2), (bm - 2, by - 2), (bm + 3, by - 2),
                 (bm - 1, by - 1), (bm, by - 1), (bm + 1, by - 1), (bm + 2, by - 1)):
        art.px(x, y, ribbon)
    # the knot between the loops, in the ribbon's shade, so that no hole shows through
    art.px(bm, by - 2, ribbon_shade)
    art.px(bm + 1, by - 2, ribbon_shade)


def fir(art, cx, top, height, width, color=GREEN, edge=LGREEN, snow=None, trunk=BROWN,
        tiers=4):
    """A fir of stacked tiers, its tip at (cx, top) and its trunk's foot at top + height; its
    left edges catch the light, and snow lies along the tiers' lower edges when snow is a
    colour. Returns the y of the lowest branches."""
    tier_h = height * 0.8 / tiers
    spans = []
    for i in range(tiers):
        y0 = top + i * tier_h * 0.85
        y1 = y0 + tier_h * 1.5
        spans.append((y0, y1, width / 2 * (0.35 + 0.65 * (i + 1) / tiers)))

    def inside(px, py):
        return any(y0 <= py <= y1 and abs(px - cx) <= half * (py - y0) / (y1 - y0)
                   for y0, y1, half in spans)

    def colour(px, py):
        if snow is not None and not inside(px, py + 1.2):
            return snow
        return edge if not inside(px - 1.2, py) or (px < cx and not inside(px - 2.2, py + 0.6)) \
            else color
    base = spans[-1][1]
    tw = max(2, round(width / 9))
    art.fill_px(inside, colour, (cx - width / 2 - 1, top, cx + width / 2 + 1, base))
    # the trunk goes up under the snow of the lowest branches to meet the green
    x0 = round(cx - tw / 2)
    for y in range(int(base) - 2, int(top + height) + 1):
        for x in range(x0, x0 + tw):
            if art.getpx(x, y) not in (color, edge):
                art.px(x, y, trunk)
    return base


def ornaments(art, cx, top, height, width, colors, n=12, seed=5, tiers=4):
    """Baubles scattered over a fir drawn with the same measures."""
    rng = random.Random(seed)
    placed = 0
    tries = 0
    while placed < n and tries < 500:
        tries += 1
        y = rng.uniform(top + 3, top + height * 0.82)
        x = rng.uniform(cx - width / 2, cx + width / 2)
        col = art.getpx(int(x), int(y))
        if col not in (GREEN, LGREEN):
            continue
        # keep inside the fir: both neighbours across must be green too
        if art.getpx(int(x) - 1, int(y)) not in (GREEN, LGREEN) or \
           art.getpx(int(x) + 1, int(y)) not in (GREEN, LGREEN):
            continue
        art.px(int(x), int(y), colors[placed % len(colors)])
        placed += 1


def snowflakes(art, n, r0, r1, c0=1, c1=80, seed=7, chars="*∙·", fgs=(WHITE, GREY),
               only_on=None):
    """Falling snow: single characters over plain cells (over cells of background only_on,
    when given)."""
    rng = random.Random(seed)
    for _ in range(n * 3):
        if n <= 0:
            break
        r, c = rng.randint(r0, r1), rng.randint(c0, c1)
        rr, cc = r - 1, c - 1
        if art.ch[rr][cc] != 0x20:
            continue
        if only_on is not None and art.bg[rr][cc] not in only_on:
            continue
        art.cell(r, c, rng.choice(chars), rng.choice(fgs))
        n -= 1


def moon(art, cx, cy, r, color=YELLOW, shade=BROWN, crescent=False, sky=None):
    art.disc(cx, cy, r, color)
    for dx, dy, rr in ((-0.3, -0.2, 0.25), (0.35, 0.3, 0.18), (0.1, -0.5, 0.12)):
        art.disc(cx + dx * r / ASPECT, cy + dy * r, rr * r, shade)
    if crescent and sky is not None:
        art.disc(cx + r * 0.45, cy - r * 0.2, r * 0.85, sky)


def petal(art, x, y, length, angle, width=0.3, color=LRED, light=None, vein=None, tip=1.0):
    """A smooth pointed leaf or bract from (x, y) outward along angle; its upper half in light
    when given, a vein down the middle when given."""
    ca, sa = math.cos(angle), math.sin(angle)

    def local(px, py):
        dx, dy = (px - x) * ASPECT, py - y
        return dx * ca + dy * sa, -dx * sa + dy * ca

    def half(u):
        t = min(1.0, max(0.0, u / length))
        return length * width * math.sin(math.pi * t ** tip) ** 0.9

    def inside(px, py):
        u, v = local(px, py)
        return 0 <= u <= length and abs(v) <= half(u)

    def colour(px, py):
        u, v = local(px, py)
        if vein is not None and abs(v) < 0.55 and 0.15 * length < u < 0.85 * length:
            return vein
        if light is not None and v < -0.2 * half(u):
            return light
        return color
    r = length + 2
    art.fill_px(inside, colour, (x - r, y - r, x + r, y + r))


def poinsettia(art, cx, cy, size, turn=0.0, leaves=True):
    """A poinsettia seen from above: green leaves behind, an outer ring of dark red bracts, an
    inner ring of bright ones, and the small yellow and green flowers at the heart."""
    if leaves:
        for i in range(5):
            a = turn + math.pi / 5 + i * 2 * math.pi / 5
            petal(art, cx, cy, size * 1.25, a, 0.28, GREEN, LGREEN, GREEN)
    for i in range(7):
        a = turn + i * 2 * math.pi / 7
        petal(art, cx, cy, size, a, 0.27, RED, LRED, RED)
    for i in range(6):
        a = turn + math.pi / 6 + i * 2 * math.pi / 6
        petal(art, cx, cy, size * 0.62, a, 0.3, LRED, LRED, RED)
    for dx, dy, c in ((0, 0, YELLOW), (-1, -1, LGREEN), (1, -1, YELLOW), (-1, 1, YELLOW),
                      (1, 1, LGREEN), (0, -2, YELLOW), (0, 2, GREEN), (-2, 0, YELLOW),
                      (2, 0, YELLOW)):
        art.px(round(cx + dx), round(cy + dy), c)


def house(art, x0, base, w, h, wall=RED, wall_shade=None, roof=BROWN, snow=WHITE, lit=YELLOW,
          chimney=True, smoke=GREY, door=BROWN, windows=2, roof_h=None, ridge=0, upper=0,
          shutters=None):
    """A cottage standing on y = base: walls, a pitched roof with snow along it, a door with a
    lit window either side, and a chimney, smoking when smoke is a colour. ridge gives the roof
    a flat top that many pixels either side of the middle (a hipped roof), upper a row of that
    many small windows upstairs, shutters a colour beside the downstairs windows."""
    top = base - h
    roof_h = roof_h or max(3, w // 3)
    wall_shade = wall if wall_shade is None else wall_shade
    art.rect_px(x0, top, x0 + w - 1, base, wall)
    art.rect_px(x0 + w - 1, top, x0 + w - 1, base, wall_shade)
    mid = x0 + (w - 1) / 2
    run = (w + 3) / 2 - ridge
    art.polygon([(x0 - 2, top + 0.5), (mid + 0.5 - ridge, top - roof_h),
                 (mid + 0.5 + ridge, top - roof_h), (x0 + w + 1, top + 0.5)], roof)

    def slope(x):
        out = max(0.0, abs(x + 0.5 - (mid + 0.5)) - ridge)
        return round(top - roof_h * (1 - out / run))
    cx = round(x0 + w * 0.72)
    # snow lying along the roof's slopes, but not where the stack stands on the roof
    for x in range(x0 - 2, x0 + w + 2):
        if not (chimney and cx <= x <= cx + 1):
            art.px(x, slope(x), snow)
    if chimney:
        for x in (cx, cx + 1):
            art.rect_px(x, top - roof_h, x, slope(x), wall_shade)
        art.rect_px(cx, top - roof_h - 1, cx + 1, top - roof_h - 1, snow)
        if smoke is not None:
            for i, (dx, dy) in enumerate(((0, -3), (1, -4), (1, -5), (2, -6), (2, -7), (1, -8),
                                          (2, -9))):
                art.px(cx + dx, top - roof_h + dy, smoke if i < 5 else DGREY)
    # the door in the middle, a lit window either side of it
    dx = x0 + (w - 3) // 2
    art.rect_px(dx, base - 5, dx + 2, base, door)
    art.px(dx + 2, base - 2, YELLOW)
    if lit is not None and windows:
        for wx in (x0 + 1, x0 + w - 3):
            if wx + 1 < dx - 0 or wx > dx + 2:
                art.rect_px(wx, base - 5, wx + 1, base - 3, lit)
                art.rect_px(wx, base - 2, wx + 1, base - 2, snow)
                if shutters is not None:
                    art.rect_px(wx - 1, base - 5, wx - 1, base - 3, shutters)
                    art.rect_px(wx + 2, base - 5, wx + 2, base - 3, shutters)
    if lit is not None and upper:
        step = w / upper
        for i in range(upper):
            ux = round(x0 + step * (i + 0.5) - 0.5)
            art.rect_px(ux, top + 1, ux, top + 2, lit)


def reindeer(art, x, y, nose=BLACK, body=BROWN, antler=YELLOW, leap=0):
    """A reindeer flying to the right, its back at (x, y): legs stretched out fore and aft,
    antlers up, a harness with a bell."""
    art.ellipse(x + 4.5, y + 1, 4.5, 1.8, body)
    art.polygon([(x + 7, y + 0.5), (x + 9.5, y - 3), (x + 11, y - 2.5), (x + 9, y + 1.5)], body)
    art.ellipse(x + 11, y - 3, 1.8, 1.1, body)
    art.px(x + 13, y - 3, nose)
    art.px(x + 11, y - 4, BLACK)          # the eye
    # antlers
    art.line(x + 10, y - 4, x + 9, y - 8, antler)
    art.line(x + 9, y - 6, x + 7, y - 8, antler)
    art.line(x + 11, y - 4, x + 12, y - 7, antler)
    # legs in the flying gallop: the forelegs bent at the knee and reaching ahead, the hind
    # legs stretched out behind, each pair a pixel apart, dark hooves at their ends
    for knee, foot in (((x + 9, y + 3), (x + 11, y + 3 - leap)),
                       ((x + 7, y + 4), (x + 9, y + 5 - leap))):
        art.line(x + 7, y + 2, *knee, body)
        art.line(*knee, *foot, body)
        art.px(*foot, DGREY)
    for knee, foot in (((x, y + 3), (x - 3, y + 3 + leap)),
                       ((x + 2, y + 4), (x - 1, y + 5 + leap))):
        art.line(x + 2, y + 2, *knee, body)
        art.line(*knee, *foot, body)
        art.px(*foot, DGREY)
    art.px(x - 1, y, WHITE)               # the tail
    art.rect_px(x + 5, y - 1, x + 5, y + 2, RED)
    art.px(x + 5, y + 3, YELLOW)


def sleigh(art, x, y, santa=True):
    """Santa's sleigh, its runners' foot at (x, y) and its nose to the right: a red body with
    a curled front and gold trim, Santa at the reins, a sack of toys behind him."""
    # runners
    art.line(x - 1, y, x + 17, y, YELLOW)
    art.px(x + 18, y - 1, YELLOW)
    art.px(x + 19, y - 2, YELLOW)
    art.px(x - 2, y - 1, YELLOW)
    for sx in (x + 3, x + 13):
        art.line(sx, y - 1, sx, y - 2, YELLOW)
    # body
    art.polygon([(x - 1, y - 9), (x + 3, y - 9), (x + 5, y - 6), (x + 14, y - 6), (x + 17, y - 9),
                 (x + 19, y - 8), (x + 17, y - 3), (x + 1, y - 3)], RED)
    art.polygon([(x + 1, y - 8), (x + 3, y - 8), (x + 5, y - 5), (x + 14, y - 5),
                 (x + 16, y - 4), (x + 2, y - 4)], LRED)
    art.line(x + 1, y - 3, x + 17, y - 3, YELLOW)
    art.px(x + 19, y - 9, YELLOW)
    art.px(x + 18, y - 10, YELLOW)
    if santa:
        # the sack behind him, toys peeping out
        art.ellipse(x + 2, y - 11, 3, 3.2, BROWN)
        art.px(x + 1, y - 14, YELLOW)
        art.px(x + 3, y - 15, LGREEN)
        art.px(x + 2, y - 15, LRED)
        # Santa facing his team: the hat's fur, his face and the beard each fill whole cells
        # (y - 20 is a cell's top row), so that no two bright colours share one
        art.sprite(x + 4, y - 20, SANTA, {"R": RED, "r": LRED, "W": WHITE, "g": GREY,
                                         "K": BLACK, "Y": YELLOW, "m": LMAGENTA})


SANTA = [
    "....RRRRR.....",
    "...RRRRRRRRW..",
    "..RRRRRRRRRRR.",
    "..WWWWWWWWWW..",
    "..rrrrrrrrrr..",
    "..rrKrRRrKrr..",
    "..WWWWWWWWWW..",
    ".WWWWWWWWWWWW.",
    ".RWWWgWWgWWWR.",
    "RRgWWWWWWWWRRR",
    "RRRWWWWWWWRRWW",
    "RRRRgWWWgRRRKK",
    "KKKKKKYKKKKK..",
    "RRRRRRYRRRRR..",
]


def snowman(a, cx, cy, k=1.0):
    """A snowman, his middle at (cx, cy): three balls of snow shaded on the right, coal eyes
    and buttons, a carrot nose, a red scarf, a black hat and twig arms."""
    balls = ((cy + 11 * k, 8 * k), (cy, 6 * k), (cy - 8.5 * k, 4.5 * k))
    for by, r in balls:
        a.disc(cx, by, r, WHITE)
    for by, r in balls:
        # a crescent of shade on the lower right, where the ball turns from the light
        a.fill_px(lambda x, y, by=by, r=r: ((x - cx) * ASPECT) ** 2 + (y - by) ** 2 <= r * r
                  and ((x - cx) * ASPECT + 0.35 * r) ** 2 + (y - by + 0.3 * r) ** 2 > r * r,
                  GREY, (cx - r, by - r, cx + r, by + r))
    # the bottom ball's lower rim in grey too, so that it stands clear of the snow it sits on
    by, r = balls[0]
    a.fill_px(lambda x, y: y > by + 0.3 * r and r - 1.3 < math.hypot((x - cx) * ASPECT, y - by) <= r,
              GREY, (cx - r, by, cx + r, by + r))
    head = round(cy - 8.5 * k)
    for dy in ((-2, 1, 4) if k > 0.8 else (-1, 2)):
        a.px(cx, round(cy + dy * k), BLACK)
    a.px(cx - 2, head - 1, BLACK)
    a.px(cx + 1, head - 1, BLACK)
    a.px(cx, head + 1, BROWN)
    a.px(cx + 1, head + 1, BROWN)
    a.rect_px(round(cx - 5 * k), round(cy - 5 * k), round(cx + 5 * k), round(cy - 4 * k), LRED)
    a.rect_px(cx + 2, round(cy - 4 * k), cx + 3, round(cy + 1 * k), LRED)
    hat = round(cy - 12.5 * k)
    a.rect_px(round(cx - 6 * k), hat, round(cx + 6 * k), hat, DGREY)
    a.rect_px(round(cx - 3.5 * k), round(hat - 6 * k), round(cx + 3.5 * k), hat - 1, DGREY)
    a.rect_px(round(cx - 3.5 * k), hat - 1, round(cx + 3.5 * k), hat - 1, RED)
    a.line(round(cx - 6 * k), cy, round(cx - 12 * k), round(cy - 5 * k), BROWN)
    a.line(round(cx + 6 * k), cy, round(cx + 12 * k), round(cy - 5 * k), BROWN)
    if k > 0.8:
        for s in (-1, 1):      # a fork in each twig
            a.line(round(cx + s * 10 * k), round(cy - 3.5 * k), round(cx + s * 12 * k),
                   round(cy - 3 * k), BROWN)


def gold(height):
    """Banner letters lit from above: white at the top, then gold; in tall letters the last
    pixel row brown, a bevel under feet and bars that stay gold, so that an L's foot or an
    E's lower arm is never drawn in the dim colour alone."""
    def colour(x, y):
        if y < max(1, height // 7):
            return WHITE
        return BROWN if height >= 14 and y == height - 1 else YELLOW
    return colour


def centred_banner(a, y, text, color, scale=(1, 1), bold=False, shadow=None, shadow_at=(1, 1),
                   x0=0, x1=79):
    """Block letters centred between the pixel columns x0 and x1."""
    w = a.big_width(text, scale, bold=bold)
    x = x0 + (x1 - x0 + 1 - w) // 2
    a.big_text(x, y, text, color, scale, shadow=shadow, shadow_at=shadow_at, bold=bold)
    return x, w


def wreath(a, cx, cy, r_out, r_in, seed=3, bow_size=4, bow_color=YELLOW, bow_shade=BROWN):
    """A wreath of fir: a ring of needles twisted round it in light and dark bands, its outer
    edge tufted, clusters of berries round it and a bow at its foot."""
    rng = random.Random(seed)

    def polar(x, y):
        dx, dy = (x - cx) * ASPECT, y - cy
        return math.hypot(dx, dy), math.atan2(dy, dx)

    def inside(x, y):
        d, t = polar(x, y)
        return r_in < d <= r_out + 0.7 * math.sin(14 * t)

    def colour(x, y):
        d, t = polar(x, y)
        u = (d - r_in) / (r_out - r_in)
        band = (t * 14 / (2 * math.pi) + u * 1.2) % 1.0
        if u > 0.85 or u < 0.12:
            return GREEN
        return LGREEN if band < 0.45 else GREEN
    a.fill_px(inside, colour, (cx - r_out - 2, cy - r_out - 2, cx + r_out + 2, cy + r_out + 2))
    rm = (r_out + r_in) / 2
    for i in range(5):
        t = -math.pi / 2 + (i + 0.5) * 2 * math.pi / 6
        x, y = round(cx + rm * math.cos(t) / ASPECT), round(cy + rm * math.sin(t))
        # three berries, a pixel apart, on the needles
        for dx, dy in ((-1, 0), (1, 0), (0, 2))[:3 if rng.random() < 0.6 else 2]:
            a.px(x + dx, y + dy, LRED)
    bow_tie(a, cx, cy + r_out - 0.5, bow_size, bow_color, bow_shade)


def bow_tie(a, cx, cy, size, color, shade):
    """A ribbon bow seen flat: two loops as triangles meeting at the knot, their insides in
    shade, and two tails falling from the knot."""
    s = size
    for side in (-1, 1):
        tip = cx + side * 2.2 * s / ASPECT
        a.polygon([(cx, cy - 0.3), (tip, cy - 1.1 * s), (tip, cy + 0.9 * s)], color)
        a.polygon([(cx + side * 0.9 * s / ASPECT, cy - 0.1), (tip - side * 0.6, cy - 0.5 * s),
                   (tip - side * 0.6, cy + 0.4 * s)], shade)
        for i in range(1, round(1.8 * s) + 1):
            a.px(round(cx + side * (0.5 + i * 0.45)), round(cy + 0.6 + i), color)
    a.rect_px(round(cx) - 1, round(cy) - 1, round(cx), round(cy), color)
    a.px(round(cx), round(cy) - 1, shade)
