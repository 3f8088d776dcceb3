"""Reading and writing the .scr screen sources: a header, then the rectangle's glyphs,
foreground digits and background digits, one text line per screen row."""

import cp437

COLS = 80
HEX = "0123456789ABCDEF"


class ScrError(Exception):
    pass


class Screen:
    """A text screen of `rows` x 80 cells; each cell a code page 437 code and an attribute
    split into foreground (0-15) and background (0-15, 8-15 meaning blink)."""

    def __init__(self, name, effect, rows=25, rect=None):
        self.name = name
        self.effect = effect
        self.rows = rows
        self.rect = rect or (1, 1, rows, COLS)
        self.ch = [[32] * COLS for _ in range(rows)]
        self.fg = [[7] * COLS for _ in range(rows)]
        self.bg = [[0] * COLS for _ in range(rows)]
        self.comments = []

    def inside(self, r, c):
        """0-based row and column on the screen."""
        return 0 <= r < self.rows and 0 <= c < COLS


def write(screen, path):
    top, left, bottom, right = screen.rect
    if not (1 <= top <= bottom <= screen.rows and 1 <= left <= right <= COLS):
        raise ScrError(f"{screen.name}: rectangle {screen.rect} is off the screen")
    out = [f"# {line}" for line in screen.comments]
    out += [f"name: {screen.name}", f"effect: {screen.effect}", f"rows: {screen.rows}",
            f"rect: {top} {left} {bottom} {right}", "chars:"]
    rows = range(top - 1, bottom)
    cols = range(left - 1, right)
    for r in rows:
        out.append("|" + "".join(cp437.to_char(screen.ch[r][c]) for c in cols) + "|")
    out.append("fg:")
    for r in rows:
        out.append("".join(HEX[screen.fg[r][c]] for c in cols))
    out.append("bg:")
    for r in rows:
        out.append("".join(HEX[screen.bg[r][c]] for c in cols))
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out) + "\n")


def read(path):
    """The screen a source describes, cells outside its rectangle left blank; ScrError names the
    file and line of the first fault."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    pos = 0

    def fail(msg, at=None):
        raise ScrError(f"{path}:{(pos if at is None else at) + 1}: {msg}")

    while pos < len(lines) and lines[pos].startswith("#"):
        pos += 1
    header, at = {}, {}
    keys = ("name", "effect", "rows", "rect")
    while len(header) < len(keys):
        key, sep, value = lines[pos].partition(":") if pos < len(lines) else ("", "", "")
        key = key.strip()
        if not sep or key not in keys:
            fail("expected one of " + ", ".join(f"'{k}:'" for k in keys if k not in header))
        if key in header:
            fail(f"'{key}:' given twice")
        header[key], at[key] = value.strip(), pos
        pos += 1

    def number(key, lo, hi):
        try:
            v = int(header[key])
        except ValueError:
            fail(f"'{key}:' must be a number", at[key])
        if not lo <= v <= hi:
            fail(f"'{key}:' must be {lo} to {hi}", at[key])
        return v
    name = header["name"]
    if not 1 <= len(name) <= 8:
        fail("name must have 1 to 8 characters", at["name"])
    effect = number("effect", 0, 255)
    rows = number("rows", 25, 50)
    if rows not in (25, 43, 50):
        fail("rows must be 25, 43 or 50", at["rows"])
    try:
        rect = tuple(int(v) for v in header["rect"].split())
    except ValueError:
        fail("rect must be four numbers", at["rect"])
    if len(rect) != 4:
        fail("rect needs top left bottom right", at["rect"])
    top, left, bottom, right = rect
    if not (1 <= top <= bottom <= rows and 1 <= left <= right <= COLS):
        fail("rectangle is off the screen", at["rect"])
    h, w = bottom - top + 1, right - left + 1
    screen = Screen(name, effect, rows, rect)

    def section(key):
        nonlocal pos
        if pos >= len(lines) or lines[pos].strip() != key + ":":
            fail(f"expected '{key}:'")
        pos += 1
        body = lines[pos:pos + h]
        if len(body) < h:
            fail(f"'{key}:' needs {h} lines", len(lines) - 1)
        start = pos
        pos += h
        return start, body

    start, body = section("chars")
    for i, line in enumerate(body):
        if len(line) != w + 2 or line[0] != "|" or line[-1] != "|":
            fail(f"expected '|' + {w} glyphs + '|'", start + i)
        for j, ch in enumerate(line[1:-1]):
            code = cp437.from_char(ch)
            if code is None:
                fail(f"U+{ord(ch):04X} is not a code page 437 glyph", start + i)
            screen.ch[top - 1 + i][left - 1 + j] = code
    for key, grid in (("fg", screen.fg), ("bg", screen.bg)):
        start, body = section(key)
        for i, line in enumerate(body):
            if len(line) != w:
                fail(f"expected {w} hex digits", start + i)
            for j, digit in enumerate(line):
                v = HEX.find(digit.upper())
                if v < 0:
                    fail(f"'{digit}' is not a hex digit", start + i)
                grid[top - 1 + i][left - 1 + j] = v
    if pos != len(lines):
        fail("unexpected text after the screen")
    return screen
