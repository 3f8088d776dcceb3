"""The menu backdrop and the pages the menu leads to, written in the card's own voice."""

import math
import random
import motifs as m
from draw import (DIM, Art, BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY, DGREY, LBLUE,
                  LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE)
from registry import screen


def page(name, effect, title, holly=True):
    """A page: a blue sheet down to row 24 (the card writes its press-key line on row 25) in
    a border striped like a candy cane, holly in its corners, its title on a red plate."""
    a = Art(name, effect, rect=(1, 1, 24, 80), ground=BLUE)
    # the border: red and white stripes running down to the right, a pixel wide each way
    for x in range(80):
        for y in range(48):
            if x in (0, 79) or y in (0, 1, 46, 47):
                a.px(x, y, WHITE if (x + y) % 4 < 2 else RED)
    w = len(title) + 8
    left = (80 - w) // 2 + 1
    a.frame(2, left, 4, left + w - 1, YELLOW, RED, "double", fill=RED)
    a.center(3, title, WHITE, RED)
    # a light drop shadow, half a cell deep below and half a cell wide at the right
    for r in range(3, 5):
        a.cell(r, left + w, "▌", BLACK, BLUE)
    a.text(5, left + 1, "▀" * w, BLACK, BLUE)
    for x in (left - 13, left + w + 11) if holly else ():
        m.holly(a, x, 6, size=11, n_berries=3, spread=-0.15)
    # a string of fairy lights along the foot of the page
    bulbs = [LRED, YELLOW, LGREEN, LCYAN, LMAGENTA]
    for c in range(3, 79):
        k = c - 3
        a.cell(23, c, "•" if k % 4 == 2 else "─", bulbs[(k // 4) % 5] if k % 4 == 2 else GREEN)
    return a


def body(a, row, lines, col=7, fg=WHITE, hi=YELLOW):
    for i, line in enumerate(lines):
        a.rich(row + i, col, line, fg, hi)


def keys(a, row, table, col=9, desc=21):
    """A table of keys, each in yellow, and what it does in white from column desc on."""
    for i, (key, what) in enumerate(table):
        a.text(row + i, col, key, YELLOW)
        a.text(row + i, desc, what, WHITE)


def keycaps(a, row, col, caps):
    """A row of keys as on a PC's keyboard: grey caps with their legends, lit down their left
    side, shaded down their right, the darker front of each key under it."""
    for cap in caps:
        a.cell(row, col, "▌", WHITE, GREY)
        a.text(row, col + 1, cap, BLACK, GREY)
        a.cell(row, col + len(cap) + 1, "▐", DGREY, GREY)
        a.text(row + 1, col, "▀" * (len(cap) + 2), DGREY, BLUE)
        col += len(cap) + 3


# a little fir lit from the left (L), green (G) to its right and under each tier, its baubles
# each with a white shine (w) over a dark half, gold lights (Y), its star on top, in a red
# tub lit at its left
READ_TREE = [
    "...Y...",
    "..YYY..",
    "...Yy..",
    "...G...",
    "..LLG..",
    ".LLGGG.",
    ".LwrGG.",
    "LLRRGGG",
    ".GGGGG.",
    ".LLYGG.",
    "LLLGwmG",
    "LLGGMMG",
    "LwcGGYG",
    "LCCGGGG",
    "GGGGGGG",
    "...Bb..",
    "..rrRR.",
]
# a green parcel tied with red ribbon and a bow, its lid lit (L) over a dark front (G), its
# right side and its foot in shade
READ_PRESENT = [
    ".rR.Rr.",
    "..rRr..",
    "LLLrLLL",
    "GGGRGGG",
    "LLLrLLG",
    "LLLrLLG",
    "LLLrLLG",
    "LLLrLLG",
    "LLLrLLG",
    "GGGRGGG",
]
# a candy cane, its hook a round arc turned to the left and cut square at its end, striped
# on the slant the other way to the border's stripes: each stripe lit (W, r) toward the upper
# left and in shade (g, R) down the right of the tube
READ_CANE = [
    ".WWrr..",
    "WggRRr.",
    "Wg...rR",
    "Wg...rR",
    "rR...WR",
    ".....Wg",
    ".....rg",
    ".....rR",
    ".....WR",
    ".....Wg",
    ".....rg",
    ".....rR",
    ".....WR",
    ".....Wg",
    ".....rg",
    ".....rR",
]
# a gold bell on its loop (b), lit down its left with a shine (W), brown down its right (o),
# rounded at its crown and flared to a brown lip (o) over its dark mouth (k), the clapper (Y)
# swung out of it
READ_BELL = [
    "...b...",
    "..bYb..",
    "..WYo..",
    "..WYo..",
    ".WYYYo.",
    ".WYYYo.",
    "WYYYYYo",
    "WYYYYYo",
    "ooooooo",
    "..kYk..",
]
READ_KEYS = {"W": WHITE, "w": WHITE, "g": GREY, "B": BROWN, "Y": YELLOW, "G": GREEN, "L": LGREEN,
             "r": LRED, "R": RED, "c": LCYAN, "C": CYAN, "m": LMAGENTA, "M": MAGENTA, "b": BROWN,
             "o": BROWN, "k": BLACK, "y": BROWN}


@screen("Read")
def read():
    a = page("Read", 11, "Read This First", holly=False)
    # the keys the page explains, either side of its title
    keycaps(a, 2, 7, ["Esc", "F10", "F12"])
    keycaps(a, 2, 58, ["↑", "↓", "Enter"])
    # a candy cane and a little tree beside the menu's keys, a bell and a present beside the
    # greeting's
    pixmap(a, 2, 14, READ_CANE, READ_KEYS, weak="r")
    pixmap(a, 71, 14, READ_TREE, READ_KEYS, weak="L")
    pixmap(a, 2, 32, READ_BELL, READ_KEYS)
    pixmap(a, 71, 32, READ_PRESENT, READ_KEYS)
    body(a, 6, ["Welcome to the [Quillmere Holiday Greeting for 1992], a card for your PC."],
         col=5)
    a.text(8, 11, "IN THE MENU", LCYAN)
    a.fill(8, 23, 8, 70, "─", CYAN)
    keys(a, 9, [
        ("↑ ↓", "move the bar; from either end round to the other"),
        ("Home End", "the first entry, the last entry"),
        ("PgUp PgDn", "a page at a time, in a list longer than its box"),
        ("A letter", "the next entry that starts with it, going round;"),
        ("", "press A or R again for the second of the two"),
        ("Enter", "choose the entry under the bar"),
        ("Esc", "leave the card and go back to DOS"),
    ], col=11, desc=22)
    a.text(17, 11, "DURING THE GREETING", LCYAN)
    a.fill(17, 31, 17, 70, "─", CYAN)
    keys(a, 18, [
        ("F10 F12", "return to the menu when the tune now playing ends"),
        ("Any key", "go on when the card asks you to"),
        ("Ctrl-C", "stop the card at once and go back to DOS"),
    ], col=11, desc=22)
    body(a, 22, ['Start with ["Run The Holiday Greeting For 1992"], and Merry Christmas!'],
         col=6, fg=LCYAN, hi=WHITE)
    return a


# the card itself, either side of the title: a PC showing the card's menu on its dark screen,
# its monitor standing on the system unit, and the floppy disk the card comes on, its metal
# shutter at the top and its label written. A cell holds one bright colour: W and D never
# share one.
PC = [
    # the monitor in its bezel, lit along its top and left (W), grey (G), shaded down its
    # right (D); on its blue glass the card's menu: the gold title, the red box, its light
    # green bar and its lines (l); under the glass its lamp (r); the system unit it stands
    # on lit along its top, its two drive slots (k) and the drive's lamp (r)
    "...WWWWWWWWWWWWWWG...",
    "...WGBBBBBBBBBBBGGD..",
    "...WGBYYkYYkYYBBGGD..",
    "...WGBBBBBBBBBBBGGD..",
    "...WGBRLLLLLLRBBGGD..",
    "...WGBRRRRRRRRBBGGD..",
    "...WGBRlllllRRBBGGD..",
    "...WGGGGGGGGGGGGrGD..",
    "WWWWWWWWWWWWWWWWWWWGG",
    "GkkkkkGkkkkkGGGGGGrGG",
]
FLOPPY = [
    "DDDGGGGGGDD.",
    "DkkGGkkGGkkD",
    "DkkGGkkGGkkD",
    "DkkGGGGGGkkD",
    "DkkkkkkkkkkD",
    "DkWWWWWWWWkD",
    "DkWRRRRRRWkD",
    "DkWWWWWWWWkD",
    "DkWRRRRWWWkD",
    "DkkkkkkkkkkD",
]


def this_card_pictures(a):
    keys = {"G": GREY, "k": BLACK, "Y": YELLOW, "c": LCYAN, "r": LRED, "b": BLACK, "R": RED,
            "D": DGREY, "W": WHITE, "B": BLUE, "g": DGREY, "n": GREY, "s": DGREY, "L": LGREEN,
            "l": LGREEN}
    pixmap(a, 2, 2, PC, keys, weak="GD")
    pixmap(a, 62, 2, FLOPPY, keys)


@screen("ThisCard")
def this_card():
    a = page("ThisCard", 6, "About This Greeting Card", holly=False)
    this_card_pictures(a)
    body(a, 7, [
        "  This card was made by [Quillmere] for the holiday season of [1992],",
        "for our members, our friends and our neighbours near and far.",
        "  Inside are some twenty pictures drawn with the characters and",
        "colours of your screen: bells and candles, a poinsettia, an angel",
        "and her star, Santa and his reindeer, a tree, a snowman and a",
        "village under the snow. Each comes with a carol, played on your",
        "PC's own little speaker.",
    ])
    a.text(15, 7, "WHAT YOU NEED", LCYAN)
    a.fill(15, 21, 15, 74, "─", CYAN)
    body(a, 16, [
        "[•] An IBM PC, XT, AT or compatible with a colour display (CGA, EGA",
        "  or VGA). On a monochrome screen the card says so, and stops.",
        "[•] The file [QMR.QMR] in the directory you start the card from.",
        "[•] A little room on the disk: the card keeps a working copy of its",
        "  pictures, [QMR.CPT], while it runs, and removes it when you leave.",
    ], col=9)
    body(a, 22, ["Copy it, share it, pass it on: it is our gift to you."], fg=LCYAN, hi=WHITE)
    # the gift: two parcels wrapped and tied beside it where the lights end, half a row
    # clear of the list above and of the border below
    a.fill(23, 60, 23, 78, " ", BLUE, BLUE)
    pixmap(a, 61, 41, GIFTS, {"Y": YELLOW, "R": RED, "L": LRED, "b": BROWN, "C": CYAN,
                              "l": LCYAN, "W": WHITE})
    return a


# Two parcels beside the gift's line: a red one under a lid and a gold bow, a cyan one under
# its lid and a white bow, each lit on its face and shaded down its right side
GIFTS = [
    ".YbYYYbY..WW.WW.",
    "LLLLYLLLR...W...",
    "RRRRYRRRR.CCCWCC",
    "LLLLYLLLR.llWllC",
]


# QUILLMERE's letters at their own columns: the Q whole left of the WANTED poster, the last E
# whole right of it and its shadow, the rest under it
TITLE_AT = (5, 15, 22, 29, 36, 43, 51, 59, 67)
# The title's Q drawn pixel by pixel, twice the font's height: a round bowl, and a tail that
# slants across its counter to the foot and out below to the right ("+", gold to its end)
TITLE_Q = [
    "..#####..",
    ".#######.",
    "###...###",
    "##.....##",
    "##.....##",
    "##.....##",
    "##.....##",
    "##.##..##",
    "##..##.##",
    "##...####",
    "###...###",
    ".#######.",
    "..#####++",
    ".......++",
    "........+",
]


def title_colour(x, y):
    """The title's gold: a line of snow on each top, a brown bevel at the feet."""
    return WHITE if y < 1 else BROWN if y >= 13 else YELLOW


def pixmap(a, x, y, rows, keys, weak=""):
    """Pixel art as sprite() draws it; where a cell would hold two bright colours, the pixel
    of a weak key (else the one that was there before) takes its colour's dark half."""
    mine = {}
    for dy, row in enumerate(rows):
        for dx, k in enumerate(row):
            if k != ".":
                mine[(x + dx, y + dy)] = k
    want = {p: keys[k] for p, k in mine.items()}
    for (px, py), k in mine.items():
        other = (px, py ^ 1)
        c = want[(px, py)]
        if other in mine:
            oc = want[other]
            if c < 8 or oc < 8 or c == oc or py % 2:
                continue
            # the upper pixel was drawn first: it gives way unless only the lower one is weak
            if mine[other] in weak and k not in weak:
                want[other] = DIM[oc]
            else:
                want[(px, py)] = DIM[c]
        elif 0 <= px < 80 and 0 <= other[1] < 2 * a.rows:
            oc = a.getpx(*other)
            if c >= 8 and oc >= 8 and c != oc:
                a.px(px, other[1], DIM[oc])
    for (px, py), c in want.items():
        a.px(px, py, c)


MENU_STAR = [
    "....Y....",
    "..YYYYY..",
    "...YYY...",
    "...Y.Y...",
]
# three tiers of the menu's fir: first row, last row, half-width at the top and at the hem
MENU_TIERS = ((4, 11, 0.5, 6.5), (10, 17, 2.5, 9.0), (15, 23, 4.5, 10.5))
# baubles on the fir, each two pixels square and lit on top: row, column, key
MENU_BAUBLES = ((8, 8, "r"), (10, 12, "C"), (12, 6, "Y"), (14, 13, "M"), (16, 4, "C"),
                (16, 15, "r"), (18, 9, "M"), (20, 3, "r"), (20, 15, "Y"), (22, 11, "C"))
MENU_BAUBLE_SHADE = {"r": "R", "C": "c", "M": "m", "Y": "O"}


def menu_tree_rows(cx=10, width=21):
    """The menu's fir as pixel rows: each tier lit at its upper left and in shade toward its
    lower right, its hem and the band under the tier above dark, a line of tinsel slanting
    down across it, baubles, a star on the tip and the trunk under it."""
    rows = [["."] * width for _ in range(27)]
    for k in reversed(range(len(MENU_TIERS))):
        r0, r1, h0, h1 = MENU_TIERS[k]
        for r in range(r0, r1 + 1):
            v = (r - r0) / (r1 - r0)
            half = h0 + (h1 - h0) * v
            for c in range(width):
                u = (c - cx) / half
                if abs(c - cx) > half + 0.01:
                    continue
                lit = u < 0.4 - 0.7 * v
                dark = (r == r1 and u > -0.6) or (k and r == r0 + 1 and abs(u) < 0.6)
                rows[r][c] = "L" if lit and not dark else "G"
        # the tinsel, from high on the left to low on the right
        for c in range(width):
            for r in range(r0 + 1, r1):
                v = (r - r0) / (r1 - r0)
                half = h0 + (h1 - h0) * v
                u = (c - cx) / half
                if abs(u) < 0.95 and round(r0 + (r1 - r0) * (0.35 + 0.3 * (u + 1) / 2)) == r:
                    rows[r][c] = "Y"
    for r, c, key in MENU_BAUBLES:
        rows[r][c] = rows[r][c + 1] = key
        rows[r + 1][c] = rows[r + 1][c + 1] = MENU_BAUBLE_SHADE[key]
    for r, line in enumerate(MENU_STAR):
        for c, key in enumerate(line):
            if key != ".":
                rows[r][cx - 4 + c] = key
    for r in (24, 25):
        rows[r][cx] = rows[r][cx + 1] = "B"
    return ["".join(row) for row in rows]


MENU_TREE_KEYS = {"Y": YELLOW, "L": LGREEN, "G": GREEN, "R": RED, "C": LCYAN, "M": LMAGENTA,
                  "B": BROWN, "r": LRED, "c": CYAN, "m": MAGENTA, "O": BROWN}
# the snowman: a black top hat with a red band, coal eyes and smile, a carrot nose, a red
# scarf, twig arms, three coal buttons, lit from the left and shaded grey down his right
MENU_SNOWMAN = [
    "......KKKKK......",
    "......KDKKK......",
    "......KDKKK......",
    "......RRRRR......",
    "....KKKKKKKKK....",
    ".....WWWWWWg.....",
    "....WWKWWKWWg....",
    "....WWWWWOOOg....",
    "....WKWWWWWKg....",
    ".....WWKKKWg.....",
    "....rrrrrrrRR....",
    "B..WWrrWWWWWWg..B",
    ".B.WWrrWWKWWWg.B.",
    "..BWWrrWWWWWWgB..",
    "...WWRRWWKWWWg...",
    "....WWWWWWWWg....",
    "......gWWWgg.....",
    "...WWWWWWWWWWWg..",
    "..WWWWWWWKWWWWWg.",
    ".WWWWWWWWWWWWWWgg",
    ".WWWWWWWWWWWWWWgg",
    ".WWWWWWWWWWWWWWgg",
    "..WWWWWWWWWWWWgg.",
    "...WWWWWWWWWWgg..",
]
MENU_SNOWMAN_KEYS = {"K": BLACK, "D": DGREY, "R": RED, "r": LRED, "W": WHITE, "g": GREY,
                     "O": BROWN, "B": BROWN}
# two parcels under the tree, their lids lit, their right sides in shade
MENU_GIFTS = [
    "...YY.YY...............",
    "..LLLLYLLLL............",
    "..LLLLYLLLLR.......W.W.",
    "..RRRRYRRRRR......CCCCC",
    "..RRRRYRRRRR......cWccC",
    "..RRRRYRRRRR......cWccC",
    "..RRRRYRRRRR......cWccC",
]


# a red bow: two loops lit on top, a gold knot, its tails hanging
MENU_BOW = [".LL.LL.", "LRRYRRL", ".LRYRL.", "..R.R.."]


# a red sledge left in the snow, its seat lit, its runners curled up at the front; it stands
# above row 24, where the WANTED poster's shadow ends
MENU_SLED = [
    "..LLLLLLLLLLL.BBBB",
    "..RRRRRRRRRRRRB..B",
    "...B.....B....B.B.",
    ".BBBBBBBBBBBBBBB..",
]


def menu_garland(a, period=16):
    """Fir rope swagged along the top between red bows, its needles twisted light and dark,
    small lights wound along it, a bulb hanging from each swag where a letter leaves room."""
    for x in range(80):
        t = (x % period) / period
        low = 0.5 + 2.3 * math.sin(math.pi * t)
        for y in range(0, round(low) + 1):
            if y < low - 1.2 and y > 0:
                continue
            a.px(x, y, LGREEN if (x - 2 * y) % 5 < 2 else GREEN)
    lights = (YELLOW, LRED, LCYAN, LMAGENTA, LGREEN)
    for i, x in enumerate(range(2, 80, 3)):
        t = (x % period) / period
        if not 0.25 < t < 0.8:
            continue
        y = round(0.5 + 2.3 * math.sin(math.pi * t))
        if a.getpx(x, y ^ 1) == LGREEN:
            a.px(x, y ^ 1, GREEN)
        a.px(x, y, lights[i % 5] if a.getpx(x, y ^ 1) < 8 else YELLOW)
    for i, x in enumerate(range(period // 2, 80, period)):
        for bx in (x, x - 1, x + 1, x - 2, x + 2):
            if a.getpx(bx, 5) == BLUE and a.getpx(bx, 6) == BLUE:
                a.px(bx, 3, GREY)
                a.px(bx, 4, (LRED, YELLOW, LCYAN, LMAGENTA, LRED)[i])
                break
    for x in range(0, 81, period):
        a.sprite(min(73, max(0, x - 3)), 0, MENU_BOW, {"L": LRED, "R": RED, "Y": YELLOW})


def menu_sky(a, seed=21):
    """A night sky of one deep blue with stars, the moon at the right of the title."""
    a.sprite(73, 6, MOON, {"W": WHITE, "G": GREY})
    # none on the rows of the subtitle and the key hint, nor where the menu opens, nor in
    # the title
    m.sky_stars(a, 34, 1, 20, seed, on=BLUE, avoid=((11, 1, 11, 80), (12, 22, 20, 63), (3, 4, 10, 73)))


# the full moon, lit from the left, its right limb and two seas in grey
MOON = [".WWWW.", "WWWWWG", "WGWWWG", "WWWWGG", "WWGWWG", ".WWWG."]


def menu_backdrop():
    """The menu screen: a winter night in a garland, the title above, a fir and a snowman at
    the sides, and the plain blue field at rows 12-19, columns 23-62 that the menu box and its
    shadow take."""
    a = Art("Menu", 1, ground=BLUE)
    m.snow_ground(a, 44, amp=1.2, shade=GREY)
    pixmap(a, 1, 22, menu_tree_rows(), MENU_TREE_KEYS, weak="LG")
    pixmap(a, -1, 41, MENU_GIFTS, {"Y": YELLOW, "L": LRED, "R": RED, "C": CYAN, "c": LCYAN,
                                    "W": WHITE}, weak="L")
    pixmap(a, 62, 25, MENU_SNOWMAN, MENU_SNOWMAN_KEYS, weak="W")
    pixmap(a, 29, 42, MENU_SLED, {"L": LRED, "R": RED, "B": BROWN, "g": GREY})
    for x, ch in zip(TITLE_AT, "QUILLMERE"):
        if ch == "Q":
            shape = [row.replace("#", "K").replace("+", "K") for row in TITLE_Q]
            a.sprite(x, 6, shape, {"K": BLACK})
            for dy, row in enumerate(TITLE_Q):
                for dx, dot in enumerate(row):
                    if dot in "#+":
                        a.px(x + dx - 1, 5 + dy, YELLOW if dot == "+" else title_colour(dx, dy))
            continue
        a.big_text(x - 1, 5, ch, title_colour, scale=(1, 2), shadow=BLACK, shadow_at=(1, 1),
                   bold=True)
    menu_garland(a)
    menu_sky(a)
    a.center(11, "► Holiday Greeting For 1992 ◄", LCYAN, BLUE)
    a.fill(12, 23, 19, 62, " ", BLUE, BLUE)
    # a little snow falling beside the menu's place
    m.snowflakes(a, 6, 13, 20, 13, 21, seed=23, only_on=(BLUE,))
    a.center(21, "↑ ↓ move  ·  Enter chooses  ·  Esc leaves", GREY, BLUE, left=21, right=62)
    return a


@screen("Menu")
def menu():
    return menu_backdrop()


@screen("WANTED")
def wanted():
    """About Quillmere: a WANTED poster pinned over the menu screen. Only the poster and its
    shadow are stored; the menu screen shows round it."""
    a = menu_backdrop()
    a.name, a.effect = "WANTED", 10
    top, left, bottom, right = 2, 15, 22, 64
    a.rect = (top, left, bottom + 1, right + 2)
    a.fill(top, left, bottom, right, " ", BLACK, GREY)
    a.shadow(top, left, bottom, right)
    aged_paper(a, top, left, bottom, right)
    for r, c in ((top, left + 2), (top, right - 2), (bottom, left + 2), (bottom, right - 2)):
        a.cell(r, c, "■", BLACK, BROWN)
    w = a.big_width("WANTED", (1, 2), bold=True)
    x = (left - 1) + (right - left + 1 - w) // 2
    a.big_text(x, 2 * top, "WANTED", BLACK, scale=(1, 2), bold=True, shadow=BROWN)
    a.center(top + 8, "FOR SPREADING GOOD CHEER", BLACK, GREY, left=left, right=right)
    a.fill(top + 9, left + 4, top + 9, right - 4, "─", BLACK, GREY)
    # the likeness: a quill in its inkwell, in a black box
    pl, pt = left + 2, top + 10
    a.fill(pt, pl, pt + 6, pl + 11, " ", BLACK, GREY)
    pixmap(a, pl, 2 * pt, QUILL, QUILL_KEYS)
    tc = pl + 13
    a.text(pt, tc, "QUILLMERE", BLACK, GREY)
    a.text(pt, tc + 10, "alias \"the Society\"", RED, GREY)
    lines = [
        "Letter-writers, puzzle-setters",
        "and weekend programmers. Meets",
        "first Thursdays over the bakery",
        "in Mill Lane; brings biscuits.",
        "Known to put greeting cards on",
        "floppy disks, and carols in PCs.",
    ]
    for i, line in enumerate(lines):
        a.text(pt + 1 + i, tc, line, BLACK, GREY)
    a.center(bottom - 3, "LAST SEEN: IN YOUR COMPUTER, DECEMBER 1992", BLACK, GREY, left=left,
             right=right)
    # the reward on a line of its own, as a poster gives it
    c = a.center(bottom - 2, "── REWARD: ──", RED, GREY, left=left, right=right)
    a.text(bottom - 2, c, "──", BROWN, GREY)
    a.text(bottom - 2, c + 11, "──", BROWN, GREY)
    a.center(bottom - 1, "A MERRY CHRISTMAS & A HAPPY NEW YEAR", RED, GREY, left=left,
             right=right)
    return a


def aged_paper(a, top, left, bottom, right, seed=5):
    """Old paper over the cells of the box: pale inside, browned toward its edges in narrow
    steps of shade that wander in and out along each edge, deeper and scorched at the
    corners, a damp stain by the foot. Text written on it after takes grey cells."""
    rng = random.Random(seed)
    steps = [None, ("░", BROWN, GREY), ("▒", BROWN, GREY), ("▓", BROWN, GREY),
             (" ", BROWN, BROWN), ("▒", BLACK, BROWN)]

    def wander(t):
        return 0.45 * math.sin(0.83 * t + 0.4) + 0.3 * math.sin(2.1 * t + 1.3)

    for r in range(top, bottom + 1):
        for c in range(left, right + 1):
            dx = min(c - left, right - c)
            dy = min(r - top, bottom - r)
            # a cell across is half the height of a row: the sides brown twice as deep
            e = min(dx + 0.5 + wander(r + 3 * (c > left + 5)), 2 * dy + 0.6 + wander(c))
            e += 0.3 * rng.random() - 0.9 * (dx + dy < 4) - 0.9 * (dx + dy < 2)
            level = 0 if e >= 1.9 else 1 if e >= 1.3 else 2 if e >= 0.7 else 3 if e >= 0 \
                else 4 if e >= -0.8 else 5
            if level:
                a.cell(r, c, *steps[level])
    # damp crept in from the foot at the left: a pale ring of brown
    for r, c, ch in ((bottom - 1, left + 2, "░"), (bottom - 1, left + 3, "░"),
                     (bottom - 2, left + 2, "░"), (top + 1, right - 3, "░")):
        if a.ch[r - 1][c - 1] == 0x20:
            a.cell(r, c, ch, BROWN, GREY)


# a goose quill standing in its inkwell, drawn on the paper: the vane white (W) outlined in
# black (k), split down the middle by its shaft (k), a barb or two parted in grey (g); the well
# of dark blue glass outlined in black, lit on its left (L) with a gleam (c), its pewter rim (n)
QUILL = [
    "..........kk",
    "........kkWk",
    ".......kWWWk",
    "......kWWWkk",
    ".....kWWWkWk",
    "....kWWgkWWk",
    "...kWWWkWWk.",
    "...kWWkWgk..",
    "...kWkWkk...",
    "..kkkkkkk...",
    ".kcLLkLLBk..",
    ".kcLLLLLBk..",
    ".kLLLLLBBk..",
    "..kkkkkkk...",
]
QUILL_KEYS = {"W": WHITE, "g": GREY, "k": BLACK, "n": DGREY, "c": LCYAN, "L": LBLUE, "B": BLUE}
