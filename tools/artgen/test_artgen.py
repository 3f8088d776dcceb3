#!/usr/bin/env python3
"""Tests of the generator: the .scr reader and writer, the canvas and the checks.

Run: python3 tools/artgen/test_artgen.py"""

import os
import tempfile
import unittest

import cards
import checks
import draw
import font
import pages
import scrfile
from draw import Art, BLACK, BLUE, GREEN, RED, YELLOW, WHITE


def source(rect="1 1 2 3", chars=("|abc|", "|d═f|"), fg=("F0F", "123"), bg=("000", "471"),
           header=None):
    lines = header or ["name: T", "effect: 3", "rows: 25", f"rect: {rect}"]
    return "\n".join(["# a comment"] + lines + ["chars:", *chars, "fg:", *fg, "bg:", *bg]) + "\n"


class ScrFile(unittest.TestCase):
    def read_text(self, text):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "t.scr")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            return scrfile.read(path)

    def test_reads_cells_and_attributes(self):
        s = self.read_text(source())
        self.assertEqual((s.name, s.effect, s.rows, s.rect), ("T", 3, 25, (1, 1, 2, 3)))
        self.assertEqual(s.ch[1][1], 0xCD)
        self.assertEqual((s.fg[0][0], s.bg[1][1]), (15, 7))

    def test_round_trip_of_every_code(self):
        a = Art("ALL", 0, rect=(1, 1, 16, 16))
        for code in range(256):
            a.ch[code // 16][code % 16] = code
            a.fg[code // 16][code % 16] = code % 16
            a.bg[code // 16][code % 16] = code // 16
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "all.scr")
            scrfile.write(a, path)
            back = scrfile.read(path)
        for r in range(16):
            self.assertEqual((back.ch[r][:16], back.fg[r][:16], back.bg[r][:16]),
                             (a.ch[r][:16], a.fg[r][:16], a.bg[r][:16]))

    def test_faults_name_their_line(self):
        cases = [
            ("missing key", source(header=["name: T", "effect: 3", "rect: 1 1 2 3"]), 5),
            ("key twice", source(header=["name: T", "name: U", "rows: 25", "rect: 1 1 2 3"]), 3),
            ("effect range", source(header=["name: T", "effect: 256", "rows: 25",
                                            "rect: 1 1 2 3"]), 3),
            ("rows", source(header=["name: T", "effect: 1", "rows: 30", "rect: 1 1 2 3"]), 4),
            ("off the screen", source(rect="1 79 2 81"), 5),
            ("short glyph line", source(chars=("|abc|", "|de|")), 8),
            ("no bars", source(chars=("|abc|", " def ")), 8),
            ("not cp437", source(chars=("|a€c|", "|def|")), 7),
            ("bad digit", source(fg=("F0F", "12G")), 11),
            ("missing lines", source().split("bg:")[0] + "bg:\n000\n", 13),
        ]
        for what, text, line in cases:
            with self.subTest(what):
                with self.assertRaises(scrfile.ScrError) as e:
                    self.read_text(text)
                self.assertIn(f"t.scr:{line}:", str(e.exception))

    def test_header_keys_in_any_order(self):
        s = self.read_text(source(header=["rect: 1 1 2 3", "rows: 25", "effect: 0", "name: T"]))
        self.assertEqual((s.name, s.rect), ("T", (1, 1, 2, 3)))


class Canvas(unittest.TestCase):
    def test_two_pixels_make_one_cell(self):
        cases = [
            # top, bottom, expected char, fg, bg
            (RED, BLUE, draw.UPPER, RED, BLUE),
            (YELLOW, BLUE, draw.UPPER, YELLOW, BLUE),
            (BLUE, YELLOW, draw.LOWER, YELLOW, BLUE),
            (GREEN, GREEN, 0x20, GREEN, GREEN),
            (WHITE, WHITE, draw.FULL, WHITE, BLACK),
            (YELLOW, WHITE, draw.FULL, WHITE, BLACK),       # two bright: the last one drawn
        ]
        for top, bottom, ch, fg, bg in cases:
            with self.subTest(top=top, bottom=bottom):
                a = Art("T", 0)
                a.px(5, 10, top)
                a.px(5, 11, bottom)
                a.clean()
                self.assertEqual((a.ch[5][5], a.fg[5][5], a.bg[5][5]), (ch, fg, bg))
                self.assertEqual((a.getpx(5, 10), a.getpx(5, 11)),
                                 (top if (top, bottom) != (YELLOW, WHITE) else WHITE, bottom))

    def test_no_blink_ever_drawn(self):
        a = Art("T", 0)
        a.disc(40, 25, 20, WHITE)
        a.star(40, 25, 10, 4, YELLOW)
        a.big_text(2, 2, "1992", draw.LCYAN, bold=True)
        a.clean()
        self.assertFalse(any(b >= 8 for row in a.bg for b in row))

    def test_shadow_keeps_characters(self):
        a = Art("T", 0, ground=BLUE)
        a.text(3, 5, "abcdefgh", WHITE)
        a.shadow(1, 1, 2, 4)
        self.assertEqual(a.ch[2][4], ord("a"))
        self.assertEqual((a.fg[2][4], a.bg[2][4]), (draw.DGREY, BLACK))

    def test_a_gradient_steps_through_every_shade_on_ragged_edges(self):
        a = Art("T", 0, ground=BLUE)
        a.vshade(2, 12, 1, 80, BLACK, BLUE, only=BLUE)
        for c in range(80):
            column = [a.ch[r][c] for r in range(1, 12)]
            # dark to light, never back: blank, then the shades in order, then blank blue
            order = [(0x20, BLACK), (0xB0, BLUE), (0xB1, BLUE), (0xB2, BLUE), (0x20, BLUE)]
            steps = [order.index((a.ch[r][c], a.bg[r][c] if a.ch[r][c] == 0x20 else a.fg[r][c]))
                     for r in range(1, 12)]
            self.assertEqual(steps, sorted(steps), f"column {c + 1}: {column}")
        # the steps do not all start on one row
        starts = {next(r for r in range(1, 12) if a.ch[r][c] == 0xB1) for c in range(80)}
        self.assertGreater(len(starts), 1)

    def test_text_on_a_shade_takes_the_colour_the_cell_shows(self):
        a = Art("T", 0, ground=BLUE)
        a.cell(3, 5, "░", BLUE, BLACK)
        a.cell(3, 6, "▓", BLUE, BLACK)
        a.text(3, 5, "ab", WHITE)
        self.assertEqual((a.bg[2][4], a.bg[2][5]), (BLACK, BLUE))

    def test_a_gilt_oval_is_even_and_closed(self):
        # The frame round the cottage: the same on both sides, in shape and in colour, the
        # same above and below in shape, and unbroken.
        a = Art("T", 0, ground=BLUE)
        cards.gilt_ring(a, 40, 16.5, 20, 10)
        ring = {(x, y) for x in range(80) for y in range(50) if a.getpx(x, y) != BLUE}
        self.assertEqual(ring, {(79 - x, y) for x, y in ring})
        self.assertEqual(ring, {(x, 32 - y) for x, y in ring})
        self.assertTrue(all(a.getpx(x, y) == a.getpx(79 - x, y) for x, y in ring))
        for x in range(20, 60):
            self.assertTrue(any((x, y) in ring for y in range(0, 16)), x)
        for y in range(7, 27):
            self.assertTrue(any((x, y) in ring for x in range(0, 40)), y)

    def test_hand_drawn_holly_and_bows_keep_one_bright_colour_to_a_cell(self):
        # The maps put their glints and their berries' tops on the rows that keep them apart
        # from another bright colour; drawn at any row, on a plain ground, none merges.
        import motifs
        draws = [
            ("sprig", lambda a, y: motifs.holly_sprig(a, 10, y)),
            ("small sprig", lambda a, y: motifs.holly_sprig(a, 10, y, small=True)),
            ("mirrored sprig", lambda a, y: motifs.holly_sprig(a, 10, y, mirror=True)),
            ("card corner", lambda a, y: cards.card_corner_holly(a, 10, y)),
            ("right card corner", lambda a, y: cards.card_corner_holly(a, 60, y, right=True)),
            ("spray", lambda a, y: a.sprite(10, y - y % 2, cards.HOLLY_SPRAY, motifs.HOLLY_KEY)),
        ]
        for what, put in draws:
            for y in (6, 7):
                with self.subTest(what, y=y):
                    a = Art("T", 0, ground=draw.GREY)
                    put(a, y)
                    self.assertEqual(a.conflicts, 0)
        a = Art("T", 0, ground=BLUE)
        a.sprite(20, 26, cards.BOW, cards.BOW_KEY)
        self.assertEqual(a.conflicts, 0, "the divider's bow")

    def test_pixel_art_gives_way_where_two_bright_colours_meet(self):
        # A cell shows one bright colour: the weak key's pixel, else the one drawn before,
        # takes its dark half; the other pixels stay as drawn.
        cases = [
            ("weak key below", ["Y", "L"], "L", (YELLOW, draw.GREEN)),
            ("weak key above", ["L", "Y"], "L", (draw.GREEN, YELLOW)),
            ("no weak key", ["Y", "L"], "", (draw.BROWN, draw.LGREEN)),
            ("dark under bright", ["Y", "G"], "", (YELLOW, draw.GREEN)),
        ]
        keys = {"Y": YELLOW, "L": draw.LGREEN, "G": draw.GREEN}
        for what, rows, weak, want in cases:
            with self.subTest(what):
                a = Art("T", 0, ground=BLUE)
                pages.pixmap(a, 3, 4, rows, keys, weak)
                self.assertEqual((a.getpx(3, 4), a.getpx(3, 5)), want)
        a = Art("T", 0, ground=BLUE)
        a.px(5, 4, WHITE)
        pages.pixmap(a, 5, 5, ["Y"], keys)
        self.assertEqual((a.getpx(5, 4), a.getpx(5, 5)), (draw.GREY, YELLOW))

    def test_settled_pixels_keep_the_strong_colour_where_two_bright_ones_meet(self):
        # cards.settle: the colour not in strong (else the upper one) takes its dark half; a
        # pixel alone in its cell dims a bright colour the canvas holds in the other half
        cases = [
            ("strong below", (WHITE, draw.LGREEN), (), (WHITE,), (WHITE, draw.GREEN)),
            ("strong above", (draw.LGREEN, WHITE), (), (WHITE,), (draw.GREEN, WHITE)),
            ("neither strong", (YELLOW, draw.LRED), (), (), (draw.BROWN, draw.LRED)),
            ("bright over dark", (YELLOW, RED), (), (), (YELLOW, RED)),
            ("alone over the canvas", (None, YELLOW), (WHITE,), (), (draw.GREY, YELLOW)),
        ]
        for what, (top, low), canvas, strong, want in cases:
            with self.subTest(what):
                a = Art("T", 0, ground=BLUE)
                for c in canvas:
                    a.px(3, 4, c)
                pix = {(3, y): c for y, c in ((4, top), (5, low)) if c is not None}
                cards.settle(a, pix, strong)
                self.assertEqual((a.getpx(3, 4), a.getpx(3, 5)), want)
                self.assertEqual(a.conflicts, 0)


class Shaded(unittest.TestCase):
    def test_a_ball_keeps_its_outline_and_steps_from_light_to_dark(self):
        import cards
        a = Art("T", 0, ground=BLUE)
        cx, cy, r = 40, 25, 12

        def inside(x, y):
            return ((x - cx) * draw.ASPECT) ** 2 + (y - cy) ** 2 <= r * r
        ramp = cards.RED_GLASS
        cards.shaded(a, inside, lambda x, y: (x - cx + 14) / 28, ramp, (20, 10, 60, 40))
        cells = list(dict.fromkeys((g, f, b) for g, f, b, _ in ramp))   # light to dark
        for row in range(25):
            steps = []
            for col in range(80):
                ins = [inside(col + 0.5, 2 * row + 0.5), inside(col + 0.5, 2 * row + 1.5)]
                cell = (a.ch[row][col], a.fg[row][col], a.bg[row][col])
                with self.subTest(row=row, col=col):
                    if not any(ins):
                        self.assertEqual(cell, (0x20, BLUE, BLUE))
                    elif all(ins):
                        self.assertIn(cell, cells)
                        steps.append(cells.index(cell))
                    else:
                        # the edge: the outside half keeps the ground
                        outside = 2 * row + (0 if not ins[0] else 1)
                        self.assertEqual(a.getpx(col, outside), BLUE)
            # lit from the left: along a row the steps darken, the dither stepping back
            # at most one step from the darkest yet
            for i, k in enumerate(steps):
                self.assertGreaterEqual(k, max(steps[:i + 1]) - 1, f"row {row + 1}: {steps}")
            if len(steps) > 8:
                self.assertLess(steps[0], steps[-1])


    def test_a_dither_of_half_blocks_mixes_its_colours_in_the_tone_and_draws_no_shades(self):
        for tone, soft, black in ((0.0, 1.0, 0.0), (0.25, 1.0, 0.25), (0.75, 1.0, 0.75),
                                  (1.0, 1.0, 1.0), (0.25, 0.2, 0.0), (0.75, 0.2, 1.0)):
            with self.subTest(tone=tone, soft=soft):
                a = Art("T", 0, ground=RED)
                cards.dither_px(a, lambda x, y: True, lambda x, y: tone, [BLUE, BLACK],
                                (8, 8, 23, 23), soft=soft)
                pixels = [a.getpx(x, y) for x in range(8, 24) for y in range(8, 24)]
                self.assertEqual(set(pixels) - {BLUE, BLACK}, set())
                self.assertAlmostEqual(pixels.count(BLACK) / len(pixels), black, delta=0.02)
                for r in range(4, 12):
                    for c in range(8, 24):
                        self.assertNotIn(a.ch[r][c], (draw.LIGHT, draw.MEDIUM, draw.DARK))

class Scenes(unittest.TestCase):
    def test_hand_drawn_pieces_keep_one_bright_colour_a_cell_where_they_are_drawn(self):
        import scenes
        from draw import BROWN, GREY, CYAN, LCYAN, LGREEN, LRED
        key = {"Y": YELLOW, "b": BROWN, "W": WHITE, "g": GREY, "K": BLACK, "r": RED,
               "p": LRED, "L": LCYAN, "C": CYAN, "k": BLUE, "R": LRED, "G": GREEN}
        cases = [("head", scenes.ANGEL_HEAD, scenes.HEAD_KEY, 4),
                 ("hand", scenes.ANGEL_HAND, {"s": LRED, "o": RED}, 15),
                 ("town", scenes.BETHLEHEM, scenes.TOWN_KEY, 26),
                 ("sheep", scenes.SHEEP, scenes.SHEEP_KEY, 42),
                 ("grazing", scenes.SHEEP_GRAZING, scenes.SHEEP_KEY, 42),
                 ("lamb", scenes.LAMB, scenes.SHEEP_KEY, 44),
                 ("bell", scenes.TRUMPET_BELL, key, 7), ("present", scenes.PRESENT2, key, 28),
                 ("holly", scenes.HOLLY_SPRIG, dict(key, L=LGREEN), 36)]
        for what, rows, keys, y in cases:
            with self.subTest(what):
                a = Art("T", 0, ground=BLACK)
                a.sprite(10, y, rows, keys)
                self.assertEqual(a.conflicts, 0)

    def test_the_night_deepens_into_the_blue_in_whole_pixels_growing_denser(self):
        import scenes
        a = Art("T", 0, ground=GREEN)
        scenes.night_grade(a, 10, 26, BLACK, BLUE)
        share = []
        for y in range(50):
            row = [a.getpx(x, y) for x in range(80)]
            self.assertEqual(set(row) - {BLACK, BLUE}, set())
            if y < 6:
                self.assertEqual(set(row), {BLACK})
            if y > 30:
                self.assertEqual(set(row), {BLUE})
            share.append(row.count(BLUE))
        # the blue thickens row by row, give or take the pattern's own steps
        for y in range(4, 50):
            self.assertGreaterEqual(share[y], share[y - 4])
        for r in range(25):
            for c in range(80):
                self.assertNotIn(a.ch[r][c], (draw.LIGHT, draw.MEDIUM, draw.DARK))


class Font(unittest.TestCase):
    @staticmethod
    def strokes(row):
        return len([run for run in row.split(".") if run])

    def test_every_letter_is_its_own(self):
        for bold in (False, True):
            with self.subTest(bold=bold):
                shapes = {}
                for ch in font.GLYPHS:
                    g = font.glyph(ch, bold)
                    self.assertEqual(len(g), font.HEIGHT, ch)
                    self.assertEqual({len(row) for row in g}, {font.width(ch, bold)}, ch)
                    shape = tuple(row.rstrip(".") for row in g)
                    self.assertNotIn(shape, shapes, f"{ch} is drawn as {shapes.get(shape)}")
                    shapes[shape] = ch

    def test_m_and_w_keep_their_middle_strokes(self):
        # Between the stems: M's strokes meet at the top, W's at the bottom, H has its bar.
        for bold, stem in ((False, 1), (True, 2)):
            with self.subTest(bold=bold):
                middle = {ch: [row[stem:-stem] for row in font.glyph(ch, bold)] for ch in "MWH"}
                self.assertNotEqual(middle["M"], middle["H"])
                self.assertNotEqual(middle["W"], middle["H"])
                self.assertNotEqual(middle["M"], middle["W"])
                inked = {ch: [y for y, row in enumerate(rows) if "#" in row]
                         for ch, rows in middle.items()}
                self.assertEqual(len(inked["H"]), 1)
                self.assertGreater(len(inked["M"]), 1)
                self.assertGreater(len(inked["W"]), 1)
                self.assertLess(sum(inked["M"]) / len(inked["M"]), 3)
                self.assertGreater(sum(inked["W"]) / len(inked["W"]), 3)

    def test_the_cards_own_letters(self):
        # The cards draw some title letters by hand: each keeps the font's height in rows of
        # one width, no two are alike, and M's V reaches down to its middle with no bar across
        # it, so that it cannot read as an H.
        for name, glyphs in (("card", cards.CARD_GLYPHS), ("compact", cards.COMPACT_GLYPHS),
                             ("greeting", cards.GREETING_GLYPHS), ("wide", cards.WIDE_M),
                             ("title", cards.TITLE_GLYPHS)):
            with self.subTest(glyphs=name):
                for ch, g in glyphs.items():
                    self.assertEqual(len(g), font.HEIGHT, ch)
                    self.assertEqual(len({len(row) for row in g}), 1, ch)
                self.assertEqual(len({tuple(g) for g in glyphs.values()}), len(glyphs))
                inked = [y for y, row in enumerate(glyphs["M"]) if "#" in row[2:-2]]
                self.assertEqual(inked[0], 1)
                self.assertGreaterEqual(inked[-1], 3)
                self.assertEqual(inked, list(range(inked[0], inked[-1] + 1)))
                self.assertFalse(any(set(row[2:-2]) == {"#"} for row in glyphs["M"]))

    def test_a_banners_shadow_keeps_out_of_the_gaps(self):
        # With open gaps no shadow fills a gap one pixel wide or high between two strokes; in
        # "box" mode none falls inside a letter's box, only under the word.
        for mode in (True, "box"):
            with self.subTest(mode=mode):
                a = Art("T", 0, ground=BLUE)
                x, w = cards.card_banner(a, 10, "GREETINGS", YELLOW, (1, 2), shadow=BLACK,
                                         glyphs=cards.GREETING_GLYPHS, open_gaps=mode)
                face = {(px, py) for px in range(80) for py in range(50)
                        if a.getpx(px, py) == YELLOW}
                shade = {(px, py) for px in range(80) for py in range(50)
                         if a.getpx(px, py) == BLACK}
                self.assertTrue(shade)
                for px, py in shade:
                    self.assertFalse({(px - 1, py), (px + 1, py)} <= face, (px, py))
                    self.assertFalse({(px, py - 1), (px, py + 1)} <= face, (px, py))
                    if mode == "box":
                        self.assertEqual(py, 10 + 14, (px, py))

    def test_bold_keeps_the_gaps_between_strokes(self):
        # Doubling a stroke must not close a one-dot gap; such letters are drawn by hand.
        for ch, plain in font.GLYPHS.items():
            if ch in font.BOLD:
                continue
            with self.subTest(ch=ch):
                bold = font.glyph(ch, bold=True)
                self.assertEqual([self.strokes(r) for r in bold], [self.strokes(r) for r in plain])


class Checks(unittest.TestCase):
    def test_what_the_card_needs(self):
        def menu(fill_bg=BLUE):
            a = Art("Menu", 1, ground=BLUE)
            a.fill(12, 23, 19, 62, " ", fill_bg, fill_bg)
            return a

        def cover(strip_bg=GREEN):
            a = Art("qmrcover", 4, ground=BLUE)
            a.fill(22, 27, 22, 57, " ", strip_bg, strip_bg)
            return a

        def over_menu(rect, effect):
            return Art("WANTED", effect, rect=rect)

        menu_text = menu()
        menu_text.text(15, 30, "x", WHITE)
        cases = [
            ("plain menu field", menu(), []),
            ("menu field with text", menu_text, ["menu box"]),
            ("green strip", cover(), []),
            ("strip not green", cover(RED), ["ticker"]),
            ("page off row 25", Art("Read", 11, rect=(1, 1, 24, 80)), []),
            ("page on row 25", Art("Read", 11), ["press-key"]),
            ("poster in its rectangle", over_menu((2, 15, 23, 66), 10), []),
            ("poster over all", over_menu((1, 1, 24, 80), 10), ["covers it all"]),
            ("poster clearing", over_menu((2, 15, 23, 66), 1), ["clears it"]),
        ]
        for what, art, expected in cases:
            with self.subTest(what):
                art.clean()
                faults = checks.check(art)
                self.assertEqual(len(faults), len(expected), faults)
                for want, got in zip(expected, faults):
                    self.assertIn(want, got)

    def test_show_effects(self):
        effects = {name: i % 12 for i, name in enumerate(checks.SHOW)}
        self.assertEqual(checks.show_effects(effects), [])
        effects = {name: 1 for name in checks.SHOW}
        self.assertEqual(checks.show_effects(effects), [0] + list(range(2, 12)))


if __name__ == "__main__":
    unittest.main()
