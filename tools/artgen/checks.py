"""What the card needs of its screens, checked on every screen the generator draws."""

from draw import BLANKS, GREEN

# The screens of the greeting show, in the order the card presents them.
SHOW = ["divider", "Cmas1992", "qmrcover", "XBells2", "XMAS0016", "XMas2", "Flower", "XMAS",
        "Xcard2a", "Xcard2b", "Angel-01", "E-Star2", "Santa1", "Santa2", "Xmas0006", "XMAS10",
        "XMAS0018", "XMAS0007", "XMAS0013", "XMAS90", "qmr2", "qmrend2"]
# Drawn over another screen without clearing it: only their own rectangle, and an effect that
# keeps what lies round it.
OVER = {"Cmas1992", "E-Star2", "WANTED"}
# The card writes its press-key line across row 25 of these.
PRESS_KEY = {"Read", "ThisCard", "WANTED", "qmr2", "qmrend2"}
EVERY = ["Menu", "Read", "ThisCard", "WANTED", "lastone"] + SHOW


def plain(art, r0, c0, r1, c1):
    """The backgrounds of a box that holds nothing but blanks (empty set when it holds more)."""
    bgs = set()
    for r in range(r0 - 1, r1):
        for c in range(c0 - 1, c1):
            if art.ch[r][c] not in BLANKS:
                return set()
            bgs.add(art.bg[r][c])
    return bgs


def check(art):
    """The faults of one screen, as a list of messages."""
    faults = []
    top, left, bottom, right = art.rect
    if art.rows != 25:
        faults.append("wants other than 25 rows")
    full = art.rect == (1, 1, 25, 80) or art.rect == (1, 1, 24, 80)
    if art.name in OVER:
        if full:
            faults.append("is drawn over another screen but covers it all")
        if art.effect == 1 or art.effect >= 12:
            faults.append("is drawn over another screen but its effect clears it")
    if art.name in PRESS_KEY and bottom > 24:
        faults.append("reaches row 25, where the press-key line goes")
    if art.name == "Menu" and len(plain(art, 12, 23, 19, 62)) != 1:
        faults.append("rows 12-19, columns 23-62 are not one plain colour for the menu box")
    if art.name == "qmrcover" and plain(art, 22, 27, 22, 57) != {GREEN}:
        faults.append("the ticker strip (row 22, columns 27-57) is not plain green")
    for r in range(top - 1, bottom):
        for c in range(left - 1, right):
            if art.bg[r][c] >= 8:
                faults.append(f"blinks at row {r + 1}, column {c + 1}")
                return faults
            if art.fg[r][c] == art.bg[r][c] and art.ch[r][c] not in BLANKS:
                faults.append(f"hides a glyph at row {r + 1}, column {c + 1}")
                return faults
    return faults


def show_effects(effect_of):
    """The effects 0-11 that the show leaves unused."""
    return sorted(set(range(12)) - {effect_of[n] for n in SHOW})
