"""Greeting cards, title and closing screens."""

import math
import random

import font
import motifs as m
from draw import (Art, ASPECT, BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY, DGREY, LGREEN,
                  LCYAN, LRED, LMAGENTA, YELLOW, WHITE)
from registry import screen
from draw import ragged as m_ragged
from draw import DIM


def corner_holly(a, inset=3, size=9, low=None):
    """Sprigs of holly in the four corners of the screen, their leaves turned inward; the
    lower two of size low when given, with a third leaf between the two when that is large."""
    bottom = 2 * a.rect[2] - 1
    for x, y, dx, dy in ((inset + 3, inset + 2, 1, 1), (79 - inset - 3, inset + 2, -1, 1),
                         (inset + 3, bottom - inset - 2, 1, -1),
                         (79 - inset - 3, bottom - inset - 2, -1, -1)):
        n = size if dy > 0 or low is None else low
        for ang in (0.2, 1.25) + ((0.72,) if n >= 13 else ()):
            m.holly_leaf(a, x, y, n, math.atan2(dy * math.sin(ang), dx * math.cos(ang)))
        m.berries(a, x, y, 4 if n >= 11 else 3)


# A holly leaf drawn by hand, lying along the top of the card's frame: its stem (B) at the
# left, three spines a side tapering to its tip, outlined (K), lit (L) above its midrib and
# dark (G) below it. Turned on its side it runs down the frame's side.
CORNER_LEAF = [".......K....K...K...",
               "......KLK..KLK.KLK..",
               ".....KLLLKKLLLKLLLK.",
               "...BBLLLLLLLLLLLLLLK",
               "...BBGGGGGGGGGGGGGK.",
               ".....KGGGKKGGGKGGK..",
               "......KGK..KGK.K....",
               ".......K............"]
# the leaf along the foot, a spine shorter, clear of the line of words above it
CORNER_LEAF_SHORT = [".......K....K...",
                     "......KLK..KLK..",
                     ".....KLLLKKLLLK.",
                     "...BBLLLLLLLLLLK",
                     "...BBGGGGGGGGGK.",
                     ".....KGGGKKGGK..",
                     "......KGK..K....",
                     ".......K........"]
CORNER_LEAF_KEY = {"L": LGREEN, "G": GREEN, "B": BROWN, "K": BLACK}
# a round berry, outlined, lit at its upper left with a glint
CORNER_BERRY = [".KKK.", "KWrrK", "KrrRK", "KrRRK", ".KKK."]
CORNER_BERRY_KEY = {"r": LRED, "R": RED, "K": BLACK, "W": WHITE}


def holly_corners(a):
    """A sprig of holly over each corner of the frame: one leaf along the top or foot, one
    down the side, and three round berries where their stems meet, each lit at its upper
    left."""
    def sideways(leaf):
        return ["".join(row[y] for row in leaf) for y in range(len(leaf[0]))]
    h = 2 * a.rect[2]
    for fx, fy in ((False, False), (True, False), (False, True), (True, True)):
        pix = {}
        # the lower sprigs' side leaves a spine shorter too, clear of the second line of words
        down = sideways(CORNER_LEAF_SHORT if fy else CORNER_LEAF)

        def put(x, y, c):
            pix[(79 - x if fx else x, h - 1 - y if fy else y)] = c
        for rows, turned in ((CORNER_LEAF_SHORT if fy else CORNER_LEAF, fy), (down, fx)):
            # a leaf turned over keeps its lit half toward the upper left
            key = dict(CORNER_LEAF_KEY, L=GREEN, G=LGREEN) if turned else CORNER_LEAF_KEY
            for dy, row in enumerate(rows):
                for dx, k in enumerate(row):
                    if k != ".":
                        put(dx, dy, key[k])
        for bx, by in ((1, 1), (6, 4), (2, 7)):
            for dy, row in enumerate(CORNER_BERRY):
                for dx, k in enumerate(row):
                    if k != ".":
                        # the glint stays at the berry's upper left whichever corner it is in
                        put(bx + (4 - dx if fx else dx), by + (4 - dy if fy else dy),
                            CORNER_BERRY_KEY[k])
        settle(a, pix, strong=(WHITE, LRED))


def capped_gold(x, y):
    """Gold letters two pixels to a font row, set on an odd pixel row so that each row's two
    pixels fall in two cells: a cap of snow one pixel deep, and the top arms gold under it."""
    return WHITE if y < 1 else (BROWN if y == 13 else YELLOW)


@screen("qmr2")
def qmr2():
    """The closing card: Season's Greetings from Quillmere."""
    a = Art("qmr2", 9, rect=(1, 1, 24, 80), ground=RED)
    # the card's paper embossed with a lattice of small diamonds
    for r in range(3, 23):
        for c in range(4, 78):
            if (c + 2 * r) % 8 == 0 and r % 2 == 1:
                a.cell(r, c, "♦", BROWN, RED)
    a.frame(1, 1, 24, 80, YELLOW, RED, "double")
    a.frame(2, 3, 23, 78, BROWN, RED, "single")
    # the words in the middle, clear of the frame, the holly and the lines below
    m.centred_banner(a, 7, "SEASON'S", capped_gold, (1, 2), bold=True, shadow=BLACK)
    m.centred_banner(a, 23, "GREETINGS", capped_gold, (1, 2), bold=True, shadow=BLACK)
    a.center(20, "─── from all of us at ───", WHITE)
    a.center(21, "Q U I L L M E R E", WHITE)
    a.center(22, "Peace, joy and good health to you and yours", YELLOW)
    holly_corners(a)
    return a


CLOTH = [LRED, RED, BLACK]
# The velvet of the curtains, crease to crest: (glyph, foreground, background) of a cell.
VELVET = [(0x20, BLACK, BLACK), (0xB1, RED, BLACK), (0xB2, RED, BLACK), (0x20, RED, RED),
          (0xB0, LRED, RED), (0xB1, LRED, RED), (0xB2, LRED, RED), (0xDB, LRED, BLACK)]
# where the folds of a curtain part, across its width from the wings to the stage
FOLDS = [0.0, 0.3, 0.64, 1.0]


def curtains(a, tie_y=31, tie_x=8, opening=21, folds=3):
    """Velvet stage curtains tied back to either side: folds that gather to the tie and fan
    out again to the boards, lit from the stage, under a valance of three swags with a gold
    fringe."""
    floor = 2 * a.rect[2] - 4

    def edge(y):
        # the inner edge of the left curtain: from the top to the tie, then out to the floor
        if y >= tie_y:
            return tie_x + (y - tie_y) * 0.45
        t = y / tie_y
        return opening - (opening - tie_x) * math.sin(t * math.pi / 2) ** 0.8

    def inside(x, y):
        return x <= edge(y) and y < floor

    def tone(x, y):
        # each fold a rounded band: dark in its crease, rising through the shades to a lit
        # crest a little toward the stage, the folds of uneven widths; where the cloth is
        # gathered narrow the folds lose their depth, so that they do not break into a check
        e = edge(y) + 1
        p = min(0.999, max(0.0, x / e))
        i = max(k for k in range(folds) if FOLDS[k] <= p)
        q = (p - FOLDS[i]) / (FOLDS[i + 1] - FOLDS[i])
        b = (0.5 - 0.5 * math.cos(2 * math.pi * q ** 0.8)) ** 0.8 * (0.85 + 0.15 * p)
        depth = min(1.0, (FOLDS[i + 1] - FOLDS[i]) * e / 4)
        return 3 + (b * (len(VELVET) - 1) - 3) * depth

    def velvet(t):
        return VELVET[round(min(len(VELVET) - 1, max(0, t)))]

    for row in range(floor // 2):
        for col in range(41):
            x = col + 0.5
            ys = (2 * row, 2 * row + 1)
            if abs(2 * row + 1 - tie_y) < 2:
                # the cloth gathered in the tie, under the cord
                for y in ys:
                    if x <= edge(y):
                        a.px(col, y, RED if math.sin(x * 1.3) < 0.6 else BLACK)
                continue
            ins = [x <= edge(y + 0.5) for y in ys]
            if all(ins):
                a.ch[row][col], a.fg[row][col], a.bg[row][col] = velvet(tone(x, 2 * row + 1))
                continue
            for k, y in enumerate(ys):
                if ins[k]:
                    a.px(col, y, velvet(tone(x, y + 0.5))[1])
                elif x <= edge(y + 0.5) + 1:
                    a.px(col, y, LRED)          # the inner hem, in the stage's light
    for r in range(a.rows):                      # the right curtain the left one's mirror
        for c in range(40, 80):
            a.ch[r][c], a.fg[r][c], a.bg[r][c] = a.ch[r][79 - c], a.fg[r][79 - c], a.bg[r][79 - c]
    # the tie-backs: a gold cord round the gathered cloth, a tassel hanging from its knot
    key = {"y": YELLOW, "b": BROWN, "w": WHITE}
    for side in (1, -1):
        rows = TIEBACK if side > 0 else [r[::-1] for r in TIEBACK]
        w = len(TIEBACK[0])
        x = 0 if side > 0 else 80 - w
        # where the gold meets the lit cloth in a cell, the cloth takes its shade
        settle(a, {(x + dx, tie_y - 1 + dy): key[k] for dy, row in enumerate(rows)
                   for dx, k in enumerate(row) if k != "."}, strong=(WHITE, YELLOW))
    # the valance: a pleated pelmet under a gold braid, three swags hung from it, each lit
    # where it bellies out, with a gold fringe along its edge and a tassel where two meet
    for row in range(2):
        for col in range(80):
            b = 0.5 + 0.5 * math.cos(2 * math.pi * (col + 1) / 6)
            a.ch[row][col], a.fg[row][col], a.bg[row][col] = velvet(b * (len(VELVET) - 1))

    def swag(x):
        u = (x + 0.5) / 80 * 3 % 1
        return u, 5 + 3.6 * math.sin(math.pi * u)

    # each swag in bands of whole pixels that follow its hem: red under the braid, a lit
    # crest, a dark crease, a second crest, the hem in shade; gathered dark at its ends
    for x in range(80):
        u, bottom = swag(x)
        belly = math.sin(math.pi * u)
        depth = round(bottom) - 5 + 1
        for y in range(5, round(bottom) + 1):
            v = (y - 5) / depth
            if belly < 0.3 or y == round(bottom):
                colour = BLACK if belly < 0.15 else RED
            elif 0.2 <= v < 0.42:
                colour = LRED
            elif 0.5 <= v < 0.66 and belly > 0.55:
                colour = BLACK
            elif 0.66 <= v < 0.9:
                colour = LRED
            else:
                colour = RED
            a.px(x, y, colour)
    fringe = {}
    for x in range(80):
        fringe[(x, 4)] = YELLOW if x % 2 else BROWN
        yb = round(swag(x)[1]) + 1
        fringe[(x, yb)] = YELLOW
        if x % 2 == 0:
            fringe[(x, yb + 1)] = YELLOW
    settle(a, fringe, strong=(YELLOW,))
    for x in (0, 26, 53, 79):
        a.sprite(x - 1, 5, [".y.", "yyy", "yby", ".y.", "y.y"], {"y": YELLOW, "b": BROWN})


# A 4 x 4 ordered dither: the order in which the pixels of a block take the next colour.
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def dither_px(a, inside, tone, ramp, box, soft=1.0):
    """Fills a shape pixel by pixel from the colours of ramp (light to dark) by its tone (0
    light, 1 dark), stepping between two neighbours in an ordered dither of half blocks, which
    a VGA draws whole across the cell: no stripes. soft is the part of each step that is
    dithered; the rest is plain colour."""
    x0, y0, x1, y1 = box
    n = len(ramp) - 1
    for y in range(max(0, int(y0)), min(2 * a.rows - 1, int(y1)) + 1):
        for x in range(max(0, int(x0)), min(79, int(x1)) + 1):
            if not inside(x + 0.5, y + 0.5):
                continue
            t = min(1.0, max(0.0, tone(x + 0.5, y + 0.5))) * n
            i = min(n, int(t))
            f = min(1.0, max(0.0, (t - i - 0.5) / soft + 0.5))
            if i < n and f > (BAYER[y % 4][x % 4] + 0.5) / 16:
                i += 1
            a.px(x, y, ramp[i])


# The N of the stage's title, its diagonal running the height of the letter.
STAGE_GLYPHS = {"N": ["##...##", "###..##", "####.##", "##.####", "##..###", "##...##",
                      "##...##"]}

# A tie-back: a twisted gold cord round the gathered cloth, and the tassel that hangs from its
# knot, its head lit, its fringe falling in threads.
# The tie-back from its top pixel row (an even one): a twisted gold cord round the curtain, a
# knot at its edge and a tassel, drawn so that no gold pixel shares its cell with the bright
# red of the cloth.
TIEBACK = ["ybybybybbyyb.",
           "bybybybybyyyb",
           "........byyyb",
           "........bbyb.",
           "..........b..",
           ".........yyb.",
           "........yyyyb",
           "........bbbbb",
           ".......yyybbb",
           ".......yybybb",
           "......yyybybb",
           "......y.y.b.b"]


@screen("qmrend2")
def qmrend2():
    a = Art("qmrend2", 11, ground=BLACK, rect=(1, 1, 24, 80))
    # the spotlight's pool on the backcloth: plain blue where the words stand, its rim
    # fading into the dark
    cx, cy, rx, ry = 40, 25, 28.5, 21

    def spot(x, y):
        # deeper below its middle, so that the pool meets the boards broad and not in a point
        return math.hypot((x - cx) / rx, (y - cy) / (ry if y < cy else 1.45 * ry))
    # the rim a cell at a time: dense, medium and light shade of blue over the dark, each step
    # a cell wide measured across the rim
    for row in range(24):
        for col in range(80):
            x, y = col + 0.5, 2 * row + 1.0
            gx = (spot(x + 1, y) - spot(x - 1, y)) / 2
            gy = (spot(x, y + 2) - spot(x, y - 2)) / 2
            d = (spot(x, y) - 0.98) / max(1e-6, math.hypot(gx, gy))
            if d < -1.5:
                a.cell(row + 1, col + 1, " ", BLUE, BLUE)
            elif d < 1.5:
                a.cell(row + 1, col + 1, "▓▒░"[round(d + 1.5) if d + 1.5 < 2.5 else 2], BLUE,
                       BLACK)
    curtains(a)
    card_banner(a, 13, "THE END", capped_gold, (1, 2), shadow=BLACK, glyphs=STAGE_GLYPHS)
    a.center(16, "Happy New Year to you all:", WHITE, BLUE)
    a.center(17, "we will see you again in 1993!", WHITE, BLUE)
    a.center(19, "Pictures, carols and program", LCYAN, BLUE)
    a.center(20, "by the members of Quillmere", LCYAN, BLUE)
    a.center(21, "December 1992", YELLOW, BLUE)
    # the stage: boards running back under the curtains, a warm pool where the spotlight
    # falls, the footlights set in its front edge
    for c in range(1, 81):
        top, low = abs(c - 40.5) < 13 + m_ragged(c), abs(c - 40.5) < 18 + m_ragged(c + 7)
        ch = "█" if top and low else ("▄" if low else ("▀" if top else " "))
        a.cell(23, c, ch, YELLOW, BLACK if top and low else BROWN)
        a.cell(24, c, "▀" if (c - 4) % 8 == 0 else " ", YELLOW, BROWN)
    return a


def cottage(a, cx, base):
    """A log cottage seen gable on, snow thick on its roof and overhanging the eaves, a lit
    window in the gable and one either side of the door, a chimney on the right-hand slope,
    the snow drifted against its walls; cx its middle, base the pixel row of its foot."""
    top = base - 19
    # the chimney first, so that the roof's snow laps round its foot
    a.rect_px(cx + 5, top + 1, cx + 7, top + 8, RED)
    for y in range(top + 2, top + 8, 2):
        a.px(cx + 5 + (y // 2) % 2 * 2, y, BLACK)
    a.rect_px(cx + 4, top, cx + 8, top, WHITE)
    # the gable: brown boards under a roof of snow three pixels thick, running out past the
    # walls at the eaves
    for i in range(11):
        y = top + 1 + i
        half = 1 + 1.4 * i
        for x in range(round(cx - half), round(cx + half) + 1):
            d = half - abs(x - cx)
            if d < 2.6 or i == 10:
                a.px(x, y, WHITE if x <= cx or d < 1.4 else GREY)
            else:
                a.px(x, y, BROWN if (y - top) % 3 else BLACK)
    a.rect_px(cx - 1, top + 5, cx, top + 6, YELLOW)           # the gable's window
    for x in range(cx - 13, cx + 14, 3):                       # icicles under the eaves
        a.px(x, top + 12, LCYAN)
    # the walls: logs, a dark line between each two
    for y in range(top + 12, base + 1):
        for x in range(cx - 9, cx + 10):
            a.px(x, y, BLACK if (y - top) % 3 == 0 else BROWN)
    # windows of four panes, lit, and the door between them
    for wx in (cx - 7, cx + 5):
        a.rect_px(wx - 1, top + 13, wx + 3, top + 17, BLACK)
        a.rect_px(wx, top + 14, wx + 2, top + 16, YELLOW)
        a.rect_px(wx + 1, top + 14, wx + 1, top + 16, BROWN)       # the cross of the frame
        a.rect_px(wx, top + 15, wx + 2, top + 15, BROWN)
        a.rect_px(wx - 1, top + 18, wx + 3, top + 18, WHITE)    # snow on the sill
    a.rect_px(cx - 1, top + 13, cx + 1, base, RED)
    a.rect_px(cx - 1, top + 13, cx - 1, base, LRED)
    a.px(cx + 1, top + 16, YELLOW)
    # smoke curling up from the chimney in soft puffs, grey at their hearts, spreading into
    # the night as the wind takes them to the right, under the moon
    settle(a, {(cx + 4 + dx, top - len(SMOKE) + dy): SMOKE_KEY[k]
               for dy, row in enumerate(SMOKE) for dx, k in enumerate(row) if k != "."})


# The chimney's smoke, its foot over the chimney at the lower left: puffs growing and spreading
# as they drift up and right, grey (g) at the heart, dark grey (d) at the rim.
SMOKE = [".....ddddd.",
         "...dddgggdd",
         "..dggdddd..",
         ".dggd......",
         ".dgd.......",
         "..g........"]
SMOKE_KEY = {"g": GREY, "d": DGREY}


# GOODBYE's exclamation mark a single stroke, so that the word fits beside the moon
GOODBYE_GLYPHS = {"!": ["##", "##", "##", "##", "##", "..", "##"]}


@screen("lastone")
def lastone():
    """Goodbye, shown for a moment as the card ends."""
    a = Art("lastone", 3, ground=BLUE)
    # the night sky: black overhead, meeting the blue along a ragged edge above the word, so
    # that the word and its counters stand on one plain colour
    # black overhead, one row of pixels dotted black and blue between it and the blue
    a.fill_px(lambda x, y: y < 2 or (y < 3 and int(x) % 2 == 0), BLACK, (0, 0, 79, 2))
    m.moon(a, 74, 13, 5.5, color=WHITE, shade=GREY)
    h = m.snow_ground(a, 41, amp=2.0)
    # the moon throws the shadows of what stands in the snow down to the left, and the lee of
    # each drift is in shade
    shade = [(50, 45.2, 9, 1.4), (4, 46, 5, 1.2), (71, 46, 5, 1.2), (13, 43.5, 3, 0.8),
             (65, 44, 3, 0.8)]

    def in_shade(x, y):
        if any(((x - sx) / rx) ** 2 + ((y - sy) / ry) ** 2 <= 1 for sx, sy, rx, ry in shade):
            return True
        return 0 <= y - h(x) < 1.2 and h(x + 1) > h(x - 1) + 0.3
    a.fill_px(lambda x, y: in_shade(x, y) and a.getpx(int(x), int(y)) == WHITE, GREY,
              (0, 36, 79, 49))
    # far firs along the valley's rim, dark against the snow, behind the near ones
    far = (GREY, GREY, GREEN, GREEN, BROWN)
    calm_fir(a, 16.5, 42, 11, 8, far)
    calm_fir(a, 66.5, 42, 11, 8, far)
    # the cottage on the rise right of the words, a path trodden from its door down the hill
    cottage(a, 59, 44)
    for y in range(45, 50):
        t = (y - 45) / 4
        x = 59 - 9 * t * t
        for dx in range(-1 - round(2 * t), 2 + round(2 * t)):
            a.px(round(x + dx), y, GREY if abs(dx) < 1 + 2 * t - 0.5 else WHITE)
    # a fence of posts and rails along the foot of the field, snow on its posts
    for x in range(2, 31):
        y = 44 + round(0.4 * (x - 2) / 10)
        if (x - 2) % 5 == 0:
            a.rect_px(x, y - 2, x, y + 4, BROWN)
            a.px(x, y - 3, WHITE)
        else:
            a.px(x, y, BROWN)
            a.px(x, y + 2, BROWN)
    # the near firs, tall at the edges, overlapping the far ones
    calm_fir(a, 7.5, 46, 26, 18)
    calm_fir(a, 74.5, 46, 22, 14)
    # the word clear of the screen's edge and of the moon
    # two pixels between letters, so that the O's stand apart with their shadows
    card_banner(a, 5, "GOODBYE!", capped_gold, (1, 2), shadow=BLACK, x0=1, x1=64, gap=2,
                glyphs=GOODBYE_GLYPHS)
    m.sky_stars(a, 40, 1, 12, seed=8, on=BLACK, avoid=[(3, 1, 10, 66)])
    m.sky_stars(a, 20, 9, 19, seed=9, on=BLUE, avoid=[(3, 1, 10, 66), (11, 14, 18, 48)])
    # the words up under the title, clear of the cottage on their right
    a.center(12, "Thank you for stopping by.", WHITE, BLUE, left=5, right=57)
    a.center(14, "Merry Christmas, and a Happy", LCYAN, BLUE, left=5, right=57)
    a.center(15, "New Year from Quillmere!", LCYAN, BLUE, left=5, right=57)
    a.center(17, "Returning you to DOS ...", GREY, BLUE, left=5, right=57)
    # snow falling over the valley, clear of the words
    m.snowflakes(a, 14, 12, 20, 2, 12, seed=81, only_on=(BLUE,))
    m.snowflakes(a, 14, 11, 19, 64, 79, seed=82, only_on=(BLUE,))
    return a


def tartan(a, r0=1, r1=25):
    """The Quillmere tartan: red, crossed by broad green bands and fine gold lines; the same
    from left and right, so that the halves match as they slide in."""
    for r in range(r0, r1 + 1):
        h = (r + 1) % 8                      # rows: a band of two, a gold line between bands
        for c in range(1, 81):
            v = (c - 39) % 16                # columns: bands of four, a gold line of two halves
            v_band, h_band = v < 4, h < 2
            if v_band and h_band:
                # where two bands cross the cloth is all green; where a band crosses the red
                # its green threads run over the red ones, a fine line a half cell apart
                a.cell(r, c, " ", GREEN, GREEN)
            elif v_band:
                a.cell(r, c, "▌", GREEN, RED)
            elif h_band:
                a.cell(r, c, "▀", GREEN, RED)
            elif h == 5:
                a.cell(r, c, "─", YELLOW, RED)
            elif v == (9 if c > 40 else 10):
                a.cell(r, c, "│", YELLOW, RED)
            else:
                a.cell(r, c, " ", RED, RED)
    for r in range(r0, r1 + 1):
        for c in range(1, 81):
            if (r + 1) % 8 == 5 and (c - 39) % 16 == (9 if c > 40 else 10):
                a.cell(r, c, "┼", YELLOW, RED)


# The wreath's bow, drawn by hand and outlined, small enough to tie the ring at its foot: two
# gold loops lit along their tops with a glint of white, the ribbon's brown fold shading the
# inside of each, a knot between them and two tails falling apart. The glints on odd rows.
BOW = [
    ".KKKK.....KKKK.",
    "KYWWYKK.KKYWWYK",
    "KYYYYBKKKBYYYYK",
    "KYYYBBKYKBBYYYK",
    "KYBBBKKBKKBBBYK",
    ".KKKKKYBBKKKKK.",
    ".....KYBKYK....",
    "....KYBK.KYK...",
    "....KKK...KK...",
]
BOW_KEY = {"Y": YELLOW, "B": BROWN, "W": WHITE, "K": BLACK}


def fir_wreath(a, cx, cy, r_out, r_in, seed=7):
    """A round wreath of fir, lit from the upper left as a ring of needles would be: light on
    its outer rim above and its inner rim below, dark where it turns away, tufted at both
    edges and flecked with needles of the other shades."""
    rng = random.Random(seed)
    flecks = {}

    def polar(x, y):
        dx, dy = (x - cx) * ASPECT, y - cy
        return math.hypot(dx, dy), math.atan2(dy, dx)

    def inside(x, y):
        d, t = polar(x, y)
        return r_in + 0.5 * math.sin(11 * t + 1.0) < d <= r_out + 0.8 * math.sin(17 * t)

    def colour(x, y):
        d, t = polar(x, y)
        u = min(1.0, max(0.0, (d - r_in) / (r_out - r_in)))
        nr = 2 * u - 1                                   # across the ring: -1 inner, 1 outer
        nz = math.sqrt(max(0.0, 1 - nr * nr))
        lx, ly, lz = -0.45, -0.65, 0.6
        lit = nr * (math.cos(t) * lx + math.sin(t) * ly) + nz * lz
        key = (int(x), int(y))
        if key not in flecks:
            flecks[key] = rng.uniform(-0.22, 0.22)
        lit += flecks[key]
        return LGREEN if lit > 0.72 else (GREEN if lit > 0.08 else BLACK)
    a.fill_px(inside, colour, (cx - r_out - 2, cy - r_out - 2, cx + r_out + 2, cy + r_out + 2))


def thin_shadow(a, top, left, bottom, right):
    """A box's shadow half a cell deep on the cloth: the left half of each cell down its right
    side and the top half of each under its foot in black, the cloth showing in the rest."""
    for r in range(top + 1, bottom + 2):
        a.cell(r, right + 1, "▌" if r <= bottom else "▀", BLACK, a.ground(r, right + 1))
    for c in range(left + 1, right + 1):
        a.cell(bottom + 1, c, "▀", BLACK, a.ground(bottom + 1, c))


def medallion(a, cx=40, cy=23):
    """A holly wreath framed in gold between the two halves of the year, on a panel the size of
    the Christmas box that is drawn over the divider, so that the box hides it whole."""
    top, left, bottom, right = 5, 10, 20, 71
    a.fill(top, left, bottom, right, " ", BLUE, BLUE)
    a.frame(top, left, bottom, right, YELLOW, BLUE, "double")
    thin_shadow(a, top, left, bottom, right)
    fir_wreath(a, cx, cy, 11.6, 5.3)
    # bunches of holly berries on the fir, three to a bunch, each lit at its top
    for t in (-2.75, -1.55, -0.4, 0.5, 2.65):
        x, y = round(cx + 8.5 * math.cos(t) / ASPECT), round(cy + 8.5 * math.sin(t))
        for bx, by in ((-2, -1), (1, -1), (-1, 1)):
            a.rect_px(x + bx, y + by, x + bx + 1, y + by + 1, RED)
            a.px(x + bx, y + by, LRED)
    # a dusting of snow along the top of the wreath, none on its sides
    for x in range(cx - 7, cx + 8):
        for y in range(cy - 14, cy - 3):
            if a.getpx(x, y) in (GREEN, LGREEN, BLACK) and a.getpx(x, y - 1) == BLUE \
                    and x % 3 != 1:
                a.px(x, y, WHITE)
                break
    a.sprite(cx - len(BOW[0]) // 2, cy + 5, BOW, BOW_KEY)
    # snow falling in the panel's night, clear of the year and the wreath; a few flakes only:
    # the divider slides back between the scenes, and every flake is drawn at every step
    for r, c, ch, fg in ((6, 14, "·", GREY), (7, 22, "∙", WHITE), (6, 59, "∙", WHITE),
                         (7, 67, "·", GREY), (17, 13, "*", WHITE), (18, 20, "·", LCYAN),
                         (19, 26, "∙", WHITE), (17, 57, "·", LCYAN), (18, 64, "*", WHITE),
                         (19, 69, "∙", GREY), (16, 24, "·", GREY), (16, 61, "∙", LCYAN),
                         (15, 15, "∙", WHITE), (19, 17, "·", GREY), (15, 66, "∙", WHITE),
                         (19, 58, "·", LCYAN), (7, 29, "·", GREY), (7, 52, "·", GREY)):
        if a.ch[r - 1][c - 1] == 0x20 and a.bg[r - 1][c - 1] == BLUE:
            a.cell(r, c, ch, fg, BLUE)
    for text, x0, x1 in (("19", left + 2, cx - 13), ("92", cx + 11, right - 4)):
        m.centred_banner(a, cy - 7, text, m.gold(14), (1, 2), bold=True, shadow=BLACK,
                         x0=x0, x1=x1)


@screen("divider")
def divider():
    a = Art("divider", 1, ground=RED)
    tartan(a)
    medallion(a)
    return a


@screen("Cmas1992")
def cmas1992():
    """The title box, drawn over the divider without clearing it."""
    a = divider()
    a.name, a.effect = "Cmas1992", 0
    top, left, bottom, right = 5, 10, 20, 71
    a.rect = (top, left, bottom + 1, right + 2)
    a.frame(top, left, bottom, right, YELLOW, BLUE, "double", fill=BLUE)
    thin_shadow(a, top, left, bottom, right)
    # the word five rows tall, each letter's top, middle and foot drawn twice, so that it
    # stands as high as the year under it; its top two pixels white, snow on each letter
    # the M at its full width, a blank column before it so that T and M stand apart
    wide = {**COMPACT_GLYPHS, "M": ["." + row for row in WIDE_M["M"]]}
    tall = {k: [g[i] for i in (0, 0, 1, 2, 3, 3, 4, 5, 6, 6)] for k, g in wide.items()}
    # the A's top one row deep, so that it rounds over and never reads as an H
    tall["A"] = [".###.", "##.##", "##.##", "##.##", "#####", "#####", "##.##", "##.##",
                 "##.##", "##.##"]
    # a pixel higher than the box's first row, so that a line of night parts its shadow from
    # the snow on the year
    card_banner(a, 2 * top + 1, "CHRISTMAS",
                lambda x, y: WHITE if y < 3 else (CYAN if y >= 8 else LCYAN), (1, 1),
                shadow=BLACK, x0=left - 1, x1=right - 1, glyphs=tall, open_gaps=True)
    # the year in strokes two pixels wide, so that it does not outweigh the word above; the
    # 1's flag solid
    year = {**{d: font.GLYPHS[d] for d in "92"},
            "1": ["..#..", ".##..", "###..", "..#..", "..#..", "..#..", "#####"]}
    card_banner(a, 2 * top + 13, "1992", m.gold(14), (2, 2), shadow=BLACK, x0=left - 1,
                x1=right - 1, glyphs=year, open_gaps=True)
    # the greeting set into the frame's foot
    a.center(bottom, "  A greeting from Quillmere  ", LCYAN, BLUE, left=left, right=right)
    # snow falling in the box's night, clear of the letters
    rng = random.Random(23)
    for _ in range(200):
        r, c = rng.randint(top + 1, bottom - 1), rng.randint(left + 2, right - 2)
        if all(a.ch[rr - 1][cc - 1] == 0x20 and a.bg[rr - 1][cc - 1] == BLUE
               for rr in (r - 1, r, r + 1) for cc in (c - 1, c, c + 1)):
            a.cell(r, c, rng.choice("··∙∙*"), rng.choice((GREY, WHITE, WHITE, LCYAN)), BLUE)
    return a


def snow_caps(a, x0, w, y):
    """Snow lying on the tops of block letters whose top edge is the pixel row y (a cell's top
    row): a pixel of snow along each top, heaped a pixel higher in the middle of the wider ones
    and hanging a pixel over the ends, all in the cells above the letters."""
    def face(x, yy):
        return a.getpx(x, yy) not in (BLUE, BLACK)
    runs, x = [], x0
    while x < x0 + w:
        if face(x, y):
            s = x
            while x < x0 + w and face(x, y):
                x += 1
            runs.append((s, x - 1))
        x += 1
    for s, e in runs:
        for x in range(s - (1 if e - s >= 2 else 0), e + 1 + (1 if e - s >= 2 else 0)):
            a.px(x, y - 1, WHITE)
        if e - s >= 3:
            for x in range(s + 1, e):
                a.px(x, y - 2, WHITE)


# Shading ramps, light to dark: (glyph, foreground, background) of a cell, and the one colour
# a half cell at the shape's edge takes for that tone. No dense shade: a VGA leaves the ninth
# dot of a shade in the background, and in a dense shade that draws a stripe down every cell.
FULL_, DARK_, MED_, LIGHT_ = 0xDB, 0xB2, 0xB1, 0xB0
RED_GLASS = [(FULL_, WHITE, BLACK, WHITE), (FULL_, LRED, BLACK, LRED), (FULL_, LRED, BLACK, LRED),
             (MED_, LRED, RED, LRED), (LIGHT_, LRED, RED, RED), (0x20, RED, RED, RED),
             (LIGHT_, BLACK, RED, RED), (MED_, RED, BLACK, RED), (LIGHT_, RED, BLACK, RED),
             (LIGHT_, RED, BLACK, RED)]


def shaded(a, inside, tone, ramp, box):
    """Fills a shape cell by cell from a ramp: a cell wholly inside takes the step of its
    tone (0 light, 1 dark) at its middle; a cell the edge cuts takes the step's one colour in
    its inside half, so that the outline keeps the half-block curve."""
    x0, y0, x1, y1 = box
    n = len(ramp) - 1
    for row in range(max(0, int(y0) // 2), min(a.rows - 1, int(y1) // 2) + 1):
        for col in range(max(0, int(x0)), min(79, int(x1)) + 1):
            x = col + 0.5
            ins = [inside(x, 2 * row + 0.5), inside(x, 2 * row + 1.5)]
            if not any(ins):
                continue
            # a 2 x 2 ordered dither, so that the steps do not follow the cell grid
            t = tone(x, 2 * row + 1.0) + ((0.0, 0.5), (0.75, 0.25))[row % 2][col % 2] / n \
                - 0.375 / n
            ch, fg, bg, solid = ramp[round(min(1.0, max(0.0, t)) * n)]
            if all(ins):
                a.ch[row][col], a.fg[row][col], a.bg[row][col] = ch, fg, bg
            else:
                for i, yy in enumerate((2 * row, 2 * row + 1)):
                    if ins[i]:
                        tt = min(1.0, max(0.0, tone(x, yy + 0.5)))
                        a.px(col, yy, ramp[round(tt * n)][3])


def settle(a, pix, strong=()):
    """Draws a dict of pixels {(x, y): colour}; where a cell would hold two bright colours,
    the one later in strong, or not in it (else the upper one), takes its colour's dark half. A pixel whose
    cell partner is not in pix wins over what the canvas holds there."""
    want = dict(pix)
    for (x, y), c in pix.items():
        if c is None or c < 8:
            continue
        other = (x, y ^ 1)
        if other in pix:
            oc = pix[other]
            if oc is None or oc < 8 or oc == c or y % 2:
                continue
            rank = [strong.index(v) if v in strong else len(strong) for v in (c, oc)]
            if rank[0] < rank[1]:
                want[other] = DIM[oc]
            else:
                want[(x, y)] = DIM[c]
        elif 0 <= x < 80 and 0 <= other[1] < 2 * a.rows:
            oc = a.getpx(*other)
            if oc >= 8 and oc != c:
                a.px(x, other[1], DIM[oc])
    for (x, y), c in want.items():
        other = (x, y ^ 1)
        if other in want and want[other] is not None and c is not None:
            # both halves of the cell at once, so that neither meets what was there before
            if y % 2 == 0 and 0 <= x < 80 and 0 <= y // 2 < a.rows:
                a._last = c
                a._set_cell_pixels(y // 2, x, c, want[other])
        else:
            a.px(x, y, c)


BAUBLE_CAP = ["....gg....",
              "...g..g...",
              "....gg....",
              "..kyyyybk.",
              ".kyybybbbk",
              ".kyybybbbk",
              ".kyybybbbk",
              "kbbbbbbbbbk"]


def bauble_cap(a, cx, cy, r):
    """The bauble's cap, drawn over the bough it hangs from: a ridged gold collar lit on its
    left, outlined, and the ring its cord runs through."""
    a.sprite(round(cx) - 5, round(cy - r) - 7, BAUBLE_CAP,
             {"g": GREY, "k": BLACK, "y": YELLOW, "b": BROWN})


def round_bauble(a, cx, cy, r):
    """A great glass bauble, an exact circle on the pixel grid (x measured in heights, so
    that it is round on the screen), mirror-true about cx: broad calm zones of light red, red
    and a shadow crescent of black on its lower right, a white glint of whole cells at its
    upper left, and a gold band round it, an ellipse segment that bows down in the middle."""
    def d2(x, y, ox=0.0, oy=0.0):
        return (((x - cx) * ASPECT - ox * r) / r) ** 2 + ((y - cy - oy * r) / r) ** 2

    def band_top(x):
        u = (x - cx) * ASPECT / r
        return cy - 1.9 + 0.2 * r * math.sqrt(max(0.0, 1 - u * u))

    def shade(x, y):
        return d2(x, y, -0.16, -0.18) > 0.80

    def colour(x, y):
        t = band_top(x)
        if t <= y < t + 5:
            i = int(y - t)
            if i == 0:
                return BROWN if shade(x, y) else YELLOW
            return BLACK if i == 4 or (shade(x, y) and i == 3) else BROWN
        if shade(x, y):
            return BLACK                        # the shade on the far side
        if d2(x, y, -0.30, -0.32) < 0.28:
            return LRED
        return RED

    a.fill_px(lambda x, y: d2(x, y) <= 1.0, colour,
              (cx - r / ASPECT - 1, cy - r - 1, cx + r / ASPECT + 1, cy + r + 1))
    # the glint: whole cells of white in the light red, so that no cell holds both
    for row, c0, c1 in ((8, 33, 35), (9, 32, 34)):
        a.fill(row, c0, row, c1, "█", WHITE)


def calm_bough(a, x0, x1):
    """A fir bough along the top of the screen, in a few broad shapes: a mass of green hanging
    in rounded swags, lit light green along the top of each, a brown branch showing between
    them, and bunches of red berries where two swags meet."""
    def edge(x):
        # the swags' lower edge: round bellies every 13 pixels, highest where two meet
        k = (x + 3) % 13
        return 5.2 + 2.4 * math.sin(math.pi * k / 13)

    for x in range(x0, x1 + 1):
        e = edge(x + 0.5)
        for y in range(0, int(e) + 1):
            if y + 0.5 > e:
                continue
            a.px(x, y, LGREEN if y < e - 3.2 else GREEN)
    for bx in range(10, 80, 13):
        if 30 <= bx <= 50:
            continue
        for dx, dy in ((-1, 0), (1, 0), (0, 2)):
            a.px(bx + dx, 6 + dy, LRED)
            a.px(bx + dx, 7 + dy, RED)


def calm_fir(a, cx, foot, h, w, key=None):
    """A snowy fir in broad shapes: three tiers, each a triangle lit light green on its left
    and green on its right, under a cap of snow; a brown trunk. key swaps the colours for a
    far tree."""
    snow, sshade, lit, dark, trunk = key or (WHITE, GREY, LGREEN, GREEN, BROWN)
    top = foot - h
    tiers = 3
    for i in range(tiers):
        t0 = top + i * h * 0.26
        t1 = top + (i + 1) * h * 0.28 + h * 0.05
        half = w * (0.45 + 0.55 * (i + 1) / tiers) / 2

        def inside(x, y, t0=t0, t1=t1, half=half):
            return t0 <= y <= t1 and abs(x - cx) <= half * (y - t0) / (t1 - t0)

        def colour(x, y, t0=t0, t1=t1):
            if y < t0 + (t1 - t0) * (0.34 + 0.12 * abs(x - cx) / max(1.0, w / 2)):
                return snow if x < cx + 0.5 else sshade
            return lit if x < cx else dark

        a.fill_px(inside, colour, (cx - half - 1, t0, cx + half + 1, t1))
    a.rect_px(round(cx) - 1, int(top + h * 0.89), round(cx), foot, trunk)


@screen("qmrcover")
def qmrcover():
    """The show's cover: a great bauble hung from a pine bough, and the signboard whose strip
    (row 22, columns 27-57) carries the ticker, white on green."""
    a = Art("qmrcover", 4, ground=BLUE)
    dither_px(a, lambda x, y: y < 14, lambda x, y: (y - 7 + 1.5 * m_ragged(x)) / 6, [BLACK, BLUE],
              (0, 0, 79, 13), soft=0.2)
    m.snow_ground(a, 45, amp=2.2, shade=GREY)
    # firs in the snow either side of the signboard: far ones in shadow, then the near ones
    # overlapping them, tall near the edges
    far = (GREY, GREY, GREEN, GREEN, BLACK)
    calm_fir(a, 21.5, 45, 14, 11, far)
    calm_fir(a, 60.5, 45, 15, 11, far)
    calm_fir(a, 14.5, 48, 19, 13)
    calm_fir(a, 6.5, 49, 28, 17)
    calm_fir(a, 66.5, 49, 20, 13)
    calm_fir(a, 74.5, 49, 27, 15)
    a.line(40, 3, 40, 7, GREY)
    round_bauble(a, 40, 23.5, 15)
    calm_bough(a, 0, 79)
    bauble_cap(a, 40, 23.5, 15)
    m.sky_stars(a, 12, 1, 4, seed=31, on=BLACK)
    a.center(14, " 1992 ", YELLOW, BROWN, left=34, right=47)
    for (c0, c1), lines in (((3, 24), (("Quillmere", YELLOW), ("presents", GREY))),
                            ((57, 78), (("The Holiday Greeting", YELLOW), ("for 1992", GREY)))):
        # boards of wood, so that they do not vanish into the dark sky
        a.frame(5, c0, 8, c1, YELLOW, BROWN, "single", fill=BROWN)
        for i, (text, fg) in enumerate(lines):
            a.center(6 + i, text, fg if fg != GREY else WHITE, BROWN, left=c0, right=c1)
        # each board hangs on two cords from the bough
        for c in (c0 + 3, c1 - 3):
            for r in (3, 4):
                if a.ch[r - 1][c - 1] not in (0xDB, 0xDC, 0xDF) and a.bg[r - 1][c - 1] == BLACK:
                    a.cell(r, c, "│", GREY, a.ground(r, c))
            a.cell(5, c, "┴", YELLOW, BROWN)
    m.sky_stars(a, 20, 11, 19, seed=32, on=BLUE)
    for r, c in ((12, 9), (15, 21), (11, 68), (15, 59)):
        m.twinkle(a, r, c, WHITE, big=True)
    # the signboard: posts in the snow, a gold frame, the green strip for the ticker
    for c in (30, 51):
        a.fill(24, c, 25, c, "█", BROWN)
        a.fill(24, c + 1, 25, c + 1, "▌", BROWN)
    a.frame(21, 25, 23, 59, YELLOW, GREEN, "double", fill=GREEN)
    a.fill(22, 26, 22, 58, " ", WHITE, GREEN)
    return a


def card(a, top, left, bottom, right, paper=GREY, border=RED):
    """A greeting card lying on the table: paper, a double border, a drop shadow."""
    a.fill(top, left, bottom, right, " ", paper, paper)
    a.frame(top + 1, left + 2, bottom - 1, right - 2, border, paper, "double")
    a.shadow(top, left, bottom, right)


def tablecloth(a, color=GREEN, dots=LGREEN, seed=12):
    """A cloth with a scattered fleck in its weave."""
    rng = random.Random(seed)
    for r in range(1, 26):
        for c in range(1, 81):
            fleck = rng.random() < 0.11
            a.cell(r, c, rng.choice("··∙") if fleck else " ", dots, color)


# The bold M of the titles on the cards, its V reaching down to the middle of the letter, so
# that it never reads as an H.
CARD_GLYPHS = {"M": ["##....##", "###..###", "##.##.##", "##.##.##", "##....##", "##....##",
                      "##....##"]}


# A broad M for the cards' big words: its V meets in a point at the middle of the letter.
WIDE_M = {"M": ["##.....##", "###...###", "####.####", "##.###.##", "##..#..##", "##.....##",
                "##.....##"]}


# Bold letters with one-dot counters, narrow enough that CHRISTMAS fits the title box.
COMPACT_GLYPHS = {
    "C": [".####", "##...", "##...", "##...", "##...", "##...", ".####"],
    "H": ["##.##", "##.##", "##.##", "#####", "##.##", "##.##", "##.##"],
    "R": ["####.", "##.##", "##.##", "####.", "##.#.", "##.##", "##.##"],
    "I": ["##"] * 7,
    "S": [".####", "##...", "##...", ".###.", "...##", "...##", "####."],
    "T": ["######", "..##..", "..##..", "..##..", "..##..", "..##..", "..##.."],
    "M": ["##...##", "###.###", "##.#.##", "##.#.##", "##...##", "##...##", "##...##"],
    "A": [".###.", "##.##", "##.##", "#####", "##.##", "##.##", "##.##"],
    "G": [".####", "##...", "##...", "##.##", "##.##", "##.##", ".####"],
    "E": ["#####", "##...", "##...", "####.", "##...", "##...", "#####"],
    "N": ["##..##", "###.##", "###.##", "##.###", "##.###", "##..##", "##..##"],
}


def card_banner(a, y, text, color, scale=(1, 1), shadow=None, shadow_at=(1, 1), x0=0, x1=79,
                gap=1, glyphs=CARD_GLYPHS, open_gaps=False):
    """Bold block letters centred between the pixel columns x0 and x1, in the cards' own M
    (or the glyphs given). With open_gaps the shadow keeps out of every gap one pixel wide or
    high between two strokes, so that counters and the space between letters stay the
    ground's colour and the letters do not fuse into one mass; with open_gaps "box" it keeps
    out of each letter's own box and the gap after it too, falling only under the letters and
    past the last."""
    def glyph(ch):
        return glyphs.get(ch.upper()) or font.glyph(ch, True)
    sx, sy = scale
    w = sum((len(glyph(ch)[0]) + gap) * sx for ch in text) - gap * sx
    x = x0 + (x1 - x0 + 1 - w) // 2
    face = {}
    boxes = []
    cx = x
    for ch in text:
        g = glyph(ch)
        # a letter's box reaches over the gap after it, so that no shadow falls between two
        boxes.append((cx, y, cx + (len(g[0]) + gap) * sx - 1, y + len(g) * sy - 1))
        for gy, row in enumerate(g):
            for gx, dot in enumerate(row):
                if dot != "#":
                    continue
                for py in range(y + gy * sy, y + (gy + 1) * sy):
                    for px in range(cx + gx * sx, cx + (gx + 1) * sx):
                        face[px, py] = color(px - x, py - y) if callable(color) else color
        cx += (len(g[0]) + gap) * sx
    if shadow is not None:
        for px, py in face:
            sp = (px + shadow_at[0], py + shadow_at[1])
            if sp in face:
                continue
            sxp, syp = sp
            if open_gaps and (((sxp - 1, syp) in face and (sxp + 1, syp) in face)
                              or ((sxp, syp - 1) in face and (sxp, syp + 1) in face)):
                continue
            if open_gaps == "box" and any(bx0 <= sxp <= bx1 and by0 <= syp <= by1
                                          for bx0, by0, bx1, by1 in boxes):
                continue
            a.px(sxp, syp, shadow(sxp - x - shadow_at[0], syp - y - shadow_at[1])
                 if callable(shadow) else shadow)
    for (px, py), c in face.items():
        a.px(px, py, c)
    return x, w


def gingham(a, color=GREEN, light=LGREEN, paper=WHITE):
    """A gingham cloth: white, crossed by bands of four columns and two rows in a light
    colour, the colour itself where two bands cross; solid blocks, so no shade draws its
    stripes down the weave."""
    for r in range(1, 26):
        for c in range(1, 81):
            v, h = (c - 1) % 8 < 4, (r - 1) % 4 < 2
            a.cell(r, c, "█", color if v and h else light if v or h else paper, BLACK)


# A sprig of holly drawn by hand for the corner of a card: three berries in the corner, a leaf
# along the top, one down the side and one between them; keys as motifs.HOLLY_KEY. The berries'
# tops fall on even rows.
CORNER_SPRIG = [
    "...KKK..KKK.....K.....",
    "..KWrRKKWrRK.K.KLKK...",
    "..KrrRKKrrRKKLKLLKLK..",
    "..KrRRKKrRRKLLKLLLLLK.",
    "...KKKK.KKKLLLLLLLLLLK",
    "...KWrRK.KLLLLLGGGGGK.",
    "...KrrRKKKGGGGGGGGGK..",
    "...KrRRKLLKGGGGGGKK...",
    "....KKKKGLLKGGKKGK....",
    "....KLGKKGLLKGK.K.....",
    "...KLLGGKGGLLKK.......",
    "..KLLLGGGKGGLLLK......",
    ".KLLLLGGGGKGGGLK......",
    "..KKLLGGKKKKGGGLK.....",
    ".KLLLGGGK..KGKKK......",
    "KLLLLGGGGK..K.........",
    ".KKLLGGKK.............",
    ".KLLLGGK..............",
    "..KLLGK...............",
    "...KLK................",
    "....K.................",
]


def card_corner_holly(a, x, y, right=False):
    """The corner sprig with its corner at pixel (x, y), turned for the card's right-hand
    corner when right."""
    rows = [r[::-1] for r in CORNER_SPRIG] if right else CORNER_SPRIG
    a.sprite(x - len(rows[0]) + 1 if right else x, y - y % 2, rows, m.HOLLY_KEY)


# The cards' title letters: strokes two dots wide, counters of two, an M whose V meets at its
# middle, a Y on a stem, an A to a point, a G whose bar turns in from the right, clear of
# its back.
TITLE_GLYPHS = {
    "M": WIDE_M["M"],
    "E": ["#####", "##...", "##...", "####.", "##...", "##...", "#####"],
    "R": ["#####.", "##..##", "##..##", "#####.", "##.##.", "##..##", "##..##"],
    "Y": ["##..##", "##..##", "##..##", ".####.", "..##..", "..##..", "..##.."],
    "C": [".####", "##...", "##...", "##...", "##...", "##...", ".####"],
    "H": ["##..##", "##..##", "##..##", "######", "##..##", "##..##", "##..##"],
    "I": ["##"] * 7,
    "S": [".####", "##...", "##...", ".###.", "...##", "...##", "####."],
    "T": ["######", "..##..", "..##..", "..##..", "..##..", "..##..", "..##.."],
    "A": ["..##..", ".####.", "##..##", "##..##", "######", "##..##", "##..##"],
    "G": [".#####.", "##...##", "##.....", "##..###", "##...##", "##...##", ".#####."],
    "N": ["##..##", "###.##", "###.##", "######", "##.###", "##.###", "##..##"],
}
# Seven rows of a letter drawn as twelve: the top, the foot and the three middle rows twice.
TWELVE = (0, 0, 1, 2, 2, 3, 3, 4, 4, 5, 6, 6)


def solid_word(a, y, text, face, side, x0, x1, gap=3, glyphs=TITLE_GLYPHS, rows=TWELVE,
               snow=WHITE, widths=None, shadow=None, gloss=None, shadow_gap=1, heap=True):
    """A word of solid letters centred between the pixel columns x0 and x1, its top on the
    even pixel row y: each letter one colour, standing out from the paper by a pixel of its
    side colour below and to the right of every stroke (kept out of the one-pixel gaps between
    two) and, with shadow, a shadow a pixel further (out of the gaps up to shadow_gap wide).
    Without side, the shadow falls a pixel off. Snow lies on its tops, a pixel over their ends, and with heap is heaped on the wide ones and
    hangs down their fronts. widths gives a gap of its own after each letter; gloss, a colour,
    lights the left edge of each letter's first stroke a little below its top. Returns the left
    column and the width."""
    gaps = widths or [gap] * len(text)
    w = sum(len(glyphs[ch][0]) + gaps[i] for i, ch in enumerate(text)) - gaps[-1]
    x = x0 + (x1 - x0 + 1 - w) // 2
    body, cx, lead = set(), x, {}
    for i, ch in enumerate(text):
        g = [glyphs[ch][k] for k in rows]
        for gy, row in enumerate(g):
            for gx, dot in enumerate(row):
                if dot == "#":
                    body.add((cx + gx, y + gy))
        if gloss is not None:
            lead[cx] = ch
        cx += len(g[0]) + gaps[i]
    pix = {}
    for px, py in body:
        d = (px + 1, py + 1)
        if side is None or d in body or {(d[0] - 1, d[1]), (d[0] + 1, d[1])} <= body \
                or {(d[0], d[1] - 1), (d[0], d[1] + 1)} <= body:
            continue
        pix[d] = side
    def between(p, ux, uy):
        # whether p lies in a gap of up to shadow_gap pixels between two strokes
        return any((p[0] - ux * i, p[1] - uy * i) in body for i in range(1, shadow_gap + 1)) \
            and any((p[0] + ux * i, p[1] + uy * i) in body for i in range(1, shadow_gap + 1))
    if shadow is not None:
        for px, py in body:
            d = (px + 2, py + 2) if side is not None else (px + 1, py + 1)
            # none in a cell the face shares, where it would be dimmed to a black speck
            if d not in body and d not in pix and (d[0], d[1] ^ 1) not in body \
                    and not between(d, 1, 0) and not between(d, 0, 1):
                pix[d] = shadow
    for p in body:
        pix[p] = face
    for lx in lead:
        for py in range(y + 2, y + 6):
            if (lx, py) in body:
                pix[lx, py] = gloss
    if snow is not None:
        tops = sorted(px for px, py in body if py == y)
        runs = []
        for px in tops:
            if runs and px == runs[-1][1] + 1:
                runs[-1][1] = px
            else:
                runs.append([px, px])
        for s, e in runs:
            over = 1 if e - s >= 2 else 0
            for px in range(s - over, e + 1 + over):
                pix[px, y - 1] = snow
            if e - s >= 3 and heap:
                for px in range(s + 1, e):
                    pix[px, y - 2] = snow
                # and on the wide ones it hangs down over the front, a cell deep
                hang = s + 1 + (s * 7 + e) % (e - s - 1)
                pix[hang, y] = pix[hang, y + 1] = snow
    settle(a, pix, strong=(side, snow, face))
    return x, w


@screen("XMAS")
def xmas():
    """A card on a checked tablecloth: Merry Christmas in red, holly over its corners."""
    a = Art("XMAS", 11, ground=GREEN)
    gingham(a)
    top, left, bottom, right = 2, 3, 23, 77
    a.fill(top, left, bottom, right, " ", GREY, GREY)
    a.shadow(top, left, bottom, right)
    # a border printed round the paper: a candy stripe of red and white, a gold rule inside it
    for r in range(top, bottom + 1):
        for c in range(left, right + 1):
            if r in (top, bottom) or c in (left, left + 1, right - 1, right):
                red = (r + c // 2) % 2 == 0 if c in (left, left + 1, right - 1, right) \
                    else (c + r) % 4 < 2
                a.cell(r, c, " " if red else "█", RED if red else WHITE, RED if red else BLACK)
    # a panel pressed into the paper: its rule lit along the top and left, in shade below
    a.frame(top + 1, left + 2, bottom - 1, right - 2, WHITE, GREY, "single")
    for r in range(top + 2, bottom):
        a.cell(r, right - 2, "│", DGREY, GREY)
    a.fill(bottom - 1, left + 3, bottom - 1, right - 2, "─", DGREY, GREY)
    a.cell(bottom - 1, right - 2, "┘", DGREY, GREY)
    # a sprig of holly laid over the upper left corner; MERRY beside it and CHRISTMAS under
    # both, in solid letters that stand off the paper
    m.holly_sprig(a, 1, 2, small=True)
    # a plain line of snow on each letter and no bevel inside the strokes, so that the letters
    # read single; their feet a cell deep in the darker red
    solid_word(a, 8, "MERRY", LRED, None, 30, 73, shadow=DGREY, gloss=WHITE, heap=False,
               shadow_gap=2)
    solid_word(a, 26, "CHRISTMAS", LRED, None, 5, 73, gap=2, shadow=DGREY, gloss=WHITE,
               heap=False, shadow_gap=2)
    for x in range(80):
        for y in (18, 19, 36, 37):
            if a.getpx(x, y) == LRED:
                a.px(x, y, RED)
    a.center(bottom - 1, " and every happiness in the coming year ", RED, GREY, left=left,
             right=right)
    # the paper's grain: a faint print of dots, staggered, on the plain paper only
    for r in range(top + 2, bottom - 1):
        for c in range(left + 3, right - 2):
            if (c + 3 * r) % 6 == 0 and a.ch[r - 1][c - 1] == 0x20 and a.bg[r - 1][c - 1] == GREY:
                a.cell(r, c, "·", WHITE, GREY)
    return a


# GREETINGS in letters that cannot be mistaken: G with a hooked top and a bar turned into its
# bowl, N with a diagonal running the height of the letter.
GREETING_GLYPHS = {
    **COMPACT_GLYPHS,
    "G": [".####.", "##..##", "##....", "##.###", "##..##", "##..##", ".####."],
    "N": ["##...##", "###..##", "####.##", "##.####", "##..###", "##...##", "##...##"],
    # an R with a closed bowl two dots wide and a leg that kicks out, never read as an A
    "R": ["#####.", "##..##", "##..##", "#####.", "##.##.", "##..##", "##..##"],
}


# The cottage in the card's picture, drawn by hand: a roof deep in snow, shaded under its
# eaves, a stack, red walls, one lit window with its bars and a
# door with its step, a path of trodden snow; the tops of bright pairs fall on even rows.
COTTAGE = [
    "..............DD....",
    "..............DD....",
    "........WWWW..DD....",
    ".....WWWWWWWWWWWW...",
    "..WWWWWWWWWWWWWWWWW.",
    "WWWWWWWWWWWWWWWWWWWW",
    "gggggggggggggggggggg",
    ".BBBBBBBBBBBBBBBBBB.",
    ".rRKKKKKRRRRKKKKRRk.",
    ".rRKYBYKRRRRKBBKRRk.",
    ".rRKBBBKRRRRKBBKRRk.",
    ".rRKYBYKRRRRKBYKRRk.",
    ".rRKKKKKRRRRKBBKRRk.",
    ".rRRRRRRRRRRKBBKRRk.",
    "WWWWWWWWWWWggggWWWWW",
]
COTTAGE_KEY = {"W": WHITE, "g": GREY, "s": GREY, "D": DGREY, "B": BROWN, "r": RED, "R": RED,
               "K": BLACK, "Y": YELLOW, "k": BLACK}


# The card's GREETINGS: a G whose bar reaches well in and whose foot ends in a spur, and an
# S curled over at both ends, so that neither reads as a C or a 5.
GREETINGS_GLYPHS = {
    **TITLE_GLYPHS,
    "G": [".####.", "##..##", "##....", "##.###", "##..##", "##..##", ".#####"],
    "S": [".####.", "##..##", "##....", ".####.", "....##", "##..##", ".####."],
}


@screen("Xcard2a")
def xcard2a():
    """The front of a card: a cottage in the snow, seen through an oval, and a greeting."""
    a = Art("Xcard2a", 5, ground=BLUE)
    tablecloth(a, BLUE, CYAN)
    top, left, bottom, right = 1, 3, 24, 77
    card(a, top, left, bottom, right, paper=GREY, border=GREEN)
    cx, cy, rx, ry = 40, 16.5, 20, 10

    def vignette(x, y):
        return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1
    # holly in the card's top corners, tucked behind the frame of the picture
    for x, flip in ((left + 2, False), (right - 3, True)):
        hold = Art("holly", 0, ground=GREY)
        card_corner_holly(hold, x, 2 * top + 2, right=flip)
        copy_px(hold, a, lambda px, py: not vignette(px, py)
                and hold.getpx(int(px), int(py)) != GREY)
    a.fill_px(vignette, BLUE, (cx - rx, cy - ry, cx + rx, cy + ry))
    sub = Art("cottage", 0, ground=BLUE)
    m.snow_ground(sub, 21, amp=0.8)
    m.fir(sub, 26, 10, 13, 9, snow=WHITE, tiers=3)
    m.fir(sub, 54, 9, 14, 10, snow=WHITE, tiers=3)
    m.snow_ground(sub, 20.6, amp=0.3, x0=47, x1=60)      # a drift under the right-hand fir
    sub.sprite(40 - len(COTTAGE[0]) // 2, 8, COTTAGE, COTTAGE_KEY)
    copy_px(sub, a, vignette)
    gilt_ring(a, cx, cy, rx, ry)
    m.sky_stars(a, 8, 5, 9, seed=5, on=BLUE, c0=24, c1=56)
    # the word under the oval in the cards' solid letters, clear of the frame at both ends,
    # a plain line of snow on each letter, so that none heaps up against the oval
    solid_word(a, 30, "GREETINGS", LRED, None, left + 2, right - 2, gap=2, shadow=DGREY,
               gloss=WHITE, glyphs=GREETINGS_GLYPHS, heap=False, shadow_gap=2)
    # the letters' feet a cell deep in the darker red, lit from above
    for x in range(80):
        for y in (40, 41):
            if a.getpx(x, y) == LRED:
                a.px(x, y, RED)
    # the line under it set into the border's foot
    a.center(bottom - 1, " for a very Merry Christmas ", BLUE, left=left, right=right)
    return a


def copy_px(src, dst, pred):
    for y in range(2 * dst.rows):
        for x in range(80):
            if pred(x + 0.5, y + 0.5):
                dst.px(x, y, src.getpx(x, y))


def gilt_ring(a, cx, cy, rx, ry):
    """A gold frame two pixels wide round an ellipse, the same left and right: gold inside, a
    brown rim outside, lit white along the top of its arc."""
    def out(x, y):
        d = math.hypot((x - cx) / rx, (y - cy) / ry)
        g = math.hypot((x - cx) / rx ** 2, (y - cy) / ry ** 2) or 1e-9
        return (d * d - 1) / (2 * g)           # pixels outside the ellipse, along its normal

    def colour(x, y):
        if out(x, y) > 1.1:
            return BROWN
        if y < cy - 0.9 * ry and abs(x - cx) < 0.3 * rx and out(x, y) <= 1.1:
            return WHITE
        return YELLOW
    a.fill_px(lambda x, y: 0 < out(x, y) <= 2.1, colour,
              (cx - rx - 4, cy - ry - 4, cx + rx + 4, cy + ry + 4))


# A tall red candle in a brass holder, drawn by hand: a round body of wax lit from the
# flame's side, L the wax, W its gleam, R its turn into shade, k the outline; its top a rim
# round a dark pool of molten wax, drips running over the rim inside the outline; the flame
# gold round a white heart on a blue foot (b), the wick charred (K). The tops of bright
# pairs fall on even rows.
CANDLE = [
    "......Y.......",
    "......Y.......",
    ".....YY.......",
    ".....YYY......",
    ".....YWY......",
    "....YYWYY.....",
    "....YWWWY.....",
    "....YWWWY.....",
    ".....YWY......",
    ".....bKb......",
    "....kkKkkk....",
    "...kLLKLLLk...",
    "..kLRRRRRRLk..",
    "..kLLRRRRLLLk.",
    "..kLWLLLLLLLk.",
    "..kLWLLLLLLLk.",
    "..kLWLLLLLLRk.",
    "..kLWLLLLLLRk.",
    "..kLWWLLLLLRk.",
    "..kLWWLLLRLRk.",
    "..kLWWLLLRLRk.",
    "..kLWWLLLRLRk.",
    "..kLWLLLLRRRk.",
    "..kLWLLLLRRRk.",
    "..kLWLLLLRRRk.",
    "..kLWLLLLRRRk.",
    "..kLLLLLLRRRk.",
]
# The brass chamberstick the candle stands in: a socket round its foot, a wide dish lit on its
# left with a rolled lip, its underside in shade, and a finger ring at its right.
HOLDER = [
    "..YWYYYYYYYYBB.......",
    "...YWYYYYYYBB....BBB.",
    "YWWYYYYYYYYYYYYYYB..B",
    ".YYYYYYYYYYYYYYYBBBB.",
    "..BBBBBBBBBBBBBBB....",
]
CANDLE_KEY = {"W": WHITE, "L": LRED, "R": RED, "Y": YELLOW, "B": BROWN, "K": BROWN, "k": BLACK,
              "b": BLUE}


# A spray of holly drawn by hand to lie along a line: a leaf out either way from three berries;
# keys as motifs.HOLLY_KEY, the berries' tops on even rows.
HOLLY_SPRAY = [
    "....K.K..K.KKK..KKK.K..K.K....",
    "...KLKLKKLKWrRKKWrRKLKKLKLK...",
    ".KKLLLLLKLKrrRKKrrRKLKLLLLLKK.",
    "KLLLLLLLLLKrRRKKrRRKLLLLLLLLLK",
    ".KGGGGLLLLLKKKKKKKKLLLLLGGGGK.",
    "..KKGGGGGGLLKWrRKLLLGGGGGGKK..",
    "...KGKGGGGGGKrrRKGGGGGGGKGK...",
    "....KKGGKGGGKrRRKKGGGKGGKK....",
    ".....KGKKGGK.KKK..KGGKKGK.....",
    "......K..KK........KK..K......",
]


@screen("Xcard2b")
def xcard2b():
    """The same card opened: a candle on the left page, the verse on the right."""
    a = Art("Xcard2b", 7, ground=BLUE)
    tablecloth(a, BLUE, CYAN)
    top, left, bottom, right = 1, 3, 24, 78
    a.fill(top, left, bottom, right, " ", GREY, GREY)
    a.shadow(top, left, bottom, right)
    mid = (left + right) // 2
    # the pages curve down into the spine: lit at their outer edges, in shade by the fold
    for r in range(top, bottom + 1):
        for c, ch, fg in ((left, "▒", WHITE), (left + 1, "░", WHITE), (right, "▒", WHITE),
                          (right - 1, "░", WHITE), (mid - 1, "░", DGREY), (mid + 2, "░", DGREY),
                          (mid, "▐", DGREY), (mid + 1, "▌", DGREY)):
            a.cell(r, c, ch, fg, GREY)
    # gilt borders, holly over the outer corners of the spread, berries by the fold
    for c0, c1 in ((left + 2, mid - 2), (mid + 3, right - 2)):
        a.frame(top + 1, c0, bottom - 1, c1, BROWN, GREY, "double")
        a.frame(top + 2, c0 + 1, bottom - 2, c1 - 1, YELLOW, GREY, "single")
    # left page: the candle in its holder in the middle of the page, alone with its light
    lc = (left + mid) // 2
    a.sprite(lc - 7, 6, CANDLE, CANDLE_KEY)
    # the wax turns from its lit face into shade through a column of half tones
    for r in range(12, 17):
        a.cell(r, lc + 2, "▒", LRED, RED)
    a.sprite(lc - 8, 33, HOLDER, CANDLE_KEY)
    a.center(20, "Christmas 1992", RED, left=left + 2, right=mid - 2)
    # the flame's light on the page: rays out from it, gold near it, paler beyond
    fr, fc = 6, lc
    rays = [(0, -4, "─"), (0, -5, "─"), (0, -6, "·"), (0, 4, "─"), (0, 5, "─"), (0, 6, "·"),
            (-1, -3, "\\"), (-2, -4, "\\"), (-3, -5, "·"),
            (-1, 3, "/"), (-2, 4, "/"), (-3, 5, "·"), (-2, 0, "│"), (1, -3, "/"), (2, -4, "/"),
            (3, -5, "·"), (1, 3, "\\"), (2, 4, "\\"), (3, 5, "·")]
    for dr, dc, ch in rays:
        r, c = fr + dr, fc + dc
        if a.ch[r - 1][c - 1] == 0x20 and a.bg[r - 1][c - 1] == GREY:
            near = abs(dc) <= 4 and ch != "·"
            a.cell(r, c, ch, YELLOW if near else WHITE, GREY)
    verse = [
        ("At Christmas time", BLACK), ("we think of friends", BLACK),
        ("both near and far,", BLACK), ("and send this card", BLACK),
        ("to say that you", BLACK), ("are in our thoughts", BLACK),
        ("this season and", BLACK), ("all through the year.", BLACK), ("", BLACK),
        ("With love from all of us", BLUE), ("at Quillmere", RED),
    ]
    for i, (line, fg) in enumerate(verse):
        a.center(5 + i, line, fg, left=mid + 3, right=right - 2)
    # a spray of holly under the verse
    pc = (mid + 3 + right - 2) // 2
    a.sprite(pc - len(HOLLY_SPRAY[0]) // 2, 32, HOLLY_SPRAY, m.HOLLY_KEY)
    # a ribbon marker laid in the fold down to the foot of the pages, its end cut aslant
    for y in range(0, 48):
        a.px(mid - 1, y, LRED)
        a.px(mid, y, RED if y < 47 else None)
    return a


def firework(a, x, y, r, color, dim, rays=12, seed=0, trail=None):
    """A bursting rocket: rays of sparks from a white-hot heart at pixel (x, y), whole lines
    near it, breaking into sparks as they reach out, dimming and drooping as they fall, a star
    at the end of each; shorter rays between them in the dim colour. r its reach in pixel
    heights. With trail (x, y), the sparks of its climb from there."""
    rng = random.Random(seed)
    if trail is not None:
        tx, ty = trail
        n = int(ty - y) - 3
        for k in range(n):
            f = k / n
            px = round(tx + (x - tx) * f ** 3)         # it leans toward the burst as it climbs
            # hot and whole near the rocket, cooling to embers and smoke below
            if f > 0.72:
                colour = WHITE if f > 0.9 else YELLOW
            elif f > 0.42:
                colour = BROWN if k % 4 else YELLOW
            elif f > 0.2:
                colour = RED
            else:
                colour = DGREY if k % 3 else None
            a.px(px, round(ty - k), colour)
            # sparks shed from the trail, falling away to either side
            if 0.35 < f < 0.9 and k % 4 == 1:
                side = 1 if (k // 4) % 2 else -1
                a.px(px + side, round(ty - k) + 1, YELLOW if f > 0.6 else BROWN)

    def ray(t, reach, near, far, gaps, start=0.3):
        for k in range(max(2, round(start * reach)), int(reach) + 1):
            f = k / reach
            if f > gaps and k % 2:
                continue
            a.px(round(x + k * math.cos(t) / ASPECT), round(y + k * math.sin(t) + 0.035 * k * k),
                 near if f < 0.7 else far)
        return (x + (reach + 1) * math.cos(t) / ASPECT,
                y + (reach + 1) * math.sin(t) + 0.035 * reach * reach)
    for i in range(rays):
        t = (i + 0.25) * 2 * math.pi / rays + rng.uniform(-0.06, 0.06)
        ex, ey = ray(t, r * rng.uniform(0.9, 1.05), color, dim, 0.6)
        u, k = t + math.pi / rays, r * rng.uniform(0.6, 0.8)
        a.px(round(x + k * math.cos(u) / ASPECT), round(y + k * math.sin(u) + 0.035 * k * k), dim)
        rr, cc = int(ey) // 2, round(ex)
        if 0 <= rr < a.rows and 0 <= cc < 80 and a.ch[rr][cc] == 0x20 and a.bg[rr][cc] == BLACK:
            a.cell(rr + 1, cc + 1, "*" if i % 2 == 0 else "+", WHITE if i % 3 == 0 else color,
                   BLACK)
    for dx, dy in ((0, 0), (-1, 0), (1, 0), (0, -1), (0, 1)):
        a.px(x + dx, y + dy, WHITE)


# The finale's M: its V comes down to the middle row, so that it cannot read as an H.
TALL_M = ["##...##", "###.###", "##.#.##", "##...##", "##...##", "##...##", "##...##"]


def tall_text(a, y, text, colour, heights=(2, 2, 2, 1, 2, 2, 2), sx=1, shadow=None, x0=0,
              x1=79, gap=1, shadow_at=(1, 1)):
    """Bold block letters centred between x0 and x1, each of the font's rows drawn the given
    number of pixels high, gap pixels apart (in font columns of sx); the shadow a pixel right
    and down, or by shadow_at."""
    import font
    w = sum((font.width(ch, True) + gap) * sx for ch in text) - gap * sx
    x = x0 + (x1 - x0 + 1 - w) // 2
    offs = [sum(heights[:i]) for i in range(len(heights))]
    for dx, dy, col in (shadow_at + (shadow,), (0, 0, colour)):
        if col is None:
            continue
        cx = x + dx
        for ch in text:
            g = TALL_M if ch == "M" else font.glyph(ch, True)
            for gy, line in enumerate(g):
                for gx, dot in enumerate(line):
                    if dot != "#":
                        continue
                    for py in range(offs[gy], offs[gy] + heights[gy]):
                        for px in range(cx + gx * sx, cx + (gx + 1) * sx):
                            a.px(px, y + dy + py, col(px - x, py) if callable(col) else col)
            cx += (len(g[0]) + gap) * sx
    return x, w


def letters(top, mid, low, height=14):
    def colour(x, y):
        # the snow cap a pixel deep: the letters start on an odd pixel row, so that it shares
        # its cell with the sky above and not with the colour below
        return top if y < 1 else (mid if y < height - 3 else low)
    return colour


@screen("XMAS90")
def xmas90():
    """The finale: Merry Christmas and 1992 in great letters, rockets bursting round them."""
    a = Art("XMAS90", 4, ground=BLACK)
    # three lines of letters, a clear row above and below them all and between each two;
    # two pixels apart, so that each letter's shadow leaves a black gap before the next
    tall_text(a, 3, "MERRY", letters(WHITE, LRED, RED, 14), shadow=RED, gap=2, shadow_at=(0, 1))
    tall_text(a, 19, "CHRISTMAS", letters(LGREEN, LGREEN, GREEN, 13), shadow=GREEN, gap=1, shadow_at=(0, 1))
    tall_text(a, 35, "1992", lambda x, y: BROWN if y == 12 else YELLOW, sx=2, shadow=BROWN)
    # the rockets in the four corners, clear of the words: two great bursts high up, two
    # smaller ones low beside the year
    for x, y, r, c, dim, seed, trail, rays in ((8, 8, 7.5, LMAGENTA, MAGENTA, 1, (1, 34), 10),
                                               (72, 8, 7.5, LCYAN, CYAN, 2, (78, 34), 10),
                                               (6, 39, 5.5, YELLOW, BROWN, 3, (2, 50), 8),
                                               (74, 39, 5.5, LRED, RED, 4, (78, 50), 8)):
        firework(a, x, y, r, c, dim, rays=rays, seed=seed, trail=trail)
    m.sky_stars(a, 24, 1, 25, seed=91, on=BLACK)
    return a
