// Screens drawn one over another, as the card leaves them.
#include <gtest/gtest.h>

#include "tests/scrnlib/support.h"
#include "tools/scrnlib/screen.h"

namespace scrnlib {
namespace {

using scrnlib_test::filled_screen;

// Checks what composed() makes of a stack of screens: which cells of the lower one survive, whose
// name and effect the result takes, and which lists it refuses. The parameterised test runs once
// per top_effect; inside the top rectangle the poster's cells must win, while round it either the
// background or kBlankCell must show. Rows and columns count from 1, and at() indexes by kColumns,
// so it fits only cells laid out over the full width.
Cell at(const Screen& s, int row, int col) {
  return s.cells[static_cast<size_t>((row - 1) * kColumns + col - 1)];
}

struct Case {
  int top_effect;
  bool keeps_background;  // round the top screen's rectangle
};

class ComposeEffect : public testing::TestWithParam<Case> {};

TEST_P(ComposeEffect, KeepsOrClearsWhatLiesRoundTheRectangle) {
  const Cell back = make_cell(0xB1, 0x1E);
  const Cell poster = make_cell('W', 0x60);
  const Screen menu = filled_screen("Menu", {1, 1, 25, 80}, back);
  Screen top = filled_screen("WANTED", {2, 15, 23, 66}, poster);
  top.effect = GetParam().top_effect;
  // The list goes from the bottom screen to the top one.
  const Screen s = composed({&menu, &top});
  EXPECT_EQ(s.name, "WANTED");
  EXPECT_EQ(s.effect, top.effect);
  EXPECT_EQ(s.rect, (Rect{1, 1, 25, 80}));
  ASSERT_EQ(s.cells.size(), 2000u);
  for (auto [r, c] : {std::pair{2, 15}, {23, 66}, {12, 40}}) EXPECT_EQ(at(s, r, c), poster) << r << "," << c;
  const Cell round = GetParam().keeps_background ? back : kBlankCell;
  // The first four cells touch the rectangle from above, left, below and right, so an edge off by
  // one fails.
  for (auto [r, c] : {std::pair{1, 15}, {2, 14}, {24, 66}, {23, 67}, {25, 80}, {1, 1}}) {
    EXPECT_EQ(at(s, r, c), round) << r << "," << c;
  }
}

INSTANTIATE_TEST_SUITE_P(Effects, ComposeEffect,
                         testing::Values(Case{0, true}, Case{10, true}, Case{4, true}, Case{11, true},
                                         Case{1, false}, Case{12, false}, Case{255, false}));

TEST(Compose, ALoneScreenIsItsFullScreenAndRowsMustAgree) {
  const Screen small = filled_screen("Star", {1, 52, 13, 80}, make_cell('*', 0x0E));
  EXPECT_EQ(composed({&small}).cells, full_screen(small));
  const Screen tall = filled_screen("Tall", {1, 1, 43, 80}, make_cell(' ', 0x10), 43);
  EXPECT_THROW(composed({&tall, &small}), Error);
  EXPECT_THROW(composed({}), Error);
}

TEST(Compose, PressKeyLineIsCentredWhiteOnBlackAcrossTheBottomRow) {
  const Screen page = filled_screen("Read", {1, 1, 24, 80}, make_cell(' ', 0x11));
  Screen s = composed({&page});
  put_press_key_line(s);
  std::string row;
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(cell_attr(at(s, 25, c)), 0x0F) << c;
    row += static_cast<char>(cell_char(at(s, 25, c)));
  }
  // The text has 25 characters, which leaves 55 blanks; the odd one goes to the right, 29 + 25 +
  // 26 = 80.
  EXPECT_EQ(row, std::string(29, ' ') + "Press Any Key To Continue" + std::string(26, ' '));
  // The row above must keep its own cells.
  EXPECT_EQ(at(s, 24, 1), make_cell(' ', 0x11));
}

}  // namespace
}  // namespace scrnlib
