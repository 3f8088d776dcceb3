#!/usr/bin/env python3
"""Draws the card's screens and writes them as sources to screens/NAME.scr; with --preview,
also renders each one (over the screen the card draws it on) to DIR/NAME.png."""

import argparse
import importlib
import os
import subprocess
import sys

import checks
import registry

for module in ("pages", "cards", "scenes"):      # each registers the screens it draws
    importlib.import_module(module)

HERE = os.path.dirname(os.path.abspath(__file__))
SCREENS = os.path.normpath(os.path.join(HERE, "..", "..", "screens"))

# What the card draws first and over each screen, to see it as it is seen.
UNDER = {"Cmas1992": ["divider"], "E-Star2": ["Angel-01"], "WANTED": ["Menu"]}
EXTRA = {"Menu": ["--menu"], "Read": ["--press-key"], "ThisCard": ["--press-key"],
         "WANTED": ["--press-key"], "Cmas1992": ["--press-key"], "qmr2": ["--press-key"],
         "qmrend2": ["--press-key"],
         "qmrcover": ["--ticker", "Merry Christmas & Happy New Year"]}


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("names", nargs="*", help="only these screens (all when none)")
    ap.add_argument("--out", default=SCREENS, help="where the sources go (default: screens/)")
    ap.add_argument("--preview", metavar="DIR", help="also render PNG previews into DIR")
    a = ap.parse_args()
    missing = [n for n in checks.EVERY if n not in registry.SCREENS]
    if missing:
        sys.exit(f"no drawing for: {', '.join(missing)}")
    names = a.names or checks.EVERY
    unknown = [n for n in names if n not in registry.SCREENS]
    if unknown:
        sys.exit(f"unknown screen(s): {', '.join(unknown)}")
    os.makedirs(a.out, exist_ok=True)
    effect_of = {}
    for name in names:
        try:
            art = registry.make(name)
        except ValueError as e:
            sys.exit(str(e))
        effect_of[name] = art.effect
        registry.write(art, os.path.join(a.out, name + ".scr"))
        top, left, bottom, right = art.rect
        note = (f"  ({art.conflicts} pixels merged: two bright colours in one cell)"
                if art.conflicts else "")
        print(f"{name:9} effect {art.effect:2}  rect {top:2} {left:2} {bottom:2} {right:2}{note}")
    if not a.names:
        unused = checks.show_effects(effect_of)
        if unused:
            sys.exit(f"the show uses no screen with effect {unused}")
    if a.preview:
        os.makedirs(a.preview, exist_ok=True)
        for name in names:
            layers = [os.path.join(a.out, n + ".scr") for n in UNDER.get(name, []) + [name]]
            subprocess.run([sys.executable, os.path.join(HERE, "preview.py"),
                            os.path.join(a.preview, name + ".png"), *layers,
                            *EXTRA.get(name, [])], check=True)


if __name__ == "__main__":
    main()
