/*
 * Checks the screen routines by comparing whole screens, port reads and emulated time before and
 * after a call. The adapter is detected first, since MonitorType() settles the segment and the
 * snow port that drawing uses; Machine does this in its constructor, while the first test calls it
 * by hand. Drawings() supplies one table of calls to both retrace tests, and DecodeCases() one set
 * of images to the decoder tests for screen and buffer. The remaining tests put up the pattern or
 * a blank screen, draw, and look at the cells inside and around the target.
 */
#include "toolkit/video.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "tests/toolkit/rig.h"

namespace {

using namespace toolkit_test;

// The order of calls matters: the cache must be 0 before the first call and hold the code after
// it. The second call is then measured on the same object and may cost no more than a plain
// routine call.
TEST(MonitorType, AnswersEachCodeForItsAdapterAndThenFromTheCache) {
  struct Case {
    const char* adapter;
    int16_t code;
  };
  const Case cases[] = {{"mda", 1},  {"hercules", 2}, {"cga", 3},      {"ega-mono", 4},
                        {"ega", 5},  {"vga-mono", 6}, {"vga", 7},      {"mcga-mono", 8},
                        {"mcga", 9}, {"ega-cd", 10},  {"vga-grey", 11}};
  std::set<std::string> covered;
  // A Hercules card shows itself by a status bit that changes once a frame, so the 32768
  // port reads must outlast a frame: they do at the port costs of the period machines.
  for (const char* machine : {"386", "8088"})
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.adapter << " on " << machine);
      pc::Pc p(Config(c.adapter, machine));
      toolkit::Video video(p);
      EXPECT_EQ(video.MonitorCache(), 0);
      EXPECT_EQ(video.MonitorType(), c.code);
      EXPECT_EQ(video.MonitorCache(), c.code);
      // B4h is the low byte of port 3B4h, where a monochrome CRTC sits; such a card has its text
      // at segment B000h, a colour card at B800h.
      const bool crtc_mono = p.bda().byte(pc::bda::kCrtcBase) == 0xB4;
      EXPECT_EQ(video.VideoSegment(), crtc_mono ? 0xB000 : 0xB800);
      EXPECT_EQ(video.SnowPort(), c.code == 3 ? 0x3DA : 0);

      const uint64_t reads = p.port_reads();
      const int64_t t0 = p.now_ns();
      EXPECT_EQ(video.MonitorType(), c.code);
      EXPECT_EQ(p.port_reads(), reads) << "a second call reads no port";
      EXPECT_EQ(p.now_ns() - t0, p.profile().call_ns) << "nor the BIOS data area, nor asks the BIOS";
      covered.insert(p.adapter().name);
    }
  // An adapter profile added without a row in the table above fails here instead of going
  // untested.
  for (const auto& a : pc::adapter_profiles()) EXPECT_TRUE(covered.count(a.name)) << a.name << " has no case";
}

// One drawing call with the number of display-memory accesses it makes.
struct Drawing {
  const char* what;
  // Each entry comes to ten, so the time limits are alike for all. A scrolled cell counts once,
  // though it is fetched from one place and stored in another.
  int accesses;
  std::function<void(toolkit::Video&)> draw;
};

std::vector<Drawing> Drawings() {
  // These are static because the lambdas use them without capturing them and run after this
  // function has returned. The buffer is shared by all the entries and keeps what the last save
  // left in it.
  static Cells buffer(80);
  static const std::vector<std::string> list{"abc"};
  // (1,1)-(1,10): nine times 'A' through the escape, then 'B'.
  static const std::vector<uint16_t> image{0x0101, 0x0A01, 0x0807, 0x1E41, 0x1E42};
  return {
      {"PaintBox", 10, [](toolkit::Video& v) { v.PaintBox(1, 1, 1, 10, 0x1E); }},
      {"ScreenSave", 10, [](toolkit::Video& v) { v.ScreenSave(1, 1, 1, 10, buffer); }},
      {"ScreenToArray", 10, [](toolkit::Video& v) { v.ScreenToArray(1, 1, 1, 10, buffer); }},
      {"ScreenRestore", 10, [](toolkit::Video& v) { v.ScreenRestore(1, 1, 1, 10, buffer); }},
      {"BlockToScreen", 10, [](toolkit::Video& v) { v.BlockToScreen(1, 1, 1, 10, 80, buffer); }},
      {"PrintAt", 10, [](toolkit::Video& v) { v.PrintAt("0123456789", 1, 1, 0x1E); }},
      {"PrintAtCursor", 10, [](toolkit::Video& v) { v.PrintAtCursor("0123456789", 0x1E); }},
      {"PrintStringList", 10, [](toolkit::Video& v) { v.PrintStringList(list, 1, 1, 10); }},
      {"DecodeImageToScreen", 10, [](toolkit::Video& v) { v.DecodeImageToScreen(image); }},
      {"ScrollBoxLeft", 10,
       [](toolkit::Video& v) { v.ScrollBoxLeft(1, 1, 1, 10, 1); }},  // 9 moved, 1 blanked
      {"ScrollBoxRight", 10,
       [](toolkit::Video& v) { v.ScrollBoxRight(1, 1, 1, 10, 3); }},                 // 7 moved, 3 blanked
      {"ScrollBoxUp", 10, [](toolkit::Video& v) { v.ScrollBoxUp(1, 1, 2, 5, 1); }},  // 5 moved, 5 blanked
      {"ScrollBoxDown", 10, [](toolkit::Video& v) { v.ScrollBoxDown(1, 1, 2, 5, 1); }},
  };
}

TEST(SnowSafeAccess, OnACgaEveryAccessWaitsForARetrace) {
  for (const Drawing& d : Drawings()) {
    SCOPED_TRACE(d.what);
    Machine m("cga");
    const auto& a = m.pc.adapter();
    const double line_ns = 1e9 / a.line_rate_hz;
    const auto frame_ns = static_cast<int64_t>(line_ns * a.lines_per_frame);
    // Time moves to 1000 ns past the start of the next frame. A vertical retrace within the
    // measured stretch would upset the count of one line for each access.
    m.pc.spend(frame_ns - m.pc.now_ns() % frame_ns + 1000);  // the top of a frame: no vertical retrace ahead
    const uint64_t reads = m.pc.port_reads();
    const int64_t t0 = m.pc.now_ns();
    d.draw(m.video);
    const double elapsed = static_cast<double>(m.pc.now_ns() - t0);
    EXPECT_GT(m.pc.port_reads(), reads);
    // Each access after the first waits for the next horizontal retrace, and only one.
    EXPECT_GE(elapsed, (d.accesses - 1) * line_ns);
    EXPECT_LE(elapsed, (d.accesses + 1) * line_ns);
  }
}

TEST(SnowSafeAccess, OtherAdaptersReadNoPortWhileDrawing) {
  for (const char* adapter : {"vga", "mda", "ega", "mcga"}) {
    for (const Drawing& d : Drawings()) {
      SCOPED_TRACE(::testing::Message() << adapter << " " << d.what);
      Machine m(adapter);
      // The count is taken after the machine is built, because detecting the adapter in its
      // constructor may read ports.
      const uint64_t reads = m.pc.port_reads();
      d.draw(m.video);
      EXPECT_EQ(m.pc.port_reads(), reads);
    }
  }
}

TEST(Strings, RunPastTheEndOfARowIntoTheNextAndLeaveTheCursor) {
  Machine m;
  m.Show(Pattern());
  const Cells before = m.Screen();
  m.console.MoveCursor(3, 78);
  m.video.PrintAtCursor("ABCDE", 0x4E);
  m.video.PrintAt("xyz", 10, 80, 0x1F);
  // Empty strings must write nothing; the wanted screen below has no entry for them.
  m.video.PrintAt("", 12, 1, 0x1F);
  m.video.PrintAtCursor("", 0x1F);

  Cells want = before;
  const char* abcde = "ABCDE";
  int k = 0;
  // Five characters from row 3, column 78 fill columns 78 to 80 and go on at row 4, columns 1 and
  // 2.
  for (auto [r, c] : {std::pair{3, 78}, {3, 79}, {3, 80}, {4, 1}, {4, 2}})
    At(want, r, c) = Cell(abcde[k++], 0x4E);
  At(want, 10, 80) = Cell('x', 0x1F);
  At(want, 11, 1) = Cell('y', 0x1F);
  At(want, 11, 2) = Cell('z', 0x1F);
  EXPECT_TRUE(SameScreen(m.Screen(), want));
  EXPECT_EQ(m.console.CursorRow(), 3);
  EXPECT_EQ(m.console.CursorColumn(), 78);
}

TEST(Strings, ATextPastTheLastRowStopsThere) {
  Machine m;
  m.Show(Pattern());
  Cells want = m.Screen();
  // 'a' and 'b' take the last two cells of the screen; 'c' and 'd' have no row left and must not
  // turn up anywhere else, such as in row 1.
  m.video.PrintAt("abcd", 25, 79, 0x1F);
  At(want, 25, 79) = Cell('a', 0x1F);
  At(want, 25, 80) = Cell('b', 0x1F);
  EXPECT_TRUE(SameScreen(m.Screen(), want));
}

TEST(Strings, PrintStringListPadsAndCutsKeepingTheAttributes) {
  struct Case {
    int16_t start_char;
    std::vector<std::string> rows;  // what rows 3 to 5 show in columns 10 to 14
  };
  // start_char counts from 1, so 3 shows "ABCDEFGH" as "CDEFG" in five columns, and 7 leaves "GH"
  // and three blanks. A string shorter than start_char gives a blank row. The fourth string must
  // not appear: row 6 keeps the pattern.
  const std::vector<std::string> list{"AB", "ABCDEFGH", "", "not written"};
  for (const Case& c : {Case{1, {"AB   ", "ABCDE", "     "}}, Case{3, {"     ", "CDEFG", "     "}},
                        Case{7, {"     ", "GH   ", "     "}}}) {
    SCOPED_TRACE(c.start_char);
    Machine m;
    m.Show(Pattern());
    const Cells before = m.Screen();
    m.console.MoveCursor(3, 10);
    m.video.PrintStringList(list, 3, c.start_char, 5);
    Cells want = before;
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 5; ++k)
        At(want, 3 + i, 10 + k) =
            Cell(c.rows[static_cast<size_t>(i)][static_cast<size_t>(k)], Attr(At(before, 3 + i, 10 + k)));
    EXPECT_TRUE(SameScreen(m.Screen(), want));
    EXPECT_EQ(m.console.CursorRow(), 3);
    EXPECT_EQ(m.console.CursorColumn(), 10);
  }
}

// Words of a packed image: the rectangle, then the coded cells.
std::vector<uint16_t> Image(int top, int left, int bottom, int right, std::vector<uint16_t> coded) {
  // Row 2, column 3 becomes 0302h. Each coordinate has one byte, so the values must stay below
  // 256.
  std::vector<uint16_t> out{static_cast<uint16_t>(top | left << 8),
                            static_cast<uint16_t>(bottom | right << 8)};
  out.insert(out.end(), coded.begin(), coded.end());
  return out;
}
// The count is of copies beyond the first: Escape(5) is 0507h and gives six cells. It has to lie
// between 0 and 255 to fit the high byte.
uint16_t Escape(int repeat) { return static_cast<uint16_t>(0x07 | repeat << 8); }

// The cells need not cover the whole rectangle; for a long run just the ends are listed.
struct DecodeCase {
  const char* what;
  std::vector<uint16_t> image;
  std::vector<std::tuple<int, int, uint16_t>> cells;  // row, column, cell
};

std::vector<DecodeCase> DecodeCases() {
  const uint16_t X = Cell('X', 0x1E), A = Cell('A', 0x2F), B = Cell('B', 0x3A), C = Cell('C', 0x4B);
  const uint16_t D = Cell('D', 0x5C), E = Cell('E', 0x6D), bell = Cell(0x07, 0x1F);
  // Each image fills its rectangle exactly. In the last one, rows 9 to 12 hold 320 cells: 256 of X
  // and 64 of A. As 256 is three rows of 80 and 16 more, X ends at row 12, column 16. The bell
  // cell needs Escape(0) because its low byte, 07h, would otherwise be taken for an escape itself.
  return {
      {"07h,05h and a cell give six copies",
       Image(2, 3, 2, 10, {Escape(5), X, A, B}),
       {{2, 3, X}, {2, 4, X}, {2, 5, X}, {2, 6, X}, {2, 7, X}, {2, 8, X}, {2, 9, A}, {2, 10, B}}},
      {"a run from the last column goes on in the next row",
       Image(4, 10, 5, 13, {A, B, C, Escape(2), X, D, E}),
       {{4, 10, A}, {4, 11, B}, {4, 12, C}, {4, 13, X}, {5, 10, X}, {5, 11, X}, {5, 12, D}, {5, 13, E}}},
      {"a cell whose character is 07h comes escaped",
       Image(7, 1, 7, 3, {Escape(0), bell, A, B}),
       {{7, 1, bell}, {7, 2, A}, {7, 3, B}}},
      {"a run of 256",
       Image(9, 1, 12, 80, {Escape(255), X, Escape(63), A}),
       {{9, 1, X}, {12, 16, X}, {12, 17, A}, {12, 80, A}}},
  };
}

TEST(Decoder, RunsCrossRowsAndTheEscapeCodesRepeats) {
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.Show(Pattern());
    Cells want = m.Screen();
    // The corners are unpacked from the image words the way Image() packs them, so the check
    // outside the rectangle uses the same bounds as the decoder is given.
    const int top = c.image[0] & 0xFF, left = c.image[0] >> 8, bottom = c.image[1] & 0xFF,
              right = c.image[1] >> 8;
    m.video.DecodeImageToScreen(c.image);
    const Cells shown = m.Screen();
    for (auto [r, col, cell] : c.cells) EXPECT_EQ(At(shown, r, col), cell) << r << "," << col;
    // Outside the rectangle nothing changes.
    for (int r = 1; r <= 25; ++r)
      for (int col = 1; col <= 80; ++col)
        if (r < top || r > bottom || col < left || col > right) {
          ASSERT_EQ(At(shown, r, col), At(want, r, col)) << r << "," << col;
        }
  }
}

TEST(Decoder, TheRepeatCounterStartsAtZeroInEveryCall) {
  Machine m;
  const uint16_t X = Cell('X', 0x1E), A = Cell('A', 0x2F), B = Cell('B', 0x3A);
  // The run has 201 copies but the rectangle two cells, so 199 are left over. If they carried into
  // the next call, X would appear in place of A and B.
  m.video.DecodeImageToScreen(Image(1, 1, 1, 2, {Escape(200), X}));  // the run outlasts its rectangle
  m.video.DecodeImageToScreen(Image(2, 1, 2, 2, {A, B}));
  EXPECT_EQ(At(m.Screen(), 2, 1), A);
  EXPECT_EQ(At(m.Screen(), 2, 2), B);
}

TEST(Decoder, IntoABufferAddressedLikeTheScreen) {
  for (const char* adapter : {"cga", "mda", "vga"}) {
    for (const DecodeCase& c : DecodeCases()) {
      SCOPED_TRACE(::testing::Message() << adapter << ": " << c.what);
      Machine m(adapter);
      m.Show(Pattern());
      const Cells screen = m.Screen();
      const uint16_t segment = m.video.VideoSegment(), port = m.video.SnowPort();
      const uint64_t reads = m.pc.port_reads();
      // The buffer has a full screen's 25 * 80 cells because the decoder places cells by screen
      // row and column, not packed from the start. The filler AAAAh makes cells it did not touch
      // easy to tell.
      Cells buffer(2000, 0xAAAA);
      m.video.DecodeImageToBuffer(c.image, buffer);
      // Decoding to memory must leave the segment and the snow port as they were, or later drawing
      // would go to the wrong place or skip its waits.
      EXPECT_EQ(m.video.VideoSegment(), segment);
      EXPECT_EQ(m.video.SnowPort(), port);
      EXPECT_EQ(m.pc.port_reads(), reads) << "no retrace wait for a buffer";
      EXPECT_TRUE(SameScreen(m.Screen(), screen));
      Machine reference(adapter);  // the same image drawn on a screen that held what the buffer held
      reference.Show(Cells(2000, 0xAAAA));
      reference.video.DecodeImageToScreen(c.image);
      EXPECT_TRUE(SameScreen(buffer, reference.Screen()));
      for (auto [r, col, cell] : c.cells) EXPECT_EQ(At(buffer, r, col), cell);
    }
  }
}

TEST(Rectangles, SaveIsPackedAndRestorePutsItBack) {
  Machine m;
  m.Show(Pattern());
  const Cells before = m.Screen();
  // Three rows of four columns are stored without gaps: element 6 is row 5 + 6 / 4 = 6, column 10
  // + 6 % 4 = 12.
  Cells band(3 * 4);
  m.video.ScreenSave(5, 10, 7, 13, band);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(band[static_cast<size_t>(i)], At(before, 5 + i / 4, 10 + i % 4)) << i;
  // Painting changes the attributes and keeps the characters, so the restore below has to bring
  // back the colours as well.
  m.video.PaintBox(1, 1, 25, 80, 0x70);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      ASSERT_EQ(m.Screen()[static_cast<size_t>((r - 1) * 80 + c - 1)], Cell(Ch(At(before, r, c)), 0x70));
  m.video.ScreenRestore(5, 10, 7, 13, band);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(At(m.Screen(), 5 + i / 4, 10 + i % 4), At(before, 5 + i / 4, 10 + i % 4));
  // Column 14 lies just right of the restored band and must still have the painted colour.
  EXPECT_EQ(Attr(At(m.Screen(), 5, 14)), 0x70);
}

TEST(Rectangles, BlockToScreenStepsThroughTheSourceBySourceWidth) {
  Machine m;
  const Cells image = Pattern();  // a full ScreenImage
  // The block of rows 5-6, columns 10-12 of the image, copied from where it starts.
  m.video.BlockToScreen(5, 10, 6, 12, 80, std::span<const uint16_t>(image).subspan(4 * 80 + 9));
  for (int r = 5; r <= 6; ++r)
    for (int c = 10; c <= 12; ++c) EXPECT_EQ(At(m.Screen(), r, c), At(image, r, c));
  // The cells just right of and below the block still hold the blank of a fresh screen.
  EXPECT_EQ(At(m.Screen(), 5, 13), Cell(' ', 0x07));
  EXPECT_EQ(At(m.Screen(), 7, 10), Cell(' ', 0x07));
}

TEST(Rectangles, OnlyTheLowEightBitsOfTheArgumentsCount) {
  Machine m;
  // Cut to their low bytes the arguments are 3, 1, 3, 2 and 4Eh, which paint row 3, columns 1 and
  // 2. Column 3 shows that the box ends there.
  m.video.PaintBox(0x0103, 0x0201, 0x7F03, 0x0202, 0x124E);
  EXPECT_EQ(Attr(At(m.Screen(), 3, 1)), 0x4E);
  EXPECT_EQ(Attr(At(m.Screen(), 3, 2)), 0x4E);
  EXPECT_EQ(Attr(At(m.Screen(), 3, 3)), 0x07);
}

TEST(VideoState, RowsFromTheBiosWhereItAnswersForTheEga) {
  struct Case {
    const char* adapter;
    int16_t set_rows;
    int16_t rows;
    int16_t mode;
  };
  for (const Case& c : {Case{"vga", 25, 25, 3}, Case{"vga", 50, 50, 3}, Case{"ega", 43, 43, 3},
                        Case{"cga", 25, 25, 3}, Case{"mcga", 25, 25, 3}, Case{"mda", 25, 25, 7}}) {
    SCOPED_TRACE(::testing::Message() << c.adapter << " " << c.set_rows);
    Machine m(c.adapter);
    m.console.SetTextRows(c.set_rows);
    // A value of 42 would read as 43 rows, so an adapter without EGA information fails the test if
    // its rows are taken from this byte instead of being 25.
    if (!m.pc.adapter().has_ega_info) m.pc.bda().set_byte(pc::bda::kRowsMinusOne, 42);  // not looked at
    // None of the five can rightly be -1, so a result that is never filled in is noticed.
    int16_t mode = -1, page = -1, page_size = -1, rows = -1, columns = -1;
    m.video.GetVideoState(mode, page, page_size, rows, columns);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(page, 0);
    EXPECT_EQ(page_size, m.pc.bda().word(pc::bda::kPageSize));
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(columns, 80);
  }
}

// Compared as unsigned numbers, -3 would be FFFDh and larger than 2. The difference of 32767 and
// -32768 does not fit sixteen bits, so a comparison by the sign of a sixteen-bit subtraction would
// fail too.
TEST(IntegerHelpers, CompareAsSignedSixteenBitNumbers) {
  EXPECT_EQ(toolkit::MaxInt(-3, 2), 2);
  EXPECT_EQ(toolkit::MaxInt(-32768, -32767), -32767);
  EXPECT_EQ(toolkit::MinInt(-3, 2), -3);
  EXPECT_EQ(toolkit::MinInt(32767, -32768), -32768);
  struct Case {
    int16_t value, low, high, want;
  };
  // The last two cases have their limits reversed. 5 is below the low limit 10 and becomes 10
  // without a look at the high one; 20 passes the low test, exceeds the high limit 1 and becomes
  // 1.
  for (const Case& c : {Case{5, 1, 10, 5}, Case{-5, 1, 10, 1}, Case{50, 1, 10, 10}, Case{1, 1, 10, 1},
                        Case{10, 1, 10, 10}, Case{5, 10, 1, 10}, Case{20, 10, 1, 1}})  // low is tested first
    EXPECT_EQ(toolkit::ClampInt(c.value, c.low, c.high), c.want) << c.value << " " << c.low << " " << c.high;
}

}  // namespace
