/*
 * Checks the text form of a screen in both directions. format_source and parse_source have to undo
 * each other, to the byte for canonical text, while the parser also takes looser spellings such as
 * CR LF or lower-case hex. The malformed sources sit in a table whose rows go one by one through a
 * single parameterised test, which expects an Error that opens with the file name and line.
 */
#include "tools/scrnlib/source.h"

#include <gtest/gtest.h>

#include "SCRNDISP/library_format.h"
#include "tests/scrnlib/support.h"

namespace scrnlib {
namespace {

using scrnlib_test::pattern_screen;

TEST(Source, EveryCodeAndAttributeSurvivesTheRoundTrip) {
  Screen s;
  s.name = "XBells2";
  s.effect = 3;
  s.rows = 43;
  s.rect = {5, 11, 20, 26};  // 16 x 16: all 256 codes, each attribute once
  // Code i goes with attribute 255 - i: the first cell is 00h with FFh, the last FFh with 00h. The
  // two are never equal (i = 255 - i has no whole solution), so swapping character and attribute
  // anywhere would show.
  for (int i = 0; i < 256; ++i)
    s.cells.push_back(make_cell(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i)));
  // Preamble lines must come back verbatim: an empty one, doubled blanks, and a CR at the end of a
  // comment or inside it, although the parser takes CR LF line ends elsewhere.
  s.preamble = {"# drawn for the 1992 card", "", "#  second comment", "# ends in CR\r", "#\rinside"};

  const std::string text = format_source(s);
  Screen back = parse_source(text, "x.scr");
  EXPECT_EQ(back, s);
  EXPECT_EQ(format_source(back), text);
}

TEST(Source, CanonicalTextReadsBackByteForByte) {
  // 00h, the 01h face, 7Fh, FFh (no-break space), a bar inside the bars, trailing blanks.
  const std::string text =
      "# Menu backdrop\n"
      "name: Menu\n"
      "effect: 0\n"
      "rows: 25\n"
      "rect: 1 1 2 4\n"
      "chars:\n"
      "|\u2400\u263A\u2302\u00A0|\n"
      "||   |\n"
      "fg:\n"
      "0F17\n"
      "ABCD\n"
      "bg:\n"
      "0008\n"
      "1F00\n";
  // The rect gives 2 rows of 4 cells. A cell's attribute takes its high digit from the bg block
  // and its low digit from the fg block at the same place: the fourth cell has fg 7 and bg 8,
  // hence 87h, and the fifth fg A and bg 1, hence 1Ah.
  Screen s = parse_source(text, "menu.scr");
  // Stops here on a wrong count, as the checks below index up to cell 7.
  ASSERT_EQ(s.cells.size(), 8u);
  EXPECT_EQ(s.cells[0], make_cell(0x00, 0x00));
  EXPECT_EQ(s.cells[1], make_cell(0x01, 0x0F));
  EXPECT_EQ(s.cells[2], make_cell(0x7F, 0x01));
  EXPECT_EQ(s.cells[3], make_cell(0xFF, 0x87));  // bg 8: the blink bit
  EXPECT_EQ(s.cells[4], make_cell('|', 0x1A));
  EXPECT_EQ(s.cells[7], make_cell(' ', 0x0D));
  EXPECT_EQ(format_source(s), text);
}

TEST(Source, AcceptsLowerCaseHexCrLfAndKeysInAnyOrder) {
  // The blanks around the name go and the one inside stays; the empty line after the bg block is
  // accepted.
  const std::string text =
      "rect: 2 2 2 3\r\nrows: 50\r\neffect: 9\r\nname:  ab c "
      "\r\nchars:\r\n|xy|\r\nfg:\r\nef\r\nbg:\r\n0a\r\n\r\n";
  Screen s = parse_source(text, "a.scr");
  EXPECT_EQ(s.name, "ab c");
  EXPECT_EQ(s.rows, 50);
  EXPECT_EQ(s.effect, 9);
  EXPECT_EQ(s.cells, (std::vector<Cell>{make_cell('x', 0x0E), make_cell('y', 0xAF)}));
}

TEST(Source, TakesAnEffectByItsName) {
  // Walks the table of names itself, so a name added there is tested without a change here.
  for (const auto& [effect, name] : scrndisp::kEffectNames) {
    SCOPED_TRACE(std::string(name));
    Screen s = parse_source(
        "name: A\neffect: " + std::string(name) + "\nrows: 25\nrect: 1 1 1 1\nchars:\n|x|\nfg:\n7\nbg:\n0\n",
        "a.scr");
    EXPECT_EQ(s.effect, scrndisp::EffectNumber(effect));
  }
}

// One row of the table: `what` only labels a failure, `line` is the line the error must name,
// counted from 1, and `message` is a fragment it must contain.
struct BadSource {
  const char* what;
  std::string text;
  int line;
  const char* message;
};

// The default rest is a valid block of one row and two columns, so that a bad header is the only
// thing wrong with the text.
std::string body(const std::string& header, const std::string& rest = "|ab|\nfg:\n77\nbg:\n00\n") {
  return header + "chars:\n" + rest;
}
const std::string kHeader = "name: A\neffect: 0\nrows: 25\nrect: 1 1 1 2\n";

class SourceErrors : public testing::TestWithParam<BadSource> {};

TEST_P(SourceErrors, NamesTheFileAndLine) {
  const BadSource& c = GetParam();
  try {
    parse_source(c.text, "art/bad.scr");
    FAIL() << "accepted: " << c.what;
  } catch (const Error& e) {
    const std::string msg = e.what();
    // rfind with position 0 can match at the very start only, so this is a prefix test.
    EXPECT_EQ(msg.rfind("art/bad.scr:" + std::to_string(c.line) + ": ", 0), 0u) << msg;
    EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
    EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SourceErrors,
    testing::Values(
        BadSource{"empty file", "", 1, "before 'chars:'"},
        BadSource{"missing name", body("effect: 0\nrows: 25\nrect: 1 1 1 2\n"), 4, "missing 'name:'"},
        BadSource{"missing rect", body("name: A\neffect: 0\nrows: 25\n"), 4, "missing 'rect:'"},
        BadSource{"key twice", body("name: A\nname: B\neffect: 0\nrows: 25\nrect: 1 1 1 2\n"), 2, "twice"},
        BadSource{"unknown key", body("name: A\ncolour: 3\n"), 2, "unknown key 'colour'"},
        BadSource{"not key: value", body("name: A\neffect 3\n"), 2, "key: value"},
        BadSource{"comment in the header", body("name: A\n# no\n"), 2, "only before the header"},
        BadSource{"name of 9", body("name: ABCDEFGHI\neffect: 0\nrows: 25\nrect: 1 1 1 2\n"), 1,
                  "longer than 8"},
        BadSource{"effect 256", body("name: A\neffect: 256\nrows: 25\nrect: 1 1 1 2\n"), 2, "0-255"},
        BadSource{"effect not a number", body("name: A\neffect: 3x\nrows: 25\nrect: 1 1 1 2\n"), 2, "0-255"},
        BadSource{"effect of no name", body("name: A\neffect: Dissolve\nrows: 25\nrect: 1 1 1 2\n"), 2,
                  "an effect's name"},
        BadSource{"rows 30", body("name: A\neffect: 0\nrows: 30\nrect: 1 1 1 2\n"), 3, "25, 43 or 50"},
        BadSource{"rect of three", body("name: A\neffect: 0\nrows: 25\nrect: 1 1 1\n"), 4, "four numbers"},
        BadSource{"rect column 81", body("name: A\neffect: 0\nrows: 25\nrect: 1 80 1 81\n"), 4, "<= 80"},
        BadSource{"rect upside down", body("name: A\neffect: 0\nrows: 25\nrect: 3 1 2 2\n"), 4,
                  "top <= bottom"},
        BadSource{"rect below the rows", body("name: A\neffect: 0\nrows: 25\nrect: 26 1 26 2\n"), 4,
                  "below row 25"},
        BadSource{"narrow chars line", body(kHeader, "|a|\nfg:\n77\nbg:\n00\n"), 6,
                  "1 glyphs between the bars, expected 2"},
        BadSource{"wide chars line", body(kHeader, "|abc|\nfg:\n77\nbg:\n00\n"), 6, "more than 2 glyphs"},
        BadSource{"no bars", body(kHeader, "ab\nfg:\n77\nbg:\n00\n"), 6, "'|'"},
        BadSource{"trailing blank after the bar", body(kHeader, "|ab| \nfg:\n77\nbg:\n00\n"), 6, "'|'"},
        BadSource{"glyph outside cp437", body(kHeader, "|a\u20AC|\nfg:\n77\nbg:\n00\n"), 6, "U+20AC"},
        BadSource{"bad UTF-8", body(kHeader, "|a\xFF|\nfg:\n77\nbg:\n00\n"), 6, "not valid UTF-8"},
        BadSource{"no fg label", body(kHeader, "|ab|\n77\nbg:\n00\n"), 7, "expected 'fg:'"},
        BadSource{"bad digit", body(kHeader, "|ab|\nfg:\n7G\nbg:\n00\n"), 8, "column 2 is not a hex digit"},
        BadSource{"short fg line", body(kHeader, "|ab|\nfg:\n7\nbg:\n00\n"), 8, "expected 2 hex digits"},
        BadSource{"ends in the bg block", body(kHeader, "|ab|\nfg:\n77\nbg:\n"), 10, "after 0 of 1 bg lines"},
        BadSource{"ends in the chars block", body(kHeader, ""), 6, "after 0 of 1 chars lines"},
        BadSource{"text after bg", body(kHeader, "|ab|\nfg:\n77\nbg:\n00\n\nmore\n"), 12,
                  "after the bg block"}));

}  // namespace
}  // namespace scrnlib
