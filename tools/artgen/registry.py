"""The screens the generator knows, each drawn by one function."""

import checks
import scrfile

SCREENS = {}


def screen(name):
    def add(fn):
        SCREENS[name] = fn
        return fn
    return add


def make(name):
    """Draws the screen and checks it against what the card needs."""
    art = SCREENS[name]()
    art.clean()
    if art.name != name:
        raise ValueError(f"{name}: drawn as {art.name}")
    faults = checks.check(art)
    if faults:
        raise ValueError(f"{name}: " + "; ".join(faults))
    return art


def write(art, path):
    scrfile.write(art, path)
    # What is written must read back cell for cell.
    back = scrfile.read(path)
    top, left, bottom, right = art.rect
    for r in range(top - 1, bottom):
        for c in range(left - 1, right):
            if (back.ch[r][c], back.fg[r][c], back.bg[r][c]) != (art.ch[r][c], art.fg[r][c],
                                                                 art.bg[r][c]):
                raise ValueError(f"{path}: cell {r + 1},{c + 1} does not read back")
