// The song book holds the card's strings byte for byte in their slots.
#include <gtest/gtest.h>

#include "QMR92/song_book.h"

namespace {

using qmr92::SongBook;

// Checks the song tables slot by slot, by string length, by blanks at chosen places and by strings
// that repeat. The fixture loads a fresh book for each test, so a lookup in it always follows
// LoadSongs. Lengths come from a table written out by hand, so a dropped or added character shows
// up even where the text itself is not compared.
class SongBookTest : public testing::Test {
 protected:
  SongBookTest() { songs.LoadSongs(); }
  SongBook songs;
};

struct TableShape {
  int last_slot;
  // May be shorter than last_slot: Song10 has 15 lengths and last slot 20, so its slots 16 to 20
  // must be empty.
  std::vector<size_t> lengths;  // of the strings in slots 1 upward
};

// Slot ranges and string lengths of Song1 to Song12.
const std::vector<TableShape> kShapes = {
    {3, {11, 73, 68}},
    {3, {10, 72, 68}},
    {7, {10, 65, 65, 76, 68}},
    {7, {10, 65, 65, 76, 68}},
    {5, {7, 79, 73, 60, 65}},
    {5, {7, 79, 73, 60, 65}},
    {7, {10, 47, 43, 49, 40, 43, 39}},
    {7, {7, 47, 43, 51, 51, 62}},
    {11, {86, 103, 83, 53, 57, 74, 64, 86, 61, 86, 103}},
    {20, {10, 62, 62, 42, 44, 32, 18, 26, 51, 27, 31, 34, 19, 29, 31}},
    {4, {86, 140, 86, 140}},
    {25, {10, 66, 42, 65, 50, 29, 48, 33, 78, 33, 61, 32, 38, 48, 23, 72, 33, 23, 51, 33, 78, 41, 77, 94}},
};

TEST_F(SongBookTest, EveryStringHasItsLengthAndSpareSlotsStayEmpty) {
  for (int table = 1; table <= SongBook::kTables; ++table) {
    SCOPED_TRACE("Song" + std::to_string(table));
    // Tables count from 1 and kShapes from 0; kShapes needs a row for every table up to kTables,
    // or this reads past its end.
    const auto& shape = kShapes[static_cast<size_t>(table - 1)];
    EXPECT_EQ(SongBook::last_slot(table), shape.last_slot);
    EXPECT_EQ(SongBook::string_count(table), static_cast<int>(shape.lengths.size()));
    EXPECT_TRUE(songs.song(table, 0).empty());
    for (int slot = 1; slot <= shape.last_slot; ++slot) {
      size_t want = static_cast<size_t>(slot) <= shape.lengths.size()
                        ? shape.lengths[static_cast<size_t>(slot - 1)]
                        : 0;
      EXPECT_EQ(songs.song(table, slot).size(), want) << "slot " << slot;
    }
  }
}

TEST_F(SongBookTest, BlanksAreKeptWhereTheCardHasThem) {
  EXPECT_EQ(songs.song(1, 1), " T100 MN MF");
  EXPECT_EQ(songs.song(1, 2).front(), ' ');
  EXPECT_EQ(songs.song(12, 2).back(), ' ');
  // Counts pairs without overlap, as the search resumes after both blanks: three blanks in a row
  // count once, four twice.
  auto doubles = [](const std::string& s) {
    int n = 0;
    for (size_t i = s.find("  "); i != std::string::npos; i = s.find("  ", i + 2)) ++n;
    return n;
  };
  EXPECT_EQ(doubles(songs.song(9, 1)), 3);
  EXPECT_EQ(doubles(songs.song(9, 10)), 3);
  EXPECT_EQ(doubles(songs.song(11, 2)), 1);
  EXPECT_EQ(doubles(songs.song(11, 4)), 1);
  EXPECT_EQ(doubles(songs.song(12, 24)), 1);
  EXPECT_EQ(songs.song(12, 23).substr(0, 13), "t120 O5 L 64 ");
}

TEST_F(SongBookTest, RepeatedStringsAreTheSame) {
  EXPECT_EQ(songs.song(3, 2), songs.song(3, 3));
  EXPECT_EQ(songs.song(4, 2), songs.song(4, 3));
  EXPECT_EQ(songs.song(8, 4), songs.song(8, 5));
  EXPECT_EQ(songs.song(10, 2), songs.song(10, 3));
  EXPECT_EQ(songs.song(9, 10), songs.song(9, 1));
  EXPECT_EQ(songs.song(9, 11), songs.song(9, 2));
  for (int slot : {10, 17, 20}) EXPECT_EQ(songs.song(12, slot), songs.song(12, 8));
}

TEST_F(SongBookTest, OutsideTheTablesIsEmpty) {
  EXPECT_TRUE(songs.song(0, 1).empty());
  EXPECT_TRUE(songs.song(13, 1).empty());
  // Song1 ends at slot 3, so slot 4 is the first one past it.
  EXPECT_TRUE(songs.song(1, 4).empty());
  EXPECT_TRUE(songs.song(1, -1).empty());
  EXPECT_TRUE(SongBook().song(1, 1).empty());  // before loading
}

}  // namespace
