// The card's own pictures, as the build ships them in Qmr.Qmr: checks that catch a broken one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "QMR92/password.h"
#include "pc/cp437.h"
#include "tests/support/temp_dir.h"
#include "tools/scrnlib/cipher.h"
#include "tools/scrnlib/library.h"
#include "tools/scrnlib/packed.h"
#include "tools/scrnlib/source.h"

namespace scrnlib {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;

// The statics hold one deciphered library for the whole suite, and the tests only read them.
// PageText derives from this class and is a suite of its own, so the setup runs again for it; it
// assigns the vectors rather than adding to them, so a second run leaves no doubled entries.
class Shipped : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string bytes = read_file(fs::path(QMR92_RUN_DIR) / "Qmr.Qmr");
    library_ = std::vector<uint8_t>(bytes.begin(), bytes.end());
    // Deciphers in place and has to come before read_library. The plain bytes stay in library_,
    // because the packed images are later cut straight out of it.
    crypt_buffer(library_, qmr92::kDefaultPassword);
    entries_ = read_library(library_);
  }
  static const Screen& screen(const std::string& name) {
    const Entry* e = find_entry(entries_, name);
    // A misspelled or lost name ends the test with a message that gives it, instead of a null
    // dereference. The reference returned below points into entries_.
    if (!e) throw Error("no screen " + name);
    return e->screen;
  }
  // The words on row `row` of the screen as UTF-8: shades, blocks and frames (B0h-DFh) count
  // as blanks, and blanks between words as one.
  static std::string text_of(const Screen& s, int row) {
    std::string t;
    const Rect& r = s.rect;
    for (int c = 0; c < r.width(); ++c) {
      // `row` counts from the top of the screen, not of the rectangle: with top 3, row 4 starts at
      // index one width. Nothing checks the range, so callers must stay within top..bottom.
      uint8_t ch = cell_char(s.cells[static_cast<size_t>((row - r.top) * r.width() + c)]);
      if (ch >= 0xB0 && ch <= 0xDF) ch = ' ';
      // A blank is added only after a non-blank, which drops leading blanks and shrinks each run
      // to one; at most one is then left at the end for the pop below.
      if (ch != ' ' || (!t.empty() && t.back() != ' ')) t += static_cast<char>(ch);
    }
    if (!t.empty() && t.back() == ' ') t.pop_back();
    // Converted last, since the trimming above relies on one byte per cell, while an arrow or a
    // dot becomes several bytes in UTF-8.
    return pc::cp437_to_utf8(t);
  }

  static inline std::vector<uint8_t> library_;
  static inline std::vector<Entry> entries_;
};

// The three codes that draw nothing in code page 437, so only the background of such a cell is
// seen.
bool blank(Cell c) { return cell_char(c) == 0x00 || cell_char(c) == 0x20 || cell_char(c) == 0xFF; }

TEST_F(Shipped, EverySourceIsInTheLibraryAndEveryImageFillsItsRectangleExactly) {
  size_t sources = 0;
  for (const auto& f : fs::directory_iterator(fs::path(QMR92_SOURCE_DIR) / "screens")) {
    if (f.path().extension() != ".scr") continue;
    ++sources;
    const Screen src = parse_source(read_file(f.path()), f.path().string());
    const Entry* e = find_entry(entries_, src.name);
    // Must be an ASSERT: the lines below dereference e.
    ASSERT_NE(e, nullptr) << src.name;
    EXPECT_EQ(e->screen.cells, src.cells) << src.name;
    EXPECT_EQ(e->screen.rect, src.rect) << src.name;
    // The coded cells end exactly where the rectangle does: no word missing, none to spare.
    const auto image = std::span(library_).subspan(kHeaderBytes + 2 * static_cast<size_t>(e->start),
                                                   2 * static_cast<size_t>(e->length));
    // start and length count two-byte words from the end of the header, so a start of 10 lies 20
    // bytes past it.
    EXPECT_EQ(decode_packed(image).cells, src.cells) << src.name;
    EXPECT_EQ(image.size(), encode_packed(src.rect, src.cells).size()) << src.name;
  }
  // Each source was found above, so with distinct names equal counts mean that the library has no
  // entry without a source.
  EXPECT_EQ(sources, entries_.size());
}

TEST_F(Shipped, NoRowOfAFullScreenPictureIsLeftAsACleanedScreen) {
  for (const Entry& e : entries_) {
    const Screen& s = e.screen;
    // Smaller pictures may have empty rows. The test on left and right also makes the width
    // kColumns, which the row arithmetic below uses as its stride.
    if (s.rect.left != 1 || s.rect.right != kColumns || s.rect.height() < 24) continue;
    for (int row = s.rect.top; row <= s.rect.bottom; ++row) {
      const auto first = s.cells.begin() + (row - s.rect.top) * kColumns;
      // Blanks on a coloured background do not count as empty, as the high four bits of the
      // attribute must all be zero.
      const bool empty =
          std::all_of(first, first + kColumns, [](Cell c) { return blank(c) && (cell_attr(c) >> 4) == 0; });
      EXPECT_FALSE(empty) << s.name << " row " << row << " is blank on black from edge to edge";
    }
  }
}

TEST_F(Shipped, NoCellBlinksOrHidesItsGlyph) {
  for (const Entry& e : entries_) {
    for (size_t i = 0; i < e.screen.cells.size(); ++i) {
      const Cell c = e.screen.cells[i];
      // The background is taken with the blink bit, so attribute 9Fh gives 9 and fails the test
      // below 8, while 1Fh gives 1 and passes.
      const int fg = cell_attr(c) & 0x0F, bg = cell_attr(c) >> 4;
      // Turns the index back into a screen position for the message: in a rectangle 31 wide at row
      // 3, column 10, cell 40 is row 4, column 19.
      const int row = e.screen.rect.top + static_cast<int>(i) / e.screen.rect.width();
      const int col = e.screen.rect.left + static_cast<int>(i) % e.screen.rect.width();
      EXPECT_LT(bg, 8) << e.screen.name << " blinks at " << row << "," << col;
      // Equal colours are allowed for blanks, which have no glyph to hide, and for DBh, which
      // fills the cell with the foreground anyway.
      EXPECT_TRUE(blank(c) || cell_char(c) == 0xDB || fg != bg)
          << e.screen.name << " hides its glyph at " << row << "," << col;
    }
  }
}

// What the pages say, row by row, as the menu names its entries and as the keys work.
struct Line {
  const char* screen;
  int row;
  const char* text;
};

class PageText : public Shipped, public testing::WithParamInterface<Line> {};

TEST_P(PageText, ReadsAsWritten) {
  EXPECT_EQ(text_of(screen(GetParam().screen), GetParam().row), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageText,
    testing::Values(Line{"Read", 3, "Read This First"},
                    Line{"Read", 9, "↑ ↓ move the bar; from either end round to the other"},
                    Line{"Read", 14, "Enter choose the entry under the bar"},
                    Line{"Read", 15, "Esc leave the card and go back to DOS"},
                    Line{"Read", 18, "F10 F12 return to the menu when the tune now playing ends"},
                    Line{"Read", 19, "Any key go on when the card asks you to"},
                    Line{"Read", 20, "Ctrl-C stop the card at once and go back to DOS"},
                    Line{"Read", 22,
                         "Start with \"Run The Holiday Greeting For 1992\", and Merry Christmas!"},
                    Line{"ThisCard", 3, "About This Greeting Card"},
                    Line{"Menu", 11, "► Holiday Greeting For 1992 ◄"},
                    Line{"Menu", 21, "↑ ↓ move · Enter chooses · Esc leaves"}));

// A menu entry named in running text stands in quotes, spelled as the menu spells it.
TEST_F(Shipped, MenuEntriesInRunningTextAreQuotedExactly) {
  const char* entries[] = {"Read This First", "About This Greeting Card", "About Quillmere",
                           "Run The Holiday Greeting For 1992", "Exit To DOS"};
  for (const char* page : {"Read", "ThisCard", "WANTED"}) {
    const Screen& s = screen(page);
    for (int row = s.rect.top + 4; row <= s.rect.bottom; ++row) {  // below the title plate
      std::string t = text_of(s, row);
      // Searching in lower case also finds entries with wrong capitals, which the exact comparison
      // then reports. The change is byte for byte, so positions in `lower` hold in `t`.
      std::string lower = t;
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return std::tolower(c); });
      for (std::string entry : entries) {
        std::string want = entry;
        std::transform(want.begin(), want.end(), want.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        for (size_t at = lower.find(want); at != std::string::npos; at = lower.find(want, at + 1)) {
          // An entry at the very start of a row has no quote before it; stopping here also keeps
          // at - 1 from wrapping round.
          ASSERT_GT(at, 0u) << page << " row " << row << ": " << t;
          // Takes one character more on either side, so the quotes and the spelling are checked in
          // one comparison.
          EXPECT_EQ(t.substr(at - 1, entry.size() + 2), "\"" + entry + "\"")
              << page << " row " << row << ": " << t;
        }
      }
    }
  }
}

}  // namespace
}  // namespace scrnlib
