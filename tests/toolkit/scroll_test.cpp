/*
 * Checks the four box scrolls against a simple rule applied cell by cell. Scrolled() puts the
 * pattern on a fresh machine, scrolls it and returns the screens before and after; Expected()
 * works out from the first what the second should be. The first test runs a table of boxes through
 * that pair, while the other two state their results directly and so do not depend on Expected().
 * Neighbouring cells of the pattern differ, so a cell taken from the wrong place shows up.
 */
#include <gtest/gtest.h>

#include <utility>

#include "tests/toolkit/rig.h"

namespace {

using namespace toolkit_test;

enum class Dir { down, up, left, right };

// Rows and columns count from 1 and both corners belong to the box.
struct Case {
  Dir dir;
  int16_t top, left, bottom, right, n;
};

const char* Name(Dir d) {
  switch (d) {
    case Dir::down: return "ScrollBoxDown";
    case Dir::up: return "ScrollBoxUp";
    case Dir::left: return "ScrollBoxLeft";
    case Dir::right: return "ScrollBoxRight";
  }
  // Reached only if d holds none of the four values; it gives the function a result on that path
  // too.
  return "";
}

void Scroll(toolkit::Video& v, const Case& c) {
  switch (c.dir) {
    case Dir::down: v.ScrollBoxDown(c.top, c.left, c.bottom, c.right, c.n); break;
    case Dir::up: v.ScrollBoxUp(c.top, c.left, c.bottom, c.right, c.n); break;
    case Dir::left: v.ScrollBoxLeft(c.top, c.left, c.bottom, c.right, c.n); break;
    case Dir::right: v.ScrollBoxRight(c.top, c.left, c.bottom, c.right, c.n); break;
  }
}

// What the screen should show: inside the rectangle each cell takes the one n rows or columns
// against the move, if that lies inside too, else a blank in the cell's own attribute.
Cells Expected(const Cells& before, const Case& c) {
  // Starting from a copy keeps every cell outside the box as it was.
  Cells want = before;
  const int dr = c.dir == Dir::down ? c.n : c.dir == Dir::up ? -c.n : 0;
  const int dc = c.dir == Dir::right ? c.n : c.dir == Dir::left ? -c.n : 0;
  for (int r = c.top; r <= c.bottom; ++r)
    for (int col = c.left; col <= c.right; ++col) {
      // Down by 3 in rows 3 to 10 makes row 6 take row 3, while rows 3 to 5 would look to rows 0
      // to 2, outside the box, and are blanked. Reading from before, not want, keeps the result
      // independent of the loop order.
      const int sr = r - dr, sc = col - dc;
      const bool inside = sr >= c.top && sr <= c.bottom && sc >= c.left && sc <= c.right;
      At(want, r, col) = inside ? At(before, sr, sc) : Blanked(At(before, r, col));
    }
  return want;
}

// The pattern's screen before and after the scroll.
std::pair<Cells, Cells> Scrolled(const Case& c) {
  Machine m;
  m.Show(Pattern());
  const Cells before = m.Screen();
  Scroll(m.video, c);
  return {before, m.Screen()};
}

TEST(Scrolls, MoveTheRectangleAndBlankTheVacatedStripInItsOwnColours) {
  const Case cases[] = {
      {Dir::down, 1, 1, 25, 80, 1},
      {Dir::up, 1, 1, 25, 80, 1},
      {Dir::left, 1, 1, 25, 80, 1},
      {Dir::right, 1, 1, 25, 80, 1},
      {Dir::down, 3, 5, 10, 20, 3},
      {Dir::up, 3, 5, 10, 20, 3},
      {Dir::left, 3, 5, 10, 20, 7},
      {Dir::right, 3, 5, 10, 20, 7},
      {Dir::left, 1, 77, 25, 79, 2},
      // n equal to the extent moves nothing and blanks all.
      {Dir::down, 3, 5, 10, 20, 8},
      {Dir::up, 3, 5, 10, 20, 8},
      {Dir::left, 3, 5, 10, 20, 16},
      {Dir::right, 3, 5, 10, 20, 16},
      {Dir::right, 12, 40, 12, 40, 1},
      // n = 0 changes nothing.
      {Dir::down, 3, 5, 10, 20, 0},
      {Dir::up, 3, 5, 10, 20, 0},
      {Dir::left, 3, 5, 10, 20, 0},
      {Dir::right, 3, 5, 10, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << Name(c.dir) << "(" << c.top << ", " << c.left << ", " << c.bottom
                                      << ", " << c.right << ", " << c.n << ")");
    const auto [before, after] = Scrolled(c);
    // For n = 0 the screen is compared with the earlier one itself, so this case does not rest on
    // the model.
    EXPECT_TRUE(SameScreen(after, c.n == 0 ? before : Expected(before, c)));
  }
}

// The box is three columns wide and moves by two, so just column 79 has a place to go. Columns 76
// and 80 are the neighbours that an error of one would touch.
TEST(Scrolls, LeftByTwoOverColumns77To79) {
  const auto [before, after] = Scrolled({Dir::left, 1, 77, 25, 79, 2});
  for (int r = 1; r <= 25; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(At(after, r, 77), At(before, r, 79));
    EXPECT_EQ(At(after, r, 78), Blanked(At(before, r, 78)));
    EXPECT_EQ(At(after, r, 79), Blanked(At(before, r, 79)));
    EXPECT_EQ(Text(after, r, 1, 76), Text(before, r, 1, 76));
    for (int c = 1; c <= 76; ++c) ASSERT_EQ(At(after, r, c), At(before, r, c));
    EXPECT_EQ(At(after, r, 80), At(before, r, 80));
  }
}

TEST(Scrolls, DownByOneOverTheWholeScreen) {
  const auto [before, after] = Scrolled({Dir::down, 1, 1, 25, 80, 1});
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(At(after, 1, c), Blanked(At(before, 1, c)));
    for (int r = 2; r <= 25; ++r) ASSERT_EQ(At(after, r, c), At(before, r - 1, c)) << r << "," << c;
  }
}

}  // namespace
