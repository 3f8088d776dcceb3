// ShowPackedImage by effect number, and what the module does with images and band buffers
// that do not hold what they should.
#include "tests/scrndisp/rig.h"

namespace scrndisp_test {
namespace {

constexpr int kRows = 25;
const uint16_t kCleared = Cell(0x20, 0x07);  // a cleared cell in the console's start colours

// Runs across row ends, a cell whose character is 07h, and plain cells.
uint16_t ImageCell(int r, int c) {
  // A lone 07h cell has no run, yet PackImage puts the escape word 0x0007 (no extra copies) before
  // it; without that the decoder would take the cell itself for an escape.
  if (r == 5 && c == 30) return Cell(0x07, 0x4E);
  return c < 20 ? Cell(0xB1, 0x1E) : Cell(0x80 + c, 0x2F);
}

// Negative numbers are not among the clearing ones, so -1 has to leave the surroundings as they
// were, while 12, 200 and 255 clear them.
bool Clears(int effect) { return effect == 1 || effect >= 12; }

TEST(ShowPackedImage, EveryEffectEndsWithTheImageAndLeavesTheRestAlone) {
  const int top = 3, left = 5, bottom = 10, right = 70;
  std::vector<uint16_t> array{0xFFFF, 0x1234};  // the image starts at element 2
  auto packed = PackImage(top, left, bottom, right, ImageCell);
  array.insert(array.end(), packed.begin(), packed.end());

  for (int effect : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 200, 255}) {
    SCOPED_TRACE(effect);
    // A new rig per effect gives each the same starting screen, with no frames or clock time left
    // over from the one before.
    Rig rig;
    Cells old = Pattern(kRows, OldCell);
    rig.Show(old);
    rig.Record([&] { rig.screen.ShowPackedImage(array, 2, static_cast<int16_t>(effect)); });

    Cells want = old;
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= 80; ++c) {
        bool inside = r >= top && r <= bottom && c >= left && c <= right;
        if (inside)
          At(want, r, c) = ImageCell(r, c);
        else if (Clears(effect))
          At(want, r, c) = kCleared;
      }
    EXPECT_TRUE(SameScreen(rig.frames.back().cells, want));
    // Below the image's bottom row nothing is ever touched.
    if (!Clears(effect)) {
      for (const Frame& f : rig.frames) {
        // With bottom 10 the offset is 800, the first cell of row 11, so rows 11 to 25 are
        // compared at each recorded boundary and not just at the end.
        ASSERT_TRUE(std::equal(f.cells.begin() + bottom * 80, f.cells.end(), old.begin() + bottom * 80));
      }
    }
    // The growing box starts at the image's centre, not the screen's.
    if (effect == EffectNumber(Effect::box_grow)) {
      // States() drops repeats, so st[0] is the old picture and st[1] the first change. That
      // change must be a single cell, at row (3 + 10) / 2 = 6 and column (5 + 70) / 2 = 37 in
      // whole numbers.
      auto st = rig.States();
      Cells first = old;
      At(first, 6, 37) = ImageCell(6, 37);
      EXPECT_TRUE(SameScreen(st[1].cells, first));
    }
  }
}

// The cells of a packed image in order, as far as the data goes.
std::vector<uint16_t> CodedCells(const std::vector<uint16_t>& image, size_t wanted) {
  std::vector<uint16_t> out;
  // Words 0 and 1 are the corners, so cells start at word 2. The last run may overshoot `wanted`;
  // Placed ignores the surplus because it walks the rectangle, not the list.
  for (size_t i = 2; i < image.size() && out.size() < wanted;) {
    uint16_t w = image[i++];
    int repeat = 0;
    if ((w & 0xFF) == 0x07) {
      // The high byte counts the extra copies: 0x0307 followed by a cell gives that cell four
      // times.
      repeat = w >> 8;
      if (i >= image.size()) break;
      w = image[i++];
    }
    for (int k = 0; k <= repeat; ++k) out.push_back(w);
  }
  return out;
}

// Where each decoded cell of the image belongs: its rectangle, row by row, clipped to the
// screen; 0 where the image puts nothing.
Cells Placed(const std::vector<uint16_t>& image) {
  Cells placed(kRows * 80, 0);
  if (image.size() < 2) return placed;
  int top = image[0] & 0xFF, left = image[0] >> 8, bottom = image[1] & 0xFF, right = image[1] >> 8;
  if (top > bottom || left > right) return placed;
  auto cells = CodedCells(image, static_cast<size_t>((bottom - top + 1) * (right - left + 1)));
  size_t i = 0;
  // The index i moves on for cells off the screen too, so clipping never shifts the rest. In the
  // "past column 80" case a row is 21 cells wide and only 11 show, but row 3 still starts at coded
  // cell 21.
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c, ++i)
      if (i < cells.size() && r >= 1 && r <= kRows && c >= 1 && c <= 80) At(placed, r, c) = cells[i];
  return placed;
}

// Writes the corners unchecked and then exactly `cells` words, whether or not they fill the
// rectangle. Characters run from C0h to EFh, so no word is an escape or 0 (Placed's mark for
// nothing), and the attribute steps up every 48 cells: cell 49 is character C1h with attribute
// 11h.
std::vector<uint16_t> Corrupt(int top, int left, int bottom, int right, int cells) {
  std::vector<uint16_t> v{static_cast<uint16_t>(top | left << 8), static_cast<uint16_t>(bottom | right << 8)};
  for (int i = 0; i < cells; ++i) v.push_back(Cell(0xC0 + i % 48, 0x10 + i / 48 % 200));
  return v;
}

TEST(ShowPackedImage, ImagesThatDoNotFitAreClippedAndCutShort) {
  struct Case {
    const char* what;
    std::vector<uint16_t> image;
    bool exact;  // every effect gives exactly the clipped picture of effect 0
  };
  // The rectangle holds four cells, but the data has one and then an escape asking for four copies
  // of a cell that never comes. Just the cell at row 2, column 2 may appear.
  auto escape_at_end = Corrupt(2, 2, 3, 3, 1);
  escape_at_end.push_back(0x0307);
  const Case cases[] = {
      {"empty", {}, true},
      {"half a rectangle", {0x0101}, true},
      {"no coded cells", Corrupt(1, 1, 25, 80, 0), true},
      {"cells end early", Corrupt(1, 1, 25, 80, 10), true},
      {"run without its cell", escape_at_end, true},
      {"top below bottom", Corrupt(10, 1, 5, 80, 400), true},
      {"left beyond right", Corrupt(1, 50, 2, 40, 40), true},
      {"past column 80", Corrupt(2, 70, 3, 90, 42), true},
      {"past the last row", Corrupt(20, 1, 30, 80, 880), true},
      {"row and column 0", Corrupt(0, 0, 1, 1, 4), true},
      {"rows far below", Corrupt(100, 1, 200, 10, 50), true},
      // A column byte above 127 makes the words negative, and their signed split nonsense.
      {"column above 127", Corrupt(1, 1, 2, 200, 400), false},
  };
  for (const Case& k : cases) {
    Cells placed = Placed(k.image);
    for (int effect = 0; effect <= 12; ++effect) {
      SCOPED_TRACE(std::string(k.what) + ", effect " + std::to_string(effect));
      Rig rig;
      Cells old = Pattern(kRows, OldCell);
      rig.Show(old);
      rig.screen.ShowPackedImage(k.image, 0, static_cast<int16_t>(effect));
      Cells screen = rig.pc.visible_cells();
      ASSERT_EQ(screen.size(), old.size());
      for (size_t i = 0; i < screen.size(); ++i) {
        // A clearing effect clears even when the image is unusable, so cells without image data
        // are expected cleared there and old elsewhere.
        uint16_t before = Clears(effect) ? kCleared : old[i];
        uint16_t drawn = placed[i] != 0 ? placed[i] : before;
        if (k.exact) {
          ASSERT_EQ(screen[i], drawn) << "cell " << i;
        } else {
          // Here a cell may stay undrawn, but whatever is drawn must be the right cell in its
          // right place.
          ASSERT_TRUE(screen[i] == drawn || screen[i] == before) << "cell " << i;
        }
      }
    }
  }
}

// A band of `size` elements whose rows begin at `start`; elements before it hold junk.
Cells Band(size_t size, int start, uint16_t (*cell)(int, int)) {
  Cells v(size, Cell(0xEE, 0xEE));
  for (size_t i = 0; i < size; ++i) {
    // A negative start shifts the pattern left: with -5, element 0 holds the cell of row 1, column
    // 6. With a start beyond the size every element stays junk, which would show up on the screen
    // if a routine read it.
    long rel = static_cast<long>(i) - start;
    if (rel >= 0) v[i] = cell(static_cast<int>(rel / 80) + 1, static_cast<int>(rel % 80) + 1);
  }
  return v;
}

TEST(Effects, TakeTheirRowsFromTheBandAndStayInsideIt) {
  using Run = std::function<void(scrndisp::ScreenDisplay&, std::span<const uint16_t>,
                                 std::span<const uint16_t>, int16_t, int16_t)>;
  // The lambdas give all routines one signature. The old band goes just to the curtains and the
  // rolling wipe, and the row count just to the box, as its bottom row.
  const std::pair<const char*, Run> routines[] = {
      {"slide in", [](auto& s, auto, auto n, int16_t st, int16_t) { s.SlideInScreen(n, st); }},
      {"curtains", [](auto& s, auto o, auto n, int16_t st, int16_t) { s.EffectCurtainsOpen(o, st, n, st); }},
      {"dissolve", [](auto& s, auto, auto n, int16_t st, int16_t) { s.EffectDissolve(n, st); }},
      {"box",
       [](auto& s, auto, auto n, int16_t st, int16_t rows) { s.EffectBoxGrow(1, 1, rows, 80, n, st); }},
      {"blinds", [](auto& s, auto, auto n, int16_t st, int16_t) { s.EffectBlinds(n, st); }},
      {"slide right", [](auto& s, auto, auto n, int16_t st, int16_t) { s.EffectSlideRight(n, st); }},
      {"push down", [](auto& s, auto, auto n, int16_t st, int16_t) { s.EffectPushDown(n, st); }},
      {"push right", [](auto& s, auto, auto n, int16_t st, int16_t) { s.EffectPushRight(n, st); }},
      {"push left", [](auto& s, auto, auto n, int16_t st, int16_t) { s.EffectPushLeft(n, st); }},
      {"push up", [](auto& s, auto, auto n, int16_t st, int16_t) { s.EffectPushUp(n, st); }},
      {"rolling wipe",
       [](auto& s, auto o, auto n, int16_t st, int16_t) { s.EffectRollingWipe(o, st, n, st); }},
  };
  struct Shape {
    size_t size;
    int start;
    int rows;  // whole rows after start
  };
  // Rows are (size - start) / 80 rounded down: 200 cells give 2 and leave 40 unused, and 2001 from
  // 1 give 25. A start past the end or below 0 gives none. The last shape has 50 rows, more than
  // the screen can show.
  const Shape shapes[] = {{0, 0, 0},    {79, 0, 0},    {200, 0, 2},  {100, 150, 0},
                          {100, -5, 0}, {2001, 1, 25}, {4000, 0, 50}};
  for (const auto& [name, run] : routines)
    for (const Shape& sh : shapes) {
      SCOPED_TRACE(std::string(name) + ", " + std::to_string(sh.size) + " cells from " +
                   std::to_string(sh.start));
      Rig rig;
      Cells old = Pattern(kRows, OldCell);
      rig.Show(old);
      Cells fresh = Band(sh.size, sh.start, NewCell), before = Band(sh.size, sh.start, OldCell);
      int16_t start = static_cast<int16_t>(sh.start);
      EXPECT_EQ(scrndisp::BandRows(fresh, start), sh.rows);
      run(rig.screen, before, fresh, start, static_cast<int16_t>(sh.rows));
      Cells want = old;
      for (int r = 1; r <= std::min(sh.rows, kRows); ++r)
        for (int c = 1; c <= 80; ++c) At(want, r, c) = NewCell(r, c);
      EXPECT_TRUE(SameScreen(rig.pc.visible_cells(), want));
    }
}

}  // namespace
}  // namespace scrndisp_test
