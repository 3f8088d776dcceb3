// Terminal keys to BIOS words, and what the frontend shows at each terminal size.
#include <gtest/gtest.h>

#define NCURSES_NOMACROS
#include <curses.h>

#include <cctype>

#include "frontends/terminal/layout.h"
#include "frontends/tty/keymap.h"

namespace {

using namespace frontends::terminal;
using namespace frontends::tty;

TEST(Keys, KeyCodesBecomeBiosWords) {
  // A BIOS word has the scan code in its high byte and the character in its low byte. Cursor and
  // function keys have no character, so Up is 0x4800, while Enter is 0x1C0D. Keys and events
  // without a BIOS word must give nullopt, not zero.
  struct Case {
    int code;
    std::optional<uint16_t> want;
  } cases[] = {
      {KEY_UP, 0x4800},           {KEY_DOWN, 0x5000},        {KEY_LEFT, 0x4B00},        {KEY_RIGHT, 0x4D00},
      {KEY_PPAGE, 0x4900},        {KEY_NPAGE, 0x5100},       {KEY_HOME, 0x4700},        {KEY_END, 0x4F00},
      {KEY_IC, 0x5200},           {KEY_DC, 0x5300},          {KEY_BACKSPACE, 0x0E08},   {KEY_ENTER, 0x1C0D},
      {KEY_A1, 0x4700},           {KEY_C3, 0x5100},          {KEY_F(1), 0x3B00},        {KEY_F(9), 0x4300},
      {KEY_F(10), 0x4400},        {KEY_F(11), 0x8500},       {KEY_F(12), 0x4400},  // F12 stands in for F10
      {KEY_F(13), 0x5400},        {KEY_F(22), 0x5D00},                             // Shift-F1, Shift-F10
      {KEY_RESIZE, std::nullopt}, {KEY_MOUSE, std::nullopt}, {KEY_F(40), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(word_for_key_code(c.code), c.want) << keyname(c.code);
}

TEST(Keys, CharactersBecomeBiosWords) {
  // The scan code names the key and the low byte what it typed: 'a', 'A' and Ctrl-A share 0x1E and
  // differ only in 61h, 41h and 01h. Carriage return and line feed both count as Enter, and 0x7F
  // and 0x08 both as Backspace.
  struct Case {
    char32_t c;
    std::optional<uint16_t> want;
  } cases[] = {
      {U'\r', 0x1C0D},
      {U'\n', 0x1C0D},
      {U'\t', 0x0F09},
      {0x7F, 0x0E08},
      {0x08, 0x0E08},
      {0x1B, 0x011B},
      {U'a', 0x1E61},
      {U'A', 0x1E41},
      {U' ', 0x3920},
      {U'1', 0x0231},
      {0x01, 0x1E01},
      {0x1A, 0x2C1A},             // Ctrl-A, Ctrl-Z as the keyboard BIOS gives them
      {U'\u00E9', 0x0082},        // é: code page 437 82h, as Alt and the keypad type it
      {U'\u20AC', std::nullopt},  // € is not in code page 437
  };
  // The cast makes a failure print the code point as a number.
  for (const auto& c : cases) EXPECT_EQ(word_for_char(c.c), c.want) << static_cast<uint32_t>(c.c);
  // With Alt the low byte is zero and the case of the letter makes no difference.
  EXPECT_EQ(word_for_alt(U'x'), uint16_t{0x2D00});
  EXPECT_EQ(word_for_alt(U'X'), uint16_t{0x2D00});
  EXPECT_EQ(word_for_alt(U'1'), std::nullopt);
}

TEST(Layout, WhatFitsWhere) {
  // The picture needs 80 columns and a line for each row. Exactly one line short still shows all
  // rows but the last, as 49 lines do for 50 rows; anything smaller, even 0 by 0, gives the
  // notice. The second number of a layout is the count of rows shown, so 30 lines for 25 rows
  // still give 25.
  struct Case {
    int lines, cols, rows;
    Layout want;
  } cases[] = {
      {25, 80, 25, {Layout::Kind::picture, 25}},      {30, 100, 25, {Layout::Kind::picture, 25}},
      {24, 80, 25, {Layout::Kind::without_last, 24}}, {23, 80, 25, {Layout::Kind::notice, 0}},
      {25, 79, 25, {Layout::Kind::notice, 0}},        {20, 70, 25, {Layout::Kind::notice, 0}},
      {43, 80, 43, {Layout::Kind::picture, 43}},      {49, 132, 50, {Layout::Kind::without_last, 49}},
      {30, 80, 50, {Layout::Kind::notice, 0}},        {0, 0, 25, {Layout::Kind::notice, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(layout_for(c.lines, c.cols, c.rows), c.want) << c.cols << "x" << c.lines << " for " << c.rows;
}

TEST(Layout, OneRowShortTheLastRowTakesTheLastLineWhileTheCursorIsOnIt) {
  const Layout full{Layout::Kind::picture, 25}, short_one{Layout::Kind::without_last, 24};
  const Layout notice{Layout::Kind::notice, 0}, short_50{Layout::Kind::without_last, 49};
  struct Case {
    Layout layout;
    int rows, cursor_row, row, want_line;
  } cases[] = {
      {full, 25, 24, 24, 24},      {full, 25, 0, 23, 23},       // everything fits
      {short_one, 25, 0, 0, 0},    {short_one, 25, 0, 23, 23},  // rows 1-24, row 25 unseen
      {short_one, 25, 0, 24, -1},  {short_one, 25, 23, 24, -1},
      {short_one, 25, 24, 24, 23}, {short_one, 25, 24, 23, -1},  // cursor on row 25: laid over
      {short_one, 25, 24, 0, 0},   {short_one, 25, 24, 22, 22},  // the rest stays in place
      {short_50, 50, 49, 49, 48},  {short_50, 50, 10, 49, -1},
      {notice, 25, 24, 24, -1},    {full, 25, 0, 25, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(line_of_row(c.layout, c.rows, c.cursor_row, c.row), c.want_line)
        << c.layout.shown_rows << " lines, cursor on " << c.cursor_row << ", row " << c.row;
}

TEST(Layout, NoticeSaysWhatIsNeededAndFitsTheWidth) {
  auto wide = size_notice("qmr92", 25, 20, 70, true);
  // Asserted rather than expected, because the next lines index both elements.
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[0], "qmr92 needs a terminal of 80 \u00D7 25;");
  EXPECT_EQ(wide[1], "this one is 70 \u00D7 20 \u2014 enlarge the window.");

  auto ascii = size_notice("qmr92", 50, 30, 80, false);
  ASSERT_FALSE(ascii.empty());
  EXPECT_EQ(ascii[0], "qmr92 needs a terminal of 80x50;");

  for (int width : {30, 12, 5}) {
    SCOPED_TRACE(width);
    std::string joined;
    for (const auto& line : size_notice("qmr92", 25, 8, width, false)) {
      // Without Unicode every character is one byte, so the byte count is also the width in
      // columns.
      EXPECT_LE(static_cast<int>(line.size()), width) << line;
      // The newline keeps a size that was broken over two lines from being found as a whole by the
      // search below.
      joined += line + "\n";
    }
    // At width 5 only the line length is checked, not whether the size appears.
    if (width >= 8) {
      EXPECT_NE(joined.find("80x25"), std::string::npos) << joined;
    }
  }
  // A size is never split over two lines.
  for (const auto& line : size_notice("qmr92", 25, 8, 16, true)) {
    // In UTF-8 the needle is four bytes, as the multiplication sign takes two. In "80 × 25" it is
    // found at 2, so line[1] is the last digit of the width and line[6] the first digit of the
    // height. Lines without a size are skipped.
    size_t times = line.find(" \u00D7 ");
    if (times == std::string::npos) continue;
    EXPECT_TRUE(times > 0 && std::isdigit(static_cast<unsigned char>(line[times - 1])) &&
                std::isdigit(static_cast<unsigned char>(line[times + 4])))
        << line;
  }

  EXPECT_EQ(last_row_hint(25, false, 80), "Row 25 is below the window: make it 80x25 to see it.");
}

}  // namespace
