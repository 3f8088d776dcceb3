"""The menu backdrop and the pages the menu leads to, written in the card's own voice."""

import math
import motifs as m
from draw import (Art, BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY, DGREY, LGREEN, LCYAN,
                  LRED, LMAGENTA, YELLOW, WHITE)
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
    a.shadow(2, left, 4, left + w - 1)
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


READ_TREE = [
    "....Y....",
    "...YYY...",
    "....G....",
    "...GLG...",
    "..GGLrG..",
    "...GGG...",
    "..GGLGG..",
    ".GcGLGGG.",
    "..GGGGm..",
    ".GLGGGGG.",
    "GGYGLGrGG",
    "GGGGGGGGG",
    "....b....",
    "...RRR...",
]
READ_PRESENT = [
    ".YY.YY.",
    "..YYY..",
    "rrrYrrr",
    "RRRYRRR",
    "RRRYRRR",
    "RRRYRRR",
]
READ_CANE = [".RWR.", "WR.WR", "R..RW"] + ["...WR", "...RW"] * 5 + ["...WR"]
READ_BELL = [
    "..B..",
    ".YYB.",
    ".YYB.",
    ".YYYB",
    "YYYYB",
    "BBBBB",
    "..r..",
]
READ_KEYS = {"W": WHITE, "B": BROWN, "Y": YELLOW, "G": GREEN, "L": LGREEN, "r": LRED, "R": RED, "c": LCYAN,
             "m": LMAGENTA, "b": BROWN}


@screen("Read")
def read():
    a = page("Read", 11, "Read This First", holly=False)
    # the keys the page explains, either side of its title
    keycaps(a, 2, 7, ["Esc", "F10", "F12"])
    keycaps(a, 2, 58, ["↑", "↓", "Enter"])
    # a candy cane and a little tree beside the menu's keys, a bell and a present beside the
    # greeting's
    a.sprite(2, 16, READ_CANE, READ_KEYS)
    a.sprite(70, 16, READ_TREE, READ_KEYS)
    a.sprite(2, 34, READ_BELL, READ_KEYS)
    a.sprite(71, 34, READ_PRESENT, READ_KEYS)
    body(a, 6, ["Welcome to the [Quillmere Holiday Greeting for 1992], a card for your PC."])
    a.text(8, 7, "IN THE MENU", LCYAN)
    a.fill(8, 19, 8, 77, "─", CYAN)
    keys(a, 9, [
        ("↑ ↓", "move the bar; from either end round to the other"),
        ("Home End", "the first entry, the last entry"),
        ("PgUp PgDn", "a page at a time, in a list longer than its box"),
        ("A letter", "the next entry that starts with it, going round;"),
        ("", "press A or R again for the second of the two"),
        ("Enter", "choose the entry under the bar"),
        ("Esc", "leave the card and go back to DOS"),
    ], desc=22)
    a.text(17, 7, "DURING THE GREETING", LCYAN)
    a.fill(17, 27, 17, 77, "─", CYAN)
    keys(a, 18, [
        ("F10 F12", "return to the menu when the tune now playing ends"),
        ("Any key", "go on when the card asks you to"),
        ("Ctrl-C", "stop the card at once and go back to DOS"),
    ], desc=22)
    body(a, 22, ['Start with ["Run The Holiday Greeting For 1992"], and Merry Christmas!'],
         fg=LCYAN, hi=WHITE)
    return a


# the card itself, either side of the title: a PC showing the card's menu, lit along its top
# and shaded down its right, and the floppy disk the card comes on, its metal shutter at the
# top and its label written. A cell holds one bright colour: W and D never share one.
PC = [
    "..WWWWWWWWWWWWW....",
    "..GbbbbbbbbbbbGD...",
    "..GbyyyyyyyyybGD...",
    "..GbbRRRRRRRbbGD...",
    "..GbbRccccRRbbGD...",
    "..GbbRRRRRRRbbGD...",
    "..GGGGGGGGGGGlGD...",
    "......GGGGGD.......",
    "WWWWWWWWWWWWWWWGWW.",
    "GkkkkGkkkkGGGGGlGGD",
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
    keys = {"G": GREY, "k": BLACK, "y": YELLOW, "c": LGREEN, "l": LRED, "b": BLUE, "R": RED,
            "D": DGREY, "W": WHITE}
    a.sprite(3, 2, PC, keys)
    a.sprite(62, 2, FLOPPY, keys)


@screen("ThisCard")
def this_card():
    a = page("ThisCard", 6, "About This Greeting Card", holly=False)
    this_card_pictures(a)
    body(a, 8, [
        "This card was made by [Quillmere] for the holiday season of [1992], for",
        "our members, our friends and our neighbours near and far.",
        "Inside are some twenty pictures drawn with the characters and colours",
        "of your screen: bells and candles, a poinsettia, an angel and her star,",
        "Santa and his reindeer, a tree, a snowman and a village under the snow.",
        "Each comes with a carol, played on your PC's own little speaker.",
    ])
    a.text(15, 7, "WHAT YOU NEED", LCYAN)
    a.fill(15, 21, 15, 77, "─", CYAN)
    body(a, 16, [
        "[•] An IBM PC, XT, AT or compatible with a [colour] display (CGA, EGA",
        "  or VGA). On a monochrome screen the card says so, and stops.",
        "[•] The file [QMR.QMR] in the directory you start the card from.",
        "[•] A little room on the disk: the card keeps a working copy of its",
        "  pictures, [QMR.CPT], while it runs, and removes it when you leave.",
    ], col=9)
    body(a, 22, ["Copy it, share it, pass it on: it is our gift to you."], fg=LCYAN, hi=WHITE)
    # the gift: two parcels wrapped and tied beside it
    a.sprite(61, 41, GIFTS, {"Y": YELLOW, "R": RED, "C": CYAN, "W": WHITE})
    return a


GIFTS = [
    "..YY.YY....WW.WW.",
    "RRRRYRRRR..CCWCCC",
    "RRRRYRRRR..CCWCCC",
]


# QUILLMERE's letters at their own columns: the Q whole left of the WANTED poster, the last E
# whole right of it and its shadow, the rest under it
TITLE_AT = (6, 15, 22, 29, 36, 43, 51, 59, 67)


def menu_sky(a, seed=21):
    """A night sky over two ranges of hills: black above with stars, the far range grey in the
    mist, the near one the blue of the snowy field, moonlit snow along its crest."""
    def ridge(x, base, waves):
        return base - sum(h * math.sin(k * x + p) for h, k, p in waves)
    far = [ridge(x, 16.0, ((2.0, 0.11, 0.4), (1.2, 0.29, 2.0), (0.6, 0.71, 1.1))) for x in range(80)]
    near = [ridge(x, 19.0, ((1.0, 0.07, 2.6), (0.6, 0.23, 0.3), (0.3, 0.61, 1.7))) for x in range(80)]
    for x in range(80):
        for y in range(0, 22):
            if a.getpx(x, y) != BLUE or a.ch[y // 2][x] not in (0x20, 0xDF, 0xDC, 0xDB):
                continue
            if y < far[x]:
                a.px(x, y, BLACK)
            elif y < near[x] - 0.5:
                a.px(x, y, DGREY)
            elif y < near[x] + 0.5:
                a.px(x, y, WHITE if near[x] < 18.6 else GREY)
    a.sprite(73, 6, MOON, {"W": WHITE, "G": GREY})
    m.sky_stars(a, 40, 1, 9, seed, on=BLACK)


MOON = [".WWWW.", "WWWGWW", "WGWWWW", "WWWWGW", "WWGWWW", ".WWWW."]


def menu_backdrop():
    """The menu screen: a winter night over hills in a garland, the title above, a fir and a
    snowman at the sides, and the plain blue field at rows 12-19, columns 23-62 that the menu
    box and its shadow take."""
    a = Art("Menu", 1, ground=BLUE)
    m.snow_ground(a, 43, amp=1.5, shade=GREY)
    m.fir(a, 9, 22, 22, 15, tiers=4)
    m.ornaments(a, 9, 22, 22, 15, [LRED, YELLOW, LCYAN, LMAGENTA, WHITE], n=10, seed=4)
    a.star(9, 21, 4, 1.5, YELLOW)
    m.present(a, 12, 39, 18, 44, RED, RED, YELLOW)
    m.present(a, 1, 40, 6, 44, MAGENTA, MAGENTA, LCYAN)
    m.snowman(a, 71, 35, k=0.7)
    menu_sky(a)
    for x, ch in zip(TITLE_AT, "QUILLMERE"):
        a.big_text(x - 1, 5, ch, m.gold(14), scale=(1, 2), shadow=BLACK, shadow_at=(1, 1),
                   bold=True)
    m.garland(a, 0, 0, 79, sag=1.5, period=16, bulbs=())
    a.center(11, "► Holiday Greeting For 1992 ◄", LCYAN)
    a.fill(12, 23, 19, 62, " ", BLUE, BLUE)
    # a little snow falling beside the menu's place
    m.snowflakes(a, 8, 12, 19, 15, 21, seed=23, only_on=(BLUE,))
    m.snowflakes(a, 3, 12, 19, 63, 66, seed=24, only_on=(BLUE,))
    a.center(21, "↑ ↓ move  ·  Enter chooses  ·  Esc leaves", GREY, left=22, right=64)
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
    # a corner torn off at the foot, where the menu screen shows through, and no shadow
    # from it
    torn = [(bottom, right), (bottom, right - 1), (bottom - 1, right)]
    torn += [(r + 1, c + 2) for r, c in torn]
    under = {rc: (a.ch[rc[0] - 1][rc[1] - 1], a.fg[rc[0] - 1][rc[1] - 1], a.bg[rc[0] - 1][rc[1] - 1])
             for rc in torn}
    a.fill(top, left, bottom, right, " ", BLACK, BROWN)
    a.shadow(top, left, bottom, right)
    # worn edges and corners
    for r in range(top, bottom + 1):
        for c in (left, right):
            a.cell(r, c, "▒" if (r * 7 + c) % 3 else "░", YELLOW, BROWN)
    for c in range(left, right + 1):
        for r in (top, bottom):
            a.cell(r, c, "▒" if (r + c * 5) % 3 else "░", YELLOW, BROWN)
    for r, c in ((top, left), (top, right), (bottom, left), (bottom, right)):
        a.cell(r, c, "▓", YELLOW, BROWN)
    for r, c in ((top + 1, left + 2), (top + 1, right - 2)):
        a.cell(r, c, "■", GREY, BROWN)
    w = a.big_width("WANTED", (1, 2), bold=True)
    x = (left - 1) + (right - left + 1 - w) // 2
    a.big_text(x, 2 * top, "WANTED", BLACK, scale=(1, 2), bold=True)
    a.center(top + 8, "FOR SPREADING GOOD CHEER", BLACK, left=left, right=right)
    a.fill(top + 9, left + 3, top + 9, right - 3, "─", BLACK)
    # the likeness: a quill in its inkwell
    pl, pt = left + 2, top + 10
    a.frame(pt, pl, pt + 6, pl + 11, BLACK, BROWN, "single", fill=BLACK)
    quill(a, pl, pt)
    tc = pl + 13
    a.text(pt, tc, "QUILLMERE", BLACK)
    a.text(pt, tc + 10, "alias \"the Society\"", LRED)
    lines = [
        "Letter-writers, puzzle-setters",
        "and weekend programmers. Meets",
        "first Thursdays over the bakery",
        "in Mill Lane; brings biscuits.",
        "Known to put greeting cards on",
        "floppy disks, and carols in PCs.",
    ]
    for i, line in enumerate(lines):
        a.text(pt + 1 + i, tc, line, BLACK)
    a.center(bottom - 2, "LAST SEEN: IN YOUR COMPUTER, DECEMBER 1992", BLACK, left=left,
             right=right)
    a.center(bottom - 1, "REWARD: A MERRY CHRISTMAS & A HAPPY NEW YEAR", YELLOW, left=left,
             right=right)
    for (r, c), (ch, fg, bg) in under.items():
        a.cell(r, c, ch, fg, bg)
    a.cell(bottom - 1, right - 1, "▄", YELLOW, BROWN)
    a.cell(bottom, right - 2, "▌", YELLOW, BROWN)
    return a


QUILL = [
    # W the vane's lit side, G its shaded side, notched where the barbs part, S the quill's
    # shaft, K the nib in the ink, B the blue glass inkwell, C its gleam, L its rim (each
    # cell, two pixels one above the other, holds one bright colour at most)
    "........WW",
    ".....WWWSG",
    "....WWWSGG",
    "...W.WSGG.",
    "..WWWSG.G.",
    "..WWSG....",
    "..GS......",
    "LLSLL.....",
    "CBKBB.....",
    "BBBBB.....",
]


def quill(a, col, row):
    """A feather pen standing in an inkwell, inside the likeness box whose top left corner
    is at (row, col)."""
    a.sprite(col, 2 * row, QUILL, {"W": WHITE, "G": GREY, "S": BROWN, "B": BLUE, "C": LCYAN,
                                   "L": GREY, "K": BLACK})
