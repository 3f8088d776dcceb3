/*
 * Runs vertmenu::VerticalMenu on an emulated PC and compares the character screen, the cursor and
 * the values it hands back with what is expected. The MenuTest fixture paints a patterned screen,
 * and its Run method queues named keys, places the cursor and calls the menu. While the menu runs,
 * a hook on the PC calls Feed, which records a Shot and then presses the next key. Tests therefore
 * read shots_[i] as the screen after i keys, with the last shot taken after the menu has returned.
 * The final tests also hold the card's own texts to the keys the menu takes.
 */
#include "VERTMENU/vertical_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "QMR92/color_scheme.h"
#include "pc/cp437.h"
#include "pc/keys.h"
#include "pc/pc.h"
#include "runtime/console.h"
#include "tests/support/screen.h"
#include "toolkit/video.h"
#include "tools/scrnlib/source.h"

namespace {

using namespace test_support;

using Items = std::vector<std::string>;

constexpr int64_t kKeyGapNs = 10'000'000;  // far longer than any redraw of the menu
constexpr char kH = static_cast<char>(205), kV = static_cast<char>(186);
// Has to match the default width of 34 in Call: the separator tests compare it both with the drawn
// row and with the text written back into the item list.
const std::string kLine34(34, static_cast<char>(196));

// A screen in which every cell differs from its neighbours, so that a cell put back in the
// wrong place, or left unrestored, shows.
Cells Background() {
  Cells v(25 * 80);
  // Characters run from 33 to 122 and attributes from 1 to 0x7E, so the blink bit is never set.
  // Row 1, column 1 gives character 33 + 8 = 41 and attribute 1 + 8 = 9. One column on, the
  // character moves by 1 modulo 90; one row down, by 7.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) At(v, r, c) = Cell('!' + (r * 7 + c) % 90, 0x01 + (r * 5 + c * 3) % 0x7E);
  return v;
}

// Cuts as well as pads, so the result has exactly width characters and can be compared with a
// fixed span of screen columns.
std::string Padded(const std::string& s, size_t width) {
  std::string out = s.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// Slots 0 to 10, the card's five items in slots 1 to 5.
Items CardItems() {
  return {"",
          "Read This First",
          "About This Greeting Card",
          "About Quillmere",
          "Run The Holiday Greeting For 1992",
          "Exit To DOS",
          "",
          "",
          "",
          "",
          ""};
}

// count entries with distinct first letters, in a list with two empty slots after them.
Items Fruit(int count) {
  static const char* const kNames[] = {"Apple", "Banana", "Cherry",  "Date",  "Elder", "Fig",   "Grape",
                                       "Hazel", "Iris",   "Juniper", "Kiwi",  "Lemon", "Mango", "Nutmeg",
                                       "Olive", "Peach",  "Quince",  "Rowan", "Sloe",  "Tansy"};
  Items items{""};
  for (int i = 0; i < count; ++i) items.emplace_back(kNames[i]);
  items.insert(items.end(), 2, "");
  return items;
}

struct Shot {
  Cells cells;
  int row, column;  // cursor, 1-based
  bool cursor_visible;
};

// Run fills these before the call and passes them by reference, so afterwards they hold whatever
// the menu wrote, or the starting value where it wrote nothing.
struct Outcome {
  int16_t choice;
  std::string key;
  int16_t limit;
};

// With these defaults the frame spans columns 23 to 60: 34 for the text, one blank on either side
// and the two borders. The frame's top left corner is at the cursor, so text starts at row 13,
// column 25.
struct Call {
  int16_t row = 12, column = 23, width = 34, limit = 20;
};

// A fresh fast PC with the working colour set and a patterned screen. Keys go in one at a
// time, kKeyGapNs apart; the screen is kept just before each key goes in and once more when
// the menu has returned.
class MenuTest : public ::testing::Test {
 protected:
  MenuTest() : pc_(Config()), video_(pc_), console_(pc_, "") {
    video_.MonitorType();
    scheme_.attribute = qmr92::kWorkingSet;
    background_ = Background();
    video_.ScreenRestore(1, 1, 25, 80, background_);
    // Registered last, after the screen has been painted. Feed presses nothing until Run fills
    // keys_, so the hook may fire earlier without effect.
    feeder_ = pc_.add_boundary_hook([this] { Feed(); });
  }

  static pc::PcConfig Config() {
    pc::PcConfig c;
    c.machine = *pc::find_machine_profile("fast");
    c.adapter = *pc::find_adapter("vga");
    c.time_of_day_ns = 0;
    c.max_time_ns = 120 * pc::kNsPerSecond;  // a menu that never closes fails instead of hanging
    return c;
  }

  // Returns with shots_ holding one shot per key fed plus one final shot. It clears the previous
  // run's shots, so a reference into shots_ is good only until the next call. Tests may call it
  // repeatedly on the same PC, as the first key's due time is taken from the current clock.
  Outcome Run(Items& items, int16_t choice, const std::vector<std::string>& keys, Call call = {}) {
    keys_.clear();
    for (const auto& name : keys) keys_.push_back(*pc::key_word(name));
    next_ = 0;
    shots_.clear();
    due_ns_ = pc_.now_ns() + kKeyGapNs;
    console_.MoveCursor(call.row, call.column, 0);
    // The "?" is a marker no menu key produces in these tests: a key that comes back as "" shows
    // that the menu cleared it, not that it left it alone.
    Outcome out{choice, "?", call.limit};
    try {
      vertmenu::VerticalMenu(video_, console_, items, out.choice, call.width, out.limit, out.key, scheme_);
    } catch (const pc::RunEnded&) {
      ADD_FAILURE() << "the menu did not close";
    }
    // Also taken when the run was ended by the time limit, so shots_ is never empty and back()
    // stays valid after a failure.
    shots_.push_back(Snap());
    return out;
  }

  Shot Snap() const {
    // The BIOS data area keeps the row in the high byte and the column in the low byte, both from
    // 0; adding 1 matches the 1-based coordinates of At. A word of 0x0C18 becomes row 13, column
    // 25.
    uint16_t pos = pc_.bda().word(pc::bda::kCursorPos);
    return {pc_.visible_cells(), (pos >> 8) + 1, (pos & 0xFF) + 1, pc_.cursor_visible()};
  }

  // Presses at most one key per call. The shot comes before the press, so it shows the finished
  // result of the previous key; swapping the two lines could catch the menu part way through a
  // redraw.
  void Feed() {
    if (next_ < keys_.size() && pc_.now_ns() >= due_ns_) {
      shots_.push_back(Snap());
      pc_.key_press(keys_[next_++]);
      due_ns_ += kKeyGapNs;
    }
  }

  // Row of the highlight bar in a shot of a menu at column 23, width 34; 0 if none.
  static int BarRow(const Shot& s) {
    int found = 0;
    for (int r = 1; r <= 25; ++r)
      if (Attr(At(s.cells, r, 24)) == 0x2F && Attr(At(s.cells, r, 59)) == 0x2F) found = found ? -1 : r;
    return found;
  }

  pc::Pc pc_;
  toolkit::Video video_;
  runtime::Console console_;
  qmr92::ColorScheme scheme_;
  Cells background_;
  std::vector<uint16_t> keys_;
  size_t next_ = 0;
  int64_t due_ns_ = 0;
  std::vector<Shot> shots_;
  pc::BoundaryHook feeder_;
};

// Starts from choice 0, which is no entry, so the bar must open on the first one and Enter must
// return 1. The expected screen is built by hand over the background, in layers: frame, text, bar,
// shadow.
TEST_F(MenuTest, TheCardsMenuCellForCell) {
  Items items = CardItems();
  Outcome out = Run(items, 0, {"Enter"});

  Cells want = background_;
  auto put = [&](int r, int c, const std::string& s, int attr) {
    // The cast to unsigned char matters for the frame characters: 205 held in a signed char is
    // negative and would not give the right cell.
    for (char ch : s) At(want, r, c++) = Cell(static_cast<unsigned char>(ch), attr);
  };
  put(12, 23, static_cast<char>(201) + std::string(36, kH) + static_cast<char>(187), 0x42);
  for (int r = 13; r <= 17; ++r) {
    // Braces make a string of these two characters; parentheses would read kV as a repeat count.
    put(r, 23, std::string{kV, ' '}, 0x42);
    // Pads to 35, one more than the width, so that the blank in column 59 carries the text
    // attribute 0x4A while the blank in column 24 carries the frame's 0x42.
    put(r, 25, Padded(items[static_cast<size_t>(r - 12)], 35), 0x4A);
    put(r, 60, std::string(1, kV), 0x42);
  }
  put(18, 23, static_cast<char>(200) + std::string(36, kH) + static_cast<char>(188), 0x42);
  // The bar changes attributes and keeps characters, and it covers columns 24 to 59, both blanks
  // included.
  for (int c = 24; c <= 59; ++c) At(want, 13, c) = Cell(Ch(At(want, 13, c)), 0x2F);
  // The shadow lies one row down and two columns right of the frame. It keeps the background's
  // characters and sets their attribute to 0x08, so these cells are derived from what is already
  // in want.
  for (int r = 13; r <= 18; ++r)
    for (int c = 61; c <= 62; ++c) At(want, r, c) = Cell(Ch(At(want, r, c)), 0x08);
  for (int c = 25; c <= 62; ++c) At(want, 19, c) = Cell(Ch(At(want, 19, c)), 0x08);

  ASSERT_EQ(shots_.size(), 2u);
  EXPECT_TRUE(SameScreen(shots_[0].cells, want));
  EXPECT_EQ(shots_[0].row, 13);
  EXPECT_EQ(shots_[0].column, 25);

  EXPECT_TRUE(SameScreen(shots_[1].cells, background_)) << "the band under the menu is put back";
  EXPECT_TRUE(shots_[1].cursor_visible);
  EXPECT_EQ(out.choice, 1);
  EXPECT_EQ(out.key, "\r");
  EXPECT_EQ(out.limit, 20);
  EXPECT_EQ(items, CardItems());
}

TEST_F(MenuTest, EscClosesWithTheEntryLastHighlighted) {
  Items items = CardItems();
  Outcome out = Run(items, 1, {"Down", "Down", "Esc"});
  EXPECT_EQ(out.choice, 3);
  EXPECT_EQ(out.key, "\x1b");
  EXPECT_TRUE(SameScreen(shots_.back().cells, background_));
}

// The window holds 7 rows with the default limit, so five entries fit and eight do not. For
// example, from entry 6 the first Down reaches 7 on row 19; the second reaches 8 and moves the
// window to entries 2 to 8, which puts Banana on row 13.
TEST_F(MenuTest, UpAndDownWrapOnlyWhenTheListDoesNotScroll) {
  struct Case {
    const char* what;
    int fruit;  // 0: the card's items
    int16_t choice;
    std::vector<std::string> keys;
    int16_t want;
    int bar_row;
    const char* row13;  // entry shown on row 13 at the end
  };
  const Case cases[] = {
      {"Up on the first goes to the last", 0, 1, {"Up"}, 5, 17, "Read This First"},
      {"Down on the last goes to the first", 0, 5, {"Down"}, 1, 13, "Read This First"},
      {"Down and Up step by one", 0, 2, {"Down", "Down", "Up"}, 3, 15, "Read This First"},
      {"Up on the first stays when scrolling", 8, 1, {"Up"}, 1, 13, "Apple"},
      {"Down on the last stays when scrolling", 8, 8, {"Down"}, 8, 19, "Banana"},
      {"Down past the window scrolls by one", 8, 6, {"Down", "Down"}, 8, 19, "Banana"},
      {"Up past the window scrolls back", 8, 8, {"Up", "Up", "Up", "Up", "Up", "Up", "Up"}, 1, 13, "Apple"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Items items = c.fruit ? Fruit(c.fruit) : CardItems();
    std::vector<std::string> keys = c.keys;
    keys.push_back("Enter");
    Outcome out = Run(items, c.choice, keys);
    EXPECT_EQ(out.choice, c.want);
    const Shot& last = shots_[shots_.size() - 2];  // just before Enter
    EXPECT_EQ(BarRow(last), c.bar_row);
    EXPECT_EQ(Text(last.cells, 13, 25, 58), Padded(c.row13, 34));
    EXPECT_EQ(last.row, c.bar_row);
    EXPECT_EQ(last.column, 25);
  }
}

TEST_F(MenuTest, PageKeysChangeNothingWhenTheListDoesNotScroll) {
  Items items = CardItems();
  Outcome out = Run(items, 3, {"PgDn", "PgUp", "PgDn", "Enter"});
  EXPECT_EQ(out.choice, 3);
  ASSERT_EQ(shots_.size(), 5u);
  // Shots 1 to 3 follow the three page keys. Shot 4 is left out because the menu has closed by
  // then.
  for (size_t i = 1; i < 4; ++i)
    EXPECT_TRUE(SameScreen(shots_[i].cells, shots_[0].cells)) << "after key " << i;
}

TEST_F(MenuTest, PageHomeAndEndMoveTheWindowWhenScrolling) {
  // Window of 7 rows (13 to 19).
  struct Case {
    int fruit;
    int16_t choice;
    std::vector<std::string> keys;
    int16_t want;
    int top;  // entry on row 13 at the end
    int bar_row;
  };
  // The last possible top entry is count - 7 + 1: 14 for twenty entries, 6 for twelve. From entry
  // 3 of twenty, PgDn moves the top from 1 to 8 and the choice from 3 to 10, so the bar stays on
  // row 15. Going back from 14, the top becomes 7 and then stops at 1.
  const Case cases[] = {
      {20, 1, {"PgDn"}, 8, 8, 13},
      {20, 3, {"PgDn"}, 10, 8, 15},           // the bar keeps its row
      {20, 1, {"PgDn", "PgDn"}, 14, 14, 13},  // the second page stops at the end
      {20, 1, {"PgDn", "PgDn", "PgUp"}, 7, 7, 13},
      {20, 1, {"PgDn", "PgDn", "PgUp", "PgUp"}, 1, 1, 13},
      {12, 1, {"PgDn"}, 6, 6, 13},  // less than two pages: straight to the end
      {12, 1, {"PgUp"}, 1, 1, 13},
      {12, 4, {"End"}, 12, 6, 19},
      {12, 4, {"End", "Home"}, 1, 1, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.fruit << " entries from " << c.choice << ", " << c.keys.size() << " keys");
    Items items = Fruit(c.fruit);
    std::vector<std::string> keys = c.keys;
    keys.push_back("Enter");
    Outcome out = Run(items, c.choice, keys);
    EXPECT_EQ(out.choice, c.want);
    const Shot& last = shots_[shots_.size() - 2];
    EXPECT_EQ(Text(last.cells, 13, 25, 58), Padded(items[static_cast<size_t>(c.top)], 34));
    EXPECT_EQ(Text(last.cells, 19, 25, 58), Padded(items[static_cast<size_t>(c.top + 6)], 34));
    EXPECT_EQ(BarRow(last), c.bar_row);
  }
}

// In the card's list R begins entries 1 and 4, A begins 2 and 3, and E begins 5. Letters move the
// bar without closing the menu, so Enter is added to each case.
TEST_F(MenuTest, LettersFindEntriesWithoutRegardToCase) {
  struct Case {
    const char* what;
    int16_t choice;
    std::vector<std::string> keys;
    int16_t want;
  };
  const Case cases[] = {
      {"a small letter", 1, {"a"}, 2},
      {"repeated presses step through the entries", 1, {"A", "a"}, 3},
      {"and wrap around", 1, {"a", "A", "a"}, 2},
      {"the search starts after the choice", 3, {"r"}, 4},
      {"and goes on from the first", 4, {"R"}, 1},
      {"on the last entry it starts from the first", 5, {"e"}, 5},
      {"a letter no entry starts with", 2, {"z"}, 2},
      {"a character no entry starts with", 2, {"!"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Items items = CardItems();
    std::vector<std::string> keys = c.keys;
    keys.push_back("Enter");
    Outcome out = Run(items, c.choice, keys);
    EXPECT_EQ(out.choice, c.want);
    // The five entries never scroll, so entry n is always on row 12 + n.
    EXPECT_EQ(BarRow(shots_[shots_.size() - 2]), 12 + c.want);
  }
}

// After "k" the window shows entries 5 to 11. No entry after 11 begins with B, so the search goes
// round to 2, which lies above the window and becomes its top row.
TEST_F(MenuTest, LettersScrollTheChosenEntryIntoTheWindow) {
  Items items = Fruit(12);
  Outcome out = Run(items, 1, {"k", "B", "Enter"});
  EXPECT_EQ(out.choice, 2);
  // "k": Kiwi (11) comes in on the last row; "B": Banana (2) on the first.
  EXPECT_EQ(Text(shots_[1].cells, 19, 25, 58), Padded("Kiwi", 34));
  EXPECT_EQ(BarRow(shots_[1]), 19);
  EXPECT_EQ(Text(shots_[2].cells, 13, 25, 58), Padded("Banana", 34));
  EXPECT_EQ(BarRow(shots_[2]), 13);
}

TEST_F(MenuTest, AChoiceOutsideTheListStartsOnTheFirstEntry) {
  // Slot 0 is never an entry, slots 6 and 10 are empty ones past the last entry, and -3 is below
  // the list.
  for (int16_t choice : {int16_t{0}, int16_t{6}, int16_t{10}, int16_t{-3}}) {
    SCOPED_TRACE(choice);
    Items items = CardItems();
    Outcome out = Run(items, choice, {"Enter"});
    EXPECT_EQ(BarRow(shots_[0]), 13);
    EXPECT_EQ(out.choice, 1);
  }
}

TEST_F(MenuTest, AChoiceBelowTheWindowOpensWithItOnTheLastRow) {
  Items items = Fruit(12);
  Outcome out = Run(items, 10, {"Enter"});
  EXPECT_EQ(out.choice, 10);
  // Entry 10 on row 19 puts entry 4 on row 13, hence the index r - 9.
  for (int r = 13; r <= 19; ++r)
    EXPECT_EQ(Text(shots_[0].cells, r, 25, 58), Padded(items[static_cast<size_t>(r - 9)], 34));
  EXPECT_EQ(BarRow(shots_[0]), 19);
}

TEST_F(MenuTest, EightEntriesScrollWithArrowsAndAThumb) {
  Items items = Fruit(8);
  Outcome out = Run(items, 1, {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter"});
  EXPECT_EQ(out.choice, 8);
  ASSERT_EQ(shots_.size(), 9u);

  // L = 19, V = 7: frame rows 12 and 20, shadow down to row 21.
  const Cells& open = shots_[0].cells;
  EXPECT_EQ(At(open, 12, 23), Cell(201, 0x42));
  EXPECT_EQ(At(open, 20, 23), Cell(200, 0x42));
  EXPECT_EQ(At(open, 20, 60), Cell(188, 0x42));
  EXPECT_EQ(Text(open, 19, 25, 58), Padded("Grape", 34));
  for (int c = 25; c <= 62; ++c) EXPECT_EQ(Attr(At(open, 21, c)), 0x08) << c;
  // The row just below the shadow must still be background, which shows that the drawing ends at
  // row 21.
  EXPECT_EQ(At(open, 22, 25), At(background_, 22, 25));

  // The bar in column 60: arrows on rows 13 and 19, the thumb running over rows 14 to 18.
  const int thumb_for_choice[] = {0, 14, 15, 15, 16, 16, 17, 18, 18};
  // Shot choice - 1 follows that many Down keys, so it shows the bar on entry choice. Eight
  // choices share five thumb rows, which is why the table repeats 15, 16 and 18; its element 0 is
  // unused.
  for (int choice = 1; choice <= 8; ++choice) {
    SCOPED_TRACE(::testing::Message() << "choice " << choice);
    const Cells& s = shots_[static_cast<size_t>(choice - 1)].cells;
    EXPECT_EQ(At(s, 13, 60), Cell(24, 0x24));
    EXPECT_EQ(At(s, 19, 60), Cell(25, 0x24));
    for (int r = 14; r <= 18; ++r)
      EXPECT_EQ(At(s, r, 60), r == thumb_for_choice[choice] ? Cell(8, 0x42) : Cell(178, 0x24)) << "row " << r;
  }
  EXPECT_TRUE(SameScreen(shots_.back().cells, background_));
}

TEST_F(MenuTest, TheScrollBarTakesTheFrameAttributeWithItsHalvesSwapped) {
  struct Case {
    std::array<int16_t, 7> set;
    int bar;
  };
  // The second element of a set is the frame attribute. 0x42 swaps to 0x24. The last case shows
  // that the top bit is dropped after the swap: 0xCE becomes 0xEC and then 0x6C. Row 16 is checked
  // as plain track, since the thumb is on row 14 for choice 1.
  for (const Case& c : {Case{qmr92::kColorSet, 0x13}, Case{qmr92::kWorkingSet, 0x24},
                        Case{qmr92::kMonochromeSet, 0x07}, Case{{0, 0xCE, 0, 0, 0, 0, 0}, 0x6C}}) {
    SCOPED_TRACE(c.bar);
    scheme_.attribute = c.set;
    Items items = Fruit(8);
    Run(items, 1, {"Enter"});
    EXPECT_EQ(At(shots_[0].cells, 13, 60), Cell(24, c.bar));
    EXPECT_EQ(At(shots_[0].cells, 16, 60), Cell(178, c.bar));
  }
}

// Alpha, Beta and Gamma are slots 1, 3 and 6, so the bar goes 13, 15, 18 and back, passing two
// separators in a row in one step. The menu also changes the caller's list: a "-" in view at
// opening comes back as the full line.
TEST_F(MenuTest, SeparatorsAreDrawnAsLinesAndSkipped) {
  Items items{"", "Alpha", "-", "Beta", "-", "-", "Gamma", ""};
  Outcome out = Run(items, 1, {"Down", "Down", "Up", "Up", "Enter"});
  EXPECT_EQ(out.choice, 1);
  const Cells& open = shots_[0].cells;
  for (int r : {14, 16, 17}) {
    EXPECT_EQ(Text(open, r, 25, 59), kLine34 + " ") << r;
    EXPECT_EQ(Attr(At(open, r, 40)), 0x4A);
  }
  const int bar_rows[] = {13, 15, 18, 15, 13};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(BarRow(shots_[i]), bar_rows[i]) << "after key " << i;
  EXPECT_EQ(items, (Items{"", "Alpha", kLine34, "Beta", kLine34, kLine34, "Gamma", ""}));
}

// The window opens on entries 1 to 7, so slot 9 is not in view. End moves it to 4 to 10, which
// puts slot 9 on row 18. Still a plain "-", it is treated as an ordinary entry: Up from 10 stops
// on it and Enter returns 9.
TEST_F(MenuTest, ASeparatorFirstShownByScrollingStaysAsTyped) {
  Items items = Fruit(10);
  items[9] = "-";
  Outcome out = Run(items, 1, {"End", "Up", "Enter"});
  EXPECT_EQ(out.choice, 9);
  EXPECT_EQ(Text(shots_[2].cells, 18, 25, 58), Padded("-", 34));
  EXPECT_EQ(items[9], "-");
}

// Alpha is the one entry the bar can rest on. Going up or down meets only a separator and the end
// of the list, so the bar must stay on row 14 instead of wrapping onto a line.
TEST_F(MenuTest, SeparatorsAtTheEndsKeepTheBarOnTheList) {
  Items items{"", "-", "Alpha", "-", ""};
  Outcome out = Run(items, 2, {"Up", "Down", "Enter"});
  EXPECT_EQ(out.choice, 2);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(BarRow(shots_[i]), 14) << "after key " << i;
}

// Which cells changed between two shots, and how.
struct Change {
  int row, column;
  bool character, attribute;
};
// Lists differing cells row by row from the top left, and records separately whether the character
// and the attribute differ, so that a test can demand that just one of them was touched.
std::vector<Change> Changes(const Cells& a, const Cells& b) {
  std::vector<Change> out;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      if (At(a, r, c) != At(b, r, c))
        out.push_back({r, c, Ch(At(a, r, c)) != Ch(At(b, r, c)), Attr(At(a, r, c)) != Attr(At(b, r, c))});
  return out;
}

TEST_F(MenuTest, MovingTheBarRepaintsTheAttributesOfTwoRowsOnly) {
  Items items = CardItems();
  Run(items, 1, {"Down", "Enter"});
  std::vector<Change> changes = Changes(shots_[0].cells, shots_[1].cells);
  // Two rows of 36 columns, 24 to 59: one row loses the bar and the next gains it. The exact count
  // also shows that no cell of either row was missed.
  EXPECT_EQ(changes.size(), 2u * 36);
  for (const Change& c : changes) {
    EXPECT_TRUE(c.row == 13 || c.row == 14) << c.row << "," << c.column;
    EXPECT_TRUE(c.column >= 24 && c.column <= 59) << c.row << "," << c.column;
    EXPECT_FALSE(c.character) << c.row << "," << c.column;
  }
}

TEST_F(MenuTest, ScrollingRewritesTheCharactersOfTheEntriesOnly) {
  Items items = Fruit(12);
  // Entry 7 is on row 19, and after Down entry 8 takes that row, so the bar does not move and no
  // attribute may change. The column limit of 58 also requires the thumb in column 60 to stay put
  // for this step; another starting entry could break that.
  Run(items, 7, {"Down", "Enter"});  // from the last row: the window moves by one
  std::vector<Change> changes = Changes(shots_[0].cells, shots_[1].cells);
  EXPECT_FALSE(changes.empty());
  for (const Change& c : changes) {
    EXPECT_TRUE(c.row >= 13 && c.row <= 19 && c.column >= 25 && c.column <= 58) << c.row << "," << c.column;
    EXPECT_FALSE(c.attribute) << c.row << "," << c.column;
  }
}

TEST_F(MenuTest, AListWithoutEntriesReturnsAtOnce) {
  for (Items items : {Items{}, Items{"slot 0 is never shown"}, Items{"", "", ""}}) {
    SCOPED_TRACE(items.size());
    // Pressed before Run, and no keys are queued for Feed, so a menu that waited for input would
    // swallow this Enter and the ReadKey check below would notice.
    pc_.key_press(pc::kKeyEnter);
    Outcome out = Run(items, 3, {});
    EXPECT_EQ(out.choice, 0);
    EXPECT_EQ(out.key, "");
    EXPECT_TRUE(SameScreen(shots_.back().cells, background_));
    EXPECT_TRUE(shots_.back().cursor_visible);
    EXPECT_EQ(console_.ReadKey(), "\r") << "the key waiting is left for the caller";
  }
}

TEST_F(MenuTest, LastNonEmptyCountsFromTheLowestElementLookedAt) {
  struct Case {
    Items list;
    int16_t count;
    int16_t want;
  };
  // The function looks at the last count elements and numbers them from 1 at the lowest. In the
  // five-element list with count 2 these are "b" and "", so "b" is position 1; with count 4 they
  // start at "a" and "b" is position 3. When count exceeds the size, the last element still has
  // position count, which gives 5 for two elements. Nothing found, or a count of 0 or less, gives
  // 0.
  const Case cases[] = {
      {CardItems(), 10, 5},
      {{"", "a", "", "b", ""}, 4, 3},
      {{"", "a", "", "b", ""}, 2, 1},
      {{"", "a", "", "b", ""}, 1, 0},  // only the last element is looked at
      {{"x", "", ""}, 3, 1},
      {{"x", "", ""}, 2, 0},
      {{"x", "", ""}, 0, 0},
      {{"x", "y"}, 5, 5},  // positions stay counted up to count at the last element
      {{}, 3, 0},
      {{"a", "b"}, -1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(vertmenu::LastNonEmpty(c.list, c.count), c.want) << c.count;
}

TEST_F(MenuTest, AMenuThatWouldNotFitMovesOntoTheScreen) {
  struct Case {
    const char* what;
    Call call;
    int items;                     // 0: the card's five, else that many fruit
    int top, left, right, bottom;  // frame rows and columns expected
    int16_t limit_out;
  };
  // The frame is width + 4 columns wide and may end no further than column 78 and row 24, leaving
  // room for the shadow. From column 70 a 38-column frame thus moves left to 41. At least three
  // entry rows are kept, even if that passes the limit: limit 3 still ends on row 5. A limit of 0
  // or below the screen comes back as 24, while 3 and -4 come back unchanged.
  const Case cases[] = {
      {"limit 0 is the last row but one", {12, 23, 34, 0}, 0, 12, 23, 60, 18, 24},
      {"a limit below the screen", {12, 23, 34, 40}, 0, 12, 23, 60, 18, 24},
      {"too far right", {12, 70, 34, 20}, 0, 12, 41, 78, 18, 20},
      {"too wide", {5, 1, 200, 20}, 0, 5, 1, 78, 11, 20},
      {"width 0", {12, 23, 0, 20}, 0, 12, 23, 27, 18, 20},
      {"a negative width", {12, 23, -5, 20}, 0, 12, 23, 27, 18, 20},
      {"cursor on the last row", {25, 1, 34, 0}, 0, 20, 1, 38, 24, 24},
      {"limit too close for three rows", {1, 1, 10, 3}, 0, 1, 1, 14, 5, 3},
      {"a negative limit", {1, 1, 10, -4}, 0, 1, 1, 14, 5, -4},
      {"a long list low down", {22, 30, 20, 0}, 12, 20, 30, 53, 24, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Items items = c.items ? Fruit(c.items) : CardItems();
    Outcome out = Run(items, 1, {"Down", "Enter"}, c.call);
    EXPECT_EQ(out.limit, c.limit_out);
    EXPECT_EQ(out.choice, 2);
    const Cells& open = shots_[0].cells;
    EXPECT_EQ(At(open, c.top, c.left), Cell(201, 0x42));
    EXPECT_EQ(At(open, c.top, c.right), Cell(187, 0x42));
    EXPECT_EQ(At(open, c.bottom, c.left), Cell(200, 0x42));
    EXPECT_EQ(At(open, c.bottom, c.right), Cell(188, 0x42));
    // Compares the whole screen with the background, so a stray write anywhere outside the frame
    // fails. In the shadow area a changed attribute is accepted but a changed character is not.
    for (const Change& ch : Changes(background_, open)) {
      bool in_frame = ch.row >= c.top && ch.row <= c.bottom && ch.column >= c.left && ch.column <= c.right;
      bool in_shadow = ch.row >= c.top + 1 && ch.row <= c.bottom + 1 && ch.column >= c.left + 2 &&
                       ch.column <= c.right + 2 && !ch.character;
      EXPECT_TRUE(in_frame || in_shadow) << ch.row << "," << ch.column;
    }
    EXPECT_TRUE(SameScreen(shots_.back().cells, background_));
  }
}

// The words of the "Read This First" page, a line a row: blanks between words as one.
std::vector<std::string> ReadPageLines() {
  std::ifstream in(std::string(QMR92_SOURCE_DIR) + "/screens/Read.scr", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const scrnlib::Screen page = scrnlib::parse_source(text.str(), "Read.scr");
  std::vector<std::string> lines;
  const int width = page.rect.width();
  for (size_t at = 0; at < page.cells.size(); at += static_cast<size_t>(width)) {
    std::string row;
    for (int c = 0; c < width; ++c) {
      // Kept as an unsigned byte so the range test on 0xB0 to 0xDF works. That range holds for
      // code page 437, which is why the conversion to UTF-8 waits until the row is complete.
      uint8_t ch = scrnlib::cell_char(page.cells[at + static_cast<size_t>(c)]);
      if (ch >= 0xB0 && ch <= 0xDF) ch = ' ';  // frames and blocks
      // A blank is added only after a non-blank, so leading blanks vanish and longer runs shrink
      // to one; at most one trailing blank is left to remove. A row of frame characters alone
      // becomes an empty string.
      if (ch != ' ' || (!row.empty() && row.back() != ' ')) row += static_cast<char>(ch);
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    lines.push_back(pc::cp437_to_utf8(row));
  }
  return lines;
}

// Returns an empty string if the file cannot be opened, in which case the searches for key names
// below fail.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The page tells the receiver what each key does in the card's menu: each of its lines is
// held to what the menu then does with the card's five entries.
TEST_F(MenuTest, TheReadPageSaysWhatEachMenuKeyDoes) {
  struct Case {
    const char* line;  // the page's line, as it starts
    int16_t choice;
    std::vector<std::string> keys;
    int16_t want;
  };
  const Case cases[] = {
      {"↑ ↓ move the bar; from either end round to the other", 1, {"Up"}, 5},
      {"↑ ↓ move the bar; from either end round to the other", 5, {"Down"}, 1},
      {"Home End the first entry, the last entry", 3, {"Home"}, 1},
      {"Home End the first entry, the last entry", 3, {"End"}, 5},
      {"PgUp PgDn a page at a time, in a list longer than its box", 3, {"PgDn"}, 3},
      {"A letter the next entry that starts with it, going round", 2, {"a"}, 3},
      {"A letter the next entry that starts with it, going round", 3, {"A"}, 2},
      {"A letter the next entry that starts with it, going round", 1, {"r"}, 4},
      {"A letter the next entry that starts with it, going round", 4, {"R"}, 1},
      {"press A or R again for the second of the two", 1, {"a", "a"}, 3},
      {"press A or R again for the second of the two", 4, {"r", "r"}, 4},
      {"Enter choose the entry under the bar", 2, {}, 2},
      {"Esc leave the card", 4, {}, 4},
  };
  const std::vector<std::string> page = ReadPageLines();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string line = c.line;
    // Compares only the start of the page's line, so text may follow it. The expected wording must
    // use single blanks and UTF-8 arrows, as ReadPageLines delivers them.
    EXPECT_TRUE(std::any_of(page.begin(), page.end(), [&](const std::string& l) {
      return l.starts_with(line);
    })) << "the page has no such line";
    Items items = CardItems();
    std::vector<std::string> keys = c.keys;
    // The closing key depends on the line being tested: the Esc line closes with Esc, and the
    // others with Enter, so the Enter and Esc cases need no keys of their own.
    keys.push_back(line.starts_with("Esc") ? "Esc" : "Enter");
    Outcome out = Run(items, c.choice, keys);
    EXPECT_EQ(out.choice, c.want);
    EXPECT_EQ(out.key, line.starts_with("Esc") ? "\x1b" : "\r");
  }
}

// Every place that lists the card's keys names all of them, as the menu and the show take them.
TEST(CardPages, NameEveryKeyTheCardTakes) {
  std::string read;
  // The line break keeps the last word of one row from running into the first word of the next.
  for (const std::string& l : ReadPageLines()) read += l + "\n";
  std::string manual = Slurp(std::string(QMR92_SOURCE_DIR) + "/docs/man/qmr92.1");
  std::erase(manual, '\\');  // troff's escapes: Ctrl\-C
  const std::string readme = Slurp(std::string(QMR92_SOURCE_DIR) + "/README.md");
  // The first element spells out the pair type so that the two plain braces after it can take the
  // same type. The pairs hold references, so the three texts must outlive the loop.
  for (const auto& [where, text] : {std::pair<const char*, const std::string&>{"Read This First", read},
                                    {"README.md", readme},
                                    {"qmr92.1", manual}}) {
    for (const char* key : {"PgUp", "PgDn", "Home", "End", "letter", "Enter", "Esc", "F10", "F12", "Ctrl-C"})
      EXPECT_NE(text.find(key), std::string::npos) << where << " does not name " << key;
  }
}

}  // namespace
