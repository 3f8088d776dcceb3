/*
 * Exercises the picture formats a Screen can be turned into and read from: BIN, XBIN, ANSI and,
 * for export alone, text. Round-trip tests export a screen, inspect the SAUCE record through
 * sauce_of() and import the bytes again, while the others feed hand-made bytes to an importer and
 * look at single cells, the rectangle or the Error thrown. The importers' second argument carries
 * the name, the effect and an optional row count. Rows and columns count from 1.
 */
#include "tools/scrnlib/interchange.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/scrnlib/support.h"

namespace scrnlib {
namespace {

using scrnlib_test::bytes_of;
using scrnlib_test::filled_screen;
using scrnlib_test::pattern_screen;

std::vector<uint8_t> to_bytes(const std::string& s) { return {s.begin(), s.end()}; }

// file_size is taken before kEof is appended, so it covers the picture data alone, the same rule
// sauce_of() checks on exported files.
std::vector<uint8_t> with_sauce(std::vector<uint8_t> data, Sauce sauce) {
  sauce.file_size = static_cast<uint32_t>(data.size());
  data.push_back(kEof);
  std::vector<uint8_t> record = encode_sauce(sauce);
  data.insert(data.end(), record.begin(), record.end());
  return data;
}

// The stride is fixed at 80, so the screen must cover the full width from row 1, column 1, and
// text must end by column 80 or it runs on into the next row.
void write_text(Screen& s, int row, int col, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) {
    s.cells[static_cast<size_t>(row - 1) * 80 + static_cast<size_t>(col - 1) + i] =
        make_cell(static_cast<uint8_t>(text[i]), attr);
  }
}

// The stride is the screen's own width and positions count from its rectangle's top left cell, so
// a 40-wide import has row 2, column 1 at index 40.
Cell at(const Screen& s, int row, int col) {
  return s.cells[static_cast<size_t>(row - 1) * static_cast<size_t>(s.rect.width()) +
                 static_cast<size_t>(col - 1)];
}

// The record at the end of an exported file.
Sauce sauce_of(const std::vector<uint8_t>& file) {
  SauceSplit split = split_sauce(file);
  EXPECT_TRUE(split.sauce.has_value());
  // The record fills the last kSauceBytes, which puts the end mark one byte before it.
  EXPECT_EQ(file[file.size() - kSauceBytes - 1], kEof);
  EXPECT_EQ(std::memcmp(&file[file.size() - kSauceBytes], "SAUCE00", 7), 0);
  EXPECT_EQ(split.sauce->file_size, split.data.size());
  return split.sauce.value_or(Sauce{});
}

TEST(Interchange, BinRoundTripsWithItsSauce) {
  Screen s = pattern_screen("Bells", {1, 1, 25, 80}, 25, 4);
  std::vector<uint8_t> file = export_bin(s);
  // 80 x 25 cells of two bytes, the end mark, then the record.
  ASSERT_EQ(file.size(), 4000u + 1 + kSauceBytes);
  const Sauce sauce = sauce_of(file);
  EXPECT_EQ(sauce.data_type, Sauce::kBinaryText);
  EXPECT_EQ(sauce.file_type, 40);  // BinaryText keeps width / 2 here
  EXPECT_EQ(sauce.tinfo1, 80);
  EXPECT_EQ(sauce.tinfo2, 25);
  EXPECT_EQ(sauce.title, "Bells");
  // Name and effect are passed in again so that the whole Screen can compare equal; the row count
  // is left for the importer to choose.
  EXPECT_EQ(import_bin(file, {"Bells", 4, {}}), s);
}

TEST(Interchange, XbRoundTripsWithItsHeaderAndSauce) {
  Screen s = pattern_screen("Tall", {1, 1, 43, 80}, 43, 7);
  std::vector<uint8_t> file = export_xb(s);
  EXPECT_EQ(std::memcmp(file.data(), "XBIN\x1A", 5), 0);
  // Both sizes are words with the low byte first.
  EXPECT_EQ(file[5] | file[6] << 8, 80);
  EXPECT_EQ(file[7] | file[8] << 8, 43);
  EXPECT_EQ(file[10], 0);  // no palette, no font, no compression
  const Sauce sauce = sauce_of(file);
  EXPECT_EQ(sauce.data_type, Sauce::kXBin);
  EXPECT_EQ(sauce.tinfo1, 80);
  EXPECT_EQ(sauce.tinfo2, 43);
  EXPECT_EQ(import_xb(file, {"Tall", 7, {}}), s);
}

TEST(Interchange, ExportsShowThePictureOnACleanScreen) {
  // Two rows of four cells. The export paints them at their place on a full page, so the import
  // gets the whole screen as its rectangle and blanks round the box.
  Screen s = pattern_screen("Box", {3, 5, 4, 8});
  Screen back = import_bin(export_bin(s), {"Box", 0, {}});
  EXPECT_EQ(back.rect, (Rect{1, 1, 25, 80}));
  EXPECT_EQ(at(back, 1, 1), kBlankCell);
  EXPECT_EQ(at(back, 3, 5), s.cells[0]);
  EXPECT_EQ(at(back, 4, 8), s.cells.back());
  EXPECT_EQ(at(back, 4, 9), kBlankCell);
}

TEST(Interchange, BinTakesItsWidthFromSauceAndChecksItsSize) {
  std::vector<uint8_t> raw;
  // 80 cells, 160 bytes: two rows at 40 columns, but a single row at 80.
  for (int i = 0; i < 40 * 2; ++i) raw.insert(raw.end(), {static_cast<uint8_t>('a' + i % 26), 0x1E});
  Sauce sauce;
  sauce.data_type = Sauce::kBinaryText;
  // Half the width, so 40 columns.
  sauce.file_type = 20;
  Screen narrow = import_bin(with_sauce(raw, sauce), {"N", 0, {}});
  EXPECT_EQ(narrow.rect, (Rect{1, 1, 2, 40}));
  EXPECT_EQ(at(narrow, 2, 1), make_cell('a' + 40 % 26, 0x1E));

  Screen plain = import_bin(raw, {"P", 0, {}});  // no SAUCE: 80 wide
  EXPECT_EQ(plain.rect, (Rect{1, 1, 1, 80}));

  // 161 bytes no longer make whole rows.
  raw.push_back(0x41);
  EXPECT_THROW(import_bin(raw, {"P", 0, {}}), Error);
  EXPECT_THROW(import_bin(std::vector<uint8_t>(160 * 51, 0x20), {"P", 0, {}}), Error);  // 51 rows
  sauce.file_type = 41;                                                                 // 82 wide
  // 164 bytes are exactly one row of 82 cells, so only the width can be the reason for the
  // refusal.
  EXPECT_THROW(import_bin(with_sauce(std::vector<uint8_t>(164, 0x20), sauce), {"W", 0, {}}), Error);
}

TEST(Interchange, ImportChoosesTheRowsOrChecksThoseAskedFor) {
  // 30 rows do not fit a screen of 25, so the importer goes up to 43; asking for 50 is accepted,
  // asking for 25 is not.
  std::vector<uint8_t> raw(160 * 30, 0x20);
  EXPECT_EQ(import_bin(raw, {"R", 0, {}}).rows, 43);
  EXPECT_EQ(import_bin(raw, {"R", 0, 50}).rows, 50);
  EXPECT_THROW(import_bin(raw, {"R", 0, 25}), Error);
  // The row count is left open here, so the 13-character name alone causes the error.
  EXPECT_THROW(import_bin(raw, {"much too long", 0, {}}), Error);
}

TEST(Interchange, XbReadsCompressedRunsAndSkipsPaletteAndFont) {
  std::vector<uint8_t> file = {'X', 'B', 'I', 'N', 0x1A, 4, 0, 2, 0, 16, 0x05};  // palette + compressed
  // The palette takes 16 colours of 3 bytes and must be stepped over to reach the cells.
  file.insert(file.end(), 48, 0x3F);
  // The top two bits of a control byte choose the kind of run and the low six hold its length less
  // one: 0xC2 is kind 3 with three cells. The runs give 3 + 2 + 2 + 1 = 8 cells, just filling 4 x
  // 2.
  const std::vector<uint8_t> runs = {0xC2, 'A',  0x07,        // character and attribute: AAA
                                     0x41, 'B',  0x01, 0x02,  // character: B/01, B/02
                                     0x81, 0x1F, 'x',  'y',   // attribute: x/1F, y/1F
                                     0x00, 'z',  0x4E};       // plain
  file.insert(file.end(), runs.begin(), runs.end());
  Screen s = import_xb(file, {"X", 0, {}});
  EXPECT_EQ(s.rect, (Rect{1, 1, 2, 4}));
  EXPECT_EQ(s.cells, (std::vector<Cell>{make_cell('A', 7), make_cell('A', 7), make_cell('A', 7),
                                        make_cell('B', 1), make_cell('B', 2), make_cell('x', 0x1F),
                                        make_cell('y', 0x1F), make_cell('z', 0x4E)}));
  // Without its attribute byte the last cell is incomplete.
  file.pop_back();
  EXPECT_THROW(import_xb(file, {"X", 0, {}}), Error);
  EXPECT_THROW(import_xb(to_bytes("XBIM\x1A......"), {"X", 0, {}}), Error);
}

TEST(Interchange, AnsKeepsCharactersAndColoursOfASimplePicture) {
  Screen s = filled_screen("Card", {1, 1, 25, 80}, kBlankCell);
  write_text(s, 1, 1, "Merry Christmas", 0x0E);
  write_text(s, 3, 10, " 1992 ", 0x4F);
  write_text(s, 5, 1, std::string(80, '\xCD'), 0x1B);  // a full row: the cursor wraps by itself
  write_text(s, 7, 40, "*", 0x8C);                     // blinking
  write_text(s, 7, 42, "*", 0x04);                     // after blink: a reset
  write_text(s, 8, 1, "  \xB0\xB1\xB2\xDB", 0x60);     // blanks on brown
  write_text(s, 25, 72, "Quillmere", 0x02);            // up to column 80
  std::vector<uint8_t> file = export_ans(s);
  const Sauce sauce = sauce_of(file);
  EXPECT_EQ(sauce.data_type, Sauce::kCharacter);
  EXPECT_EQ(sauce.file_type, Sauce::kAnsi);
  EXPECT_EQ(sauce.tinfo1, 80);
  EXPECT_EQ(sauce.tinfo2, 25);

  Screen back = import_ans(file, {"Card", 0, {}});
  ASSERT_EQ(back.rect, s.rect);
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const Cell want = at(s, r, c), got = at(back, r, c);
      ASSERT_EQ(cell_char(got), cell_char(want)) << r << "," << c;
      // A blank on black may come back in another (invisible) foreground.
      if (cell_char(want) != ' ' || (cell_attr(want) & 0xF0) != 0) {
        ASSERT_EQ(cell_attr(got), cell_attr(want)) << r << "," << c;
      } else {
        ASSERT_EQ(cell_attr(got) & 0xF0, 0) << r << "," << c;
      }
    }
  }
}

// The expected height follows the rows that hold something, not the cursor's path: "up and back"
// visits row 2 but draws only in row 1, so its height is 1.
struct AnsCase {
  const char* what;
  std::string input;
  int row, col;  // where the probe lands
  Cell cell;
  int height;
};

class AnsImport : public testing::TestWithParam<AnsCase> {};

TEST_P(AnsImport, PlacesTheProbe) {
  const AnsCase& c = GetParam();
  Screen s = import_ans(bytes_of(c.input), {"A", 0, {}});
  EXPECT_EQ(at(s, c.row, c.col), c.cell);
  EXPECT_EQ(s.rect.height(), c.height);
}

// ANSI orders its colours differently from the attribute byte: red 31 becomes 4, and bold adds 8,
// giving 0x0C; blue background 44 gives 0x10, blink 0x80 and cyan 36 gives 3, together 0x93. The
// cursor wraps as soon as column 80 is filled, so a CR LF after a full row moves down once more,
// leaving row 2 empty and putting the probe in row 3. Tab stops lie 8 columns apart, hence column
// 9.
INSTANTIATE_TEST_SUITE_P(
    Table, AnsImport,
    testing::Values(
        AnsCase{"CR LF", "AB\r\nCD", 2, 2, make_cell('D', 0x07), 2},
        AnsCase{"bare LF starts the line", "AB\nCD", 2, 1, make_cell('C', 0x07), 2},
        AnsCase{"cursor forward", "\x1B[5CX", 1, 6, make_cell('X', 0x07), 1},
        AnsCase{"bold red", "\x1B[1;31mR", 1, 1, make_cell('R', 0x0C), 1},
        AnsCase{"blink cyan on blue", "\x1B[44m\x1B[5;36mC", 1, 1, make_cell('C', 0x93), 1},
        AnsCase{"reset", "\x1B[1;5;41mx\x1B[m.", 1, 2, make_cell('.', 0x07), 1},
        AnsCase{"reverse", "\x1B[7mR", 1, 1, make_cell('R', 0x70), 1},
        AnsCase{"position", "\x1B[3;10HZ", 3, 10, make_cell('Z', 0x07), 3},
        AnsCase{"up and back", "ab\r\n\x1B[A\x1B[1C\x1B[1DZ", 1, 1, make_cell('Z', 0x07), 1},
        AnsCase{"wrap after column 80", std::string(80, 'a') + "b", 2, 1, make_cell('b', 0x07), 2},
        AnsCase{"CR LF after a full row leaves a row", std::string(80, 'a') + "\r\nb", 3, 1,
                make_cell('b', 0x07), 3},
        AnsCase{"tab", "a\tb", 1, 9, make_cell('b', 0x07), 1},
        AnsCase{"erase line in colour", "\x1B[42m\x1B[Kx", 1, 80, make_cell(' ', 0x27), 1},
        AnsCase{"EOF ends it", "A\r\nB\x1A\r\nC", 2, 1, make_cell('B', 0x07), 2},
        AnsCase{"private sequence skipped", "\x1B[?7hA", 1, 1, make_cell('A', 0x07), 1},
        AnsCase{"huge parameters clamp", "\x1B[99999999;99999999HZ", 50, 80, make_cell('Z', 0x07), 50}));

TEST(Interchange, AnsUsesTheSauceWidthAndLines) {
  Sauce sauce;
  sauce.data_type = Sauce::kCharacter;
  sauce.file_type = Sauce::kAnsi;
  sauce.tinfo1 = 40;
  sauce.tinfo2 = 25;
  // The 41st letter wraps to row 2 at width 40, while the height of 25 comes from tinfo2, not from
  // the two rows used.
  Screen s = import_ans(with_sauce(to_bytes(std::string(41, 'a')), sauce), {"A", 0, {}});
  EXPECT_EQ(s.rect, (Rect{1, 1, 25, 40}));
  EXPECT_EQ(at(s, 2, 1), make_cell('a', 0x07));
}

TEST(Interchange, AnsRefusesEmptyAndTooTallPictures) {
  std::string tall;
  // Each line takes a row, and 51 is one more than the tallest screen.
  for (int i = 0; i < 51; ++i) tall += "x\r\n";
  EXPECT_THROW(import_ans(bytes_of(tall), {"A", 0, {}}), Error);
  EXPECT_THROW(import_ans(bytes_of(""), {"A", 0, {}}), Error);
  // A clear and an unfinished sequence draw nothing, so this counts as empty too.
  EXPECT_THROW(import_ans(bytes_of("\x1B[2J\x1B["), {"A", 0, {}}), Error);
}

TEST(Interchange, TxtHasTheGlyphsRowByRow) {
  Screen s = filled_screen("T", {2, 3, 3, 6}, make_cell(' ', 0x1F));
  s.cells[0] = make_cell(0x01, 0x1F);
  s.cells[1] = make_cell('H', 0x1F);
  // The rectangle is four wide, so index 4 is the first cell of its second row, screen row 3.
  s.cells[4] = make_cell(0x00, 0x1F);
  const std::string txt = export_txt(s);
  // The text covers all 25 rows: an empty row 1, two rows indented by two blanks to column 3 with
  // their trailing blanks dropped, then 22 empty ones. Characters 01h and 00h come out as visible
  // Unicode glyphs.
  EXPECT_EQ(txt, "\n  \u263AH\n  \u2400\n" + std::string(22, '\n'));
}

}  // namespace
}  // namespace scrnlib
