/*
 * Draws message boxes on an emulated PC and compares the resulting screen cells, each holding a
 * character in the low byte and its colour attribute in the high byte. The fixture first covers
 * the screen with a known pattern, so that a cell drawn by mistake shows up. Show then sets the
 * cursor row, draws the box and returns the visible cells. One test compares the whole screen; the
 * others check chosen cells for long, wrapped and short lines.
 */
#include "MSGBOX/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QMR92/color_scheme.h"
#include "pc/pc.h"
#include "runtime/console.h"
#include "tests/support/screen.h"
#include "toolkit/video.h"

namespace {

using namespace test_support;

// A fresh fast PC with a patterned screen and the working colour set (frame 42h, text 4Ah).
class MessageBoxTest : public ::testing::Test {
 protected:
  MessageBoxTest() : pc_(Config()), video_(pc_), console_(pc_, "") {
    video_.MonitorType();
    scheme_.attribute = qmr92::kWorkingSet;
    background_.resize(25 * 80);
    // Characters run from '0' to 'W' and attributes from 10h to 6Fh, so the pattern holds no
    // blank, no frame character and no shadow attribute 08h. Neighbouring cells differ, which
    // makes a shifted box visible.
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        At(background_, r, c) = Cell('0' + (r + c) % 40, 0x10 + (r * 3 + c) % 0x60);
    video_.ScreenRestore(1, 1, 25, 80, background_);
  }

  static pc::PcConfig Config() {
    pc::PcConfig c;
    c.machine = *pc::find_machine_profile("fast");
    c.time_of_day_ns = 0;
    return c;
  }

  // The cursor row becomes the top line of the box; the column is worked out from the width alone.
  Cells Show(const std::string& message, int16_t width, int16_t row = 12) {
    console_.MoveCursor(row, 1, 0);
    msgbox::MessageBox(video_, console_, message, width, scheme_);
    return pc_.visible_cells();
  }

  // Must stay the first member: video_ and console_ are built on it and have to be destroyed
  // before it.
  pc::Pc pc_;
  toolkit::Video video_;
  runtime::Console console_;
  qmr92::ColorScheme scheme_;
  Cells background_;
};

TEST_F(MessageBoxTest, VerifyingFilesCellForCell) {
  Cells shown = Show("Verifying Files", 15);

  // Starting from the background makes the final comparison also prove that nothing outside the
  // box and its shadow changed.
  Cells want = background_;
  auto put = [&](int r, int c, const std::string& s, int attr) {
    for (char ch : s) At(want, r, c++) = Cell(static_cast<unsigned char>(ch), attr);
  };
  // 15 characters of text and a blank on either side make 17; the two frame columns bring the box
  // to 19, from column 31 to 49.
  const std::string bar(17, static_cast<char>(205));
  put(12, 31, static_cast<char>(201) + bar + static_cast<char>(187), 0x42);
  put(13, 31, static_cast<char>(186) + std::string(17, ' ') + static_cast<char>(186), 0x42);
  put(13, 33, "Verifying Files", 0x4A);
  put(14, 31, static_cast<char>(200) + bar + static_cast<char>(188), 0x42);
  // The shadow lies two columns to the right and one row down. It keeps the character beneath and
  // replaces only the attribute.
  for (int r = 13; r <= 14; ++r)
    for (int c = 50; c <= 51; ++c) At(want, r, c) = Cell(At(want, r, c) & 0xFF, 0x08);
  for (int c = 33; c <= 51; ++c) At(want, 15, c) = Cell(At(want, 15, c) & 0xFF, 0x08);

  EXPECT_TRUE(SameScreen(shown, want));
  EXPECT_EQ(console_.CursorRow(), 14);
  EXPECT_EQ(console_.CursorColumn(), 31);
  EXPECT_FALSE(pc_.cursor_visible()) << "the box leaves the cursor's visibility alone";
}

TEST_F(MessageBoxTest, TheCardsLongestNoticeFillsOneLineAcrossTheScreen) {
  const std::string text = "Sorry, You Must Have A Color Monitor To Run This Program -- Press A Key";
  Cells shown = Show(text, static_cast<int16_t>(text.size()));
  // Box width 75 from column 3 to 77; the shadow reaches column 79.
  EXPECT_EQ(At(shown, 12, 3), Cell(201, 0x42));
  EXPECT_EQ(At(shown, 12, 77), Cell(187, 0x42));
  EXPECT_EQ(Text(shown, 13, 5, 75), text);
  EXPECT_EQ(At(shown, 14, 3), Cell(200, 0x42));
  EXPECT_EQ(At(shown, 15, 79) >> 8, 0x08);
  EXPECT_EQ(At(shown, 15, 80), At(background_, 15, 80));
}

TEST_F(MessageBoxTest, WrapsBeforeTheLastBlankWithinReach) {
  struct Case {
    const char* what;
    std::string message;
    int16_t width;
    std::vector<std::string> lines;
  };
  // With width 3, "ab   cd" has a blank at index 3, just past the line. That blank is dropped, the
  // one at index 2 stays in "ab ", and the one at index 4 is skipped as the next line begins.
  const Case cases[] = {
      {"the message's own length: one line, blanks inside kept", "Verifying Files", 15, {"Verifying Files"}},
      {"leading blanks are skipped", "  Verifying Files", 17, {"Verifying Files"}},
      {"a blank exactly at start + width ends the line", "abcd efgh", 4, {"abcd", "efgh"}},
      {"a line ends before the last blank within reach", "ab cd ef", 5, {"ab cd", "ef"}},
      {"every line", "ab cd ef", 4, {"ab", "cd", "ef"}},
      {"blanks before the dropped one stay", "ab   cd", 3, {"ab ", "cd"}},
      {"the rest that fits keeps its trailing blanks", "ab cd  ", 10, {"ab cd  "}},
      {"a word longer than the width is cut, nothing lost", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"a cut just before the end", "abcde", 4, {"abcd", "e"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Wipes the previous box, whose frame could otherwise satisfy a check on this one.
    video_.ScreenRestore(1, 1, 25, 80, background_);
    Cells shown = Show(c.message, c.width, 5);
    // Integer division rounds the half width down: width 15 gives 40 - 9 = 31, width 4 gives 36.
    const int left = 40 - (c.width + 4) / 2;
    const int lines = static_cast<int>(c.lines.size());
    for (int i = 1; i <= lines; ++i) {
      std::string want = c.lines[static_cast<size_t>(i - 1)];
      want.resize(static_cast<size_t>(c.width), ' ');
      EXPECT_EQ(Text(shown, 5 + i, left + 2, left + 1 + c.width), want) << "line " << i;
      EXPECT_EQ(At(shown, 5 + i, left + 2) >> 8, c.lines[static_cast<size_t>(i - 1)].empty() ? 0x42 : 0x4A);
    }
    // The corner's row proves the line count: three lines from row 5 put it in row 9.
    EXPECT_EQ(At(shown, 5 + lines + 1, left), Cell(200, 0x42))
        << "bottom frame line after " << lines << " lines";
    EXPECT_EQ(console_.CursorRow(), 5 + lines + 1);
  }
}

TEST_F(MessageBoxTest, ShortLinesLeaveTheRestOfTheTextAreaInTheFrameColour) {
  Cells shown = Show("  Verifying Files", 17);
  // Box width 21 from column 30: the text starts in column 32 and ends in 46.
  EXPECT_EQ(At(shown, 13, 46), Cell('s', 0x4A));
  // The two skipped leading blanks leave 15 characters for 17 places, so columns 47 and 48 are
  // never written in the text colour.
  EXPECT_EQ(At(shown, 13, 47), Cell(' ', 0x42));
  EXPECT_EQ(At(shown, 13, 48), Cell(' ', 0x42));
  EXPECT_EQ(At(shown, 13, 50), Cell(186, 0x42));
}

}  // namespace
