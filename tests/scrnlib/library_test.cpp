/*
 * Pins down the byte layout of a screen library and how it is read back. write_library() turns
 * Screens into bytes, read_library() turns bytes into Entries or throws, and find_entry() searches
 * those by name. The layout is a 7-byte header, a directory of 14-byte slots and then the packed
 * images, with image starts and lengths counted in words from the end of the header. The small
 * helpers reach single fields, both to check a written library and to damage a valid one.
 */
#include "tools/scrnlib/library.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/scrnlib/support.h"
#include "tools/scrnlib/packed.h"

namespace scrnlib {
namespace {

using scrnlib_test::filled_screen;
using scrnlib_test::pattern_screen;

unsigned word_at(const std::vector<uint8_t>& b, size_t at) { return b[at] | unsigned{b[at + 1]} << 8; }
// Stores the low byte first, as word_at() reads it; higher bits of v are dropped.
void set_word(std::vector<uint8_t>& b, size_t at, unsigned v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Slot 0 holds the entry count and the marker, so entries count from 1: entry 1 starts at byte 21.
size_t entry_at(int i) { return 7 + 14 * static_cast<size_t>(i); }

TEST(Library, LaysOutHeaderDirectoryAndImages) {
  std::vector<Screen> screens = {pattern_screen("Menu", {1, 1, 25, 80}, 25, 0),
                                 pattern_screen("Tall", {3, 5, 43, 70}, 43, 10),
                                 filled_screen("Snow", {1, 1, 50, 80}, make_cell(0xB0, 0x1F), 50)};
  screens[2].effect = 255;
  const std::vector<uint8_t> lib = write_library(screens);

  EXPECT_EQ(lib[0], 0xFD);                     // BSAVE-style header
  EXPECT_EQ(word_at(lib, 1), 0u);              // segment
  EXPECT_EQ(word_at(lib, 3), 0u);              // offset
  EXPECT_EQ(word_at(lib, 5), lib.size() - 7);  // what follows
  EXPECT_EQ(word_at(lib, 7), 3u);              // N
  EXPECT_EQ(word_at(lib, 9), 0x001Au);         // marker
  for (size_t i = 11; i < 21; ++i) EXPECT_EQ(lib[i], 0) << i;

  // A slot is 7 words, and three entries need four slots with slot 0, so the first image starts at
  // word 28.
  size_t expected_start = 7 * 4;  // right after the directory
  for (int i = 1; i <= 3; ++i) {
    const Screen& s = screens[static_cast<size_t>(i - 1)];
    const size_t e = entry_at(i);
    const unsigned start = word_at(lib, e), length = word_at(lib, e + 2);
    EXPECT_EQ(start, expected_start);
    // Effect in the low byte, rows in the high one: effect 10 with 43 rows is 0x2B0A.
    EXPECT_EQ(word_at(lib, e + 4), static_cast<unsigned>(s.effect | s.rows << 8));
    const std::vector<uint8_t> image = encode_packed(s.rect, s.cells);
    EXPECT_EQ(length, image.size() / 2);
    // Word offsets start after the 7 header bytes, hence 7 + 2 * start.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), lib.begin() + static_cast<ptrdiff_t>(7 + 2 * start)));
    expected_start += length;
  }
  EXPECT_EQ(lib.size(), 7 + 2 * expected_start);
  // The explicit length of 8 keeps the padding zeros in the comparison.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&lib[entry_at(1) + 6]), 8),
            std::string("MENU\0\0\0\0", 8));

  std::vector<Entry> back = read_library(lib);
  ASSERT_EQ(back.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    Screen want = screens[i];
    // Names come back normalised, so the expected one is too, cut to the length it had before.
    want.name = normal_name(want.name).substr(0, want.name.size());
    EXPECT_EQ(back[i].screen, want) << i;
  }
}

TEST(Library, KeepsEntriesOfTheSameNameInOrderAndFindsTheFirst) {
  std::vector<Screen> screens = {filled_screen("Star", {1, 1, 1, 1}, make_cell('1', 7)),
                                 filled_screen("Other", {1, 1, 1, 1}, make_cell('2', 7)),
                                 filled_screen("star", {1, 1, 1, 1}, make_cell('3', 7))};
  std::vector<Entry> back = read_library(write_library(screens));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].screen.name, "STAR");
  EXPECT_EQ(back[2].screen.name, "STAR");
  EXPECT_EQ(back[2].screen.cells[0], make_cell('3', 7));
  // The search ignores case and the blanks round the name, and with two entries called STAR it
  // must return the earlier one.
  const Entry* found = find_entry(back, "  star ");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->screen.cells[0], make_cell('1', 7));
}

TEST(Library, StoresNamesCapitalisedTrimmedAndCutAfterEight) {
  std::vector<Screen> screens = {filled_screen("  xbells2 ", {1, 1, 1, 1}, kBlankCell),
                                 filled_screen("Angel-01-extra", {1, 1, 1, 1}, kBlankCell),
                                 filled_screen("\x81"
                                               "ber",
                                               {1, 1, 1, 1}, kBlankCell)};  // CP437 u-umlaut stays
  const std::vector<uint8_t> lib = write_library(screens);
  // The name field is the last 8 bytes of a slot, from offset 6.
  auto stored = [&](int i) { return std::string(reinterpret_cast<const char*>(&lib[entry_at(i) + 6]), 8); };
  EXPECT_EQ(stored(1), std::string("XBELLS2\0", 8));
  EXPECT_EQ(stored(2), "ANGEL-01");
  EXPECT_EQ(stored(3), std::string("\x81"
                                   "BER\0\0\0\0",
                                   8));
  std::vector<Entry> back = read_library(lib);
  // The wanted name is cut after eight characters like a stored one, so this finds ANGEL-01.
  EXPECT_EQ(find_entry(back, "angel-01 and more"), &back[1]);
  // The whole name has to match; the beginning of XBELLS2 is not enough.
  EXPECT_EQ(find_entry(back, "xbells"), nullptr);
  EXPECT_EQ(find_entry({}, "xbells2"), nullptr);
}

TEST(Library, EmptyLibraryIsTheHeaderAlone) {
  const std::vector<uint8_t> lib = write_library({});
  // 7 header bytes and the 14 of slot 0.
  EXPECT_EQ(lib.size(), 21u);
  EXPECT_TRUE(read_library(lib).empty());
}

TEST(Library, WriterRefusesWhatTheFormatCannotHold) {
  // One-cell screens take 3 words each and 7 in the directory: with 3276 of them the last image
  // starts at word 32764. A 3277th moves every image on by 7 words, and screen 3275 would start
  // at word 32768.
  std::vector<Screen> screens(3276, filled_screen("S", {1, 1, 1, 1}, kBlankCell));
  const std::vector<uint8_t> lib = write_library(screens);
  // 3277 slots of 7 words and 3275 earlier images of 3 words: 22939 + 9825 = 32764.
  EXPECT_EQ(word_at(lib, entry_at(3276)), 32764u);
  screens.push_back(screens.back());
  try {
    write_library(screens);
    FAIL();
  } catch (const Error& e) {
    // The message must name the first screen whose start is too high, not the last one added.
    EXPECT_NE(std::string(e.what()).find("screen 3275"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("32767"), std::string::npos) << e.what();
  }

  Screen bad = filled_screen("Bad", {1, 1, 30, 1}, kBlankCell, 25);  // rows below the screen
  EXPECT_THROW(write_library(std::vector<Screen>{bad}), Error);
  // Trimming leaves nothing of this name.
  Screen blank = filled_screen("   ", {1, 1, 1, 1}, kBlankCell);
  EXPECT_THROW(write_library(std::vector<Screen>{blank}), Error);
}

// A valid library of two screens, and what each corruption does to it.
struct Corruption {
  const char* what;
  // Changes the library in place and may also shorten it.
  std::function<void(std::vector<uint8_t>&)> apply;
  const char* message;
};

std::vector<uint8_t> two_screen_library() {
  return write_library(
      std::vector<Screen>{pattern_screen("One", {1, 1, 3, 10}), pattern_screen("Two", {5, 5, 9, 9})});
}

class CorruptLibrary : public testing::TestWithParam<Corruption> {};

TEST_P(CorruptLibrary, IsRejectedWithAReason) {
  // Built anew for each case, so one corruption cannot carry over into the next.
  std::vector<uint8_t> lib = two_screen_library();
  GetParam().apply(lib);
  try {
    read_library(lib);
    FAIL() << "accepted: " << GetParam().what;
  } catch (const Error& e) {
    // Comparing part of the message makes sure the library fails for the intended reason and not
    // for a side effect of the damage.
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

// Each case breaks one rule. Within an entry the start is at offset 0, the length at 2, the rows
// at 5 and the name at 6. A length of one word cannot hold the 4-byte rectangle; a length of three
// holds it and one word of cells, too few for the 30 cells of "One". Setting a start to the size
// in bytes always lands past the end, since starts count words.
INSTANTIATE_TEST_SUITE_P(
    Table, CorruptLibrary,
    testing::Values(
        Corruption{"bad marker", [](auto& b) { set_word(b, 9, 0x001B); }, "marker is 001Bh"},
        Corruption{"too short for the marker", [](auto& b) { b.resize(10); }, "too short"},
        Corruption{"truncated header", [](auto& b) { b.resize(15); }, "header is cut short"},
        Corruption{"directory past the end", [](auto& b) { set_word(b, 7, 500); },
                   "directory of 500 entries"},
        Corruption{"entry count above 32767", [](auto& b) { set_word(b, 7, 0x8000); }, "above 32767"},
        Corruption{"entry past the end",
                   [](auto& b) { set_word(b, entry_at(2), static_cast<unsigned>(b.size())); },
                   "entry 2 \"TWO\": its image"},
        Corruption{"length past the end",
                   [](auto& b) { set_word(b, entry_at(2) + 2, word_at(b, entry_at(2) + 2) + 1); },
                   "runs past the end"},
        Corruption{"image inside the directory", [](auto& b) { set_word(b, entry_at(1), 10); },
                   "inside the directory"},
        Corruption{"length of one word", [](auto& b) { set_word(b, entry_at(1) + 2, 1); }, "holds no image"},
        Corruption{"rows 30", [](auto& b) { b[entry_at(1) + 5] = 30; }, "rows 30"},
        Corruption{"image below its rows",
                   [](auto& b) {
                     // The image begins with its rectangle: top at byte 0, bottom at byte 2. Rows
                     // 26-30 are five rows like the old 5-9, so the 25 cells still decode and only
                     // the position is wrong.
                     const size_t image = 7 + 2 * word_at(b, entry_at(2));
                     b[image] = 26;  // rows 26-30, as many cells as before
                     b[image + 2] = 30;
                   },
                   "reaches row 30"},
        Corruption{"short data", [](auto& b) { set_word(b, entry_at(1) + 2, 3); }, "coded cells end"},
        Corruption{"small letters", [](auto& b) { b[entry_at(1) + 7] = 'n'; }, "not capitalised"},
        Corruption{"no name",
                   [](auto& b) { std::fill_n(b.begin() + static_cast<ptrdiff_t>(entry_at(2) + 6), 8, 0); },
                   "no name"}));

TEST(Library, EveryTruncationIsRejected) {
  const std::vector<uint8_t> lib = two_screen_library();
  // Runs from no bytes at all to one byte short; the full length is left out because it is valid.
  for (size_t n = 0; n < lib.size(); ++n) {
    EXPECT_THROW(read_library(std::span(lib).first(n)), Error) << n << " bytes";
  }
}

}  // namespace
}  // namespace scrnlib
