/*
 * Keeps twelve fixed tables of music strings as literals and copies them into vectors of the
 * object, which are then read by table number and slot. LoadSongs sizes each vector from the
 * table's last slot and fills it from slot 1, so it has to run before song can return any text.
 * song reads the object's copy, whereas last_slot and string_count read the constant tables and
 * need no loaded object. Callers count tables from 1, the arrays from 0, hence the table - 1 in
 * the lookups.
 */
#include "QMR92/song_book.h"

#include <string_view>

namespace qmr92 {

namespace {

// The slot range is given apart from the strings because a table may have more slots than strings.
// There must be no more strings than last_slot, since LoadSongs makes last_slot + 1 slots and
// writes the strings by index from slot 1. Song10 has 15 strings and last_slot 20, so its slots 16
// to 20 exist but stay empty.
struct Table {
  // The highest slot number, not a size: with slot 0 counted, last_slot 3 means four slots.
  int last_slot;
  // The views point at string literals, which live as long as the program. Adjacent literals with
  // no comma between them join into one string, as in the second string of Song9; a comma added
  // there would move the later strings up one slot and push the last one past last_slot.
  std::vector<std::string_view> strings;  // slots 1 upward
};

// The card's music, byte for byte: a few strings begin or end with a blank or hold two
// blanks in a row; the player skips them, the tables keep them.
const Table kSongs[SongBook::kTables] = {
    // Song1: slots 0 to 3, strings in 1 to 3.
    {3,
     {
         " T100 MN MF",
         " O2 L4 C L3 E L8 D# L4 E E L3 F L8 E L4 F F# G O3 C O2 B A L3 A L8 G L4 G",
         "O2 L4 G L3 G L8 F L4 E F L3 E L8 D L4 C D E F G A O1 B. O2 L8 D L4 C",
     }},
    // Song2: slots 0 to 3, strings in 1 to 3.
    {3,
     {
         "T100 MN MF",
         "O3 L4 C L3 E L8 D# L4 E E L3 F L8 E L4 F F# G O4 C O3 B A L3 A L8 G L4 G",
         "O3 L4 G L3 G L8 F L4 E F L3 E L8 D L4 C D E F G A O2 B. O3 L8 D L2 C",
     }},
    // Song3: slots 0 to 7, strings in 1 to 5.
    {7,
     {
         "T150 MN MS",
         "O2 L3 C O1 L8 B- L4 A G F G A F L8 G A B- G L3 A L8 G L4 F E L2 F",
         "O2 L3 C O1 L8 B- L4 A G F G A F L8 G A B- G L3 A L8 G L4 F E L2 F",
         "L3 G L8 A L4 B- G L3 A L8 B- O2 L4 C O1 A L8A B O2 L4 C L8 D E L4 F E D L2 C",
         "O2 L3 C O1 L8 B- L4 A G F G A F O2 L8 DDDD L3 C O1 L8 B- L4 A G L2 F",
     }},
    // Song4: slots 0 to 7, strings in 1 to 5.
    {7,
     {
         "T150 MN MS",
         "O3 L3 C O2 L8 B- L4 A G F G A F L8 G A B- G L3 A L8 G L4 F E L2 F",
         "O3 L3 C O2 L8 B- L4 A G F G A F L8 G A B- G L3 A L8 G L4 F E L2 F",
         "L3 G L8 A L4 B- G L3 A L8 B- O3 L4 C O2 A L8A B O3 L4 C L8 D E L4 F E D L2 C",
         "O3 L3 C O2 L8 B- L4 A G F G A F O3 L8 DDDD L3 C O2 L8 B- L4 A G L2 F",
     }},
    // Song5: slots 0 to 5, strings in 1 to 5.
    {5,
     {
         "T100 MN",
         "O3 L4 D L6C# O2 L16 B L3 A L8 G L4 F# E L3 D L8 A L3 B L8 B O3 L3 C# L8 C# L3 D",
         "O3 L8 D D C# O2 B A L6 A L16 G L8 F# O3 L8 D D C# O2 B A L6 A L16 G L8 F#",
         "O2 L8 F# F# F# F# L16 F# G L3A L16 G F# L8 EEE L16 E F# L3 G",
         "O2 L16 F# E L8 D O3 L4 D O2 L8 B L8 A. L16 G L8 F# G L4 F# E L2 D",
     }},
    // Song6: slots 0 to 5, strings in 1 to 5.
    {5,
     {
         "T100 MN",
         "O4 L4 D L6C# O3 L16 B L3 A L8 G L4 F# E L3 D L8 A L3 B L8 B O4 L3 C# L8 C# L3 D",
         "O4 L8 D D C# O3 B A L6 A L16 G L8 F# O4 L8 D D C# O3 B A L6 A L16 G L8 F#",
         "O3 L8 F# F# F# F# L16 F# G L3A L16 G F# L8 EEE L16 E F# L3 G",
         "O3 L16 F# E L8 D O4 L4 D O3 L8 B L8 A. L16 G L8 F# G L4 F# E L2 D",
     }},
    // Song7: slots 0 to 7, strings in 1 to 7.
    {7,
     {
         "MF T150 MS",
         "O2 L4 C F L8 F G F E L4 DDD G L8 G A G F L4 E C",
         "C A L8 A B- A G L4 F D L8 C C L4 D G E L2 F",
         "L4 C F F F L2 E L4 E F E D L2 C L4 C A L8 G G F F",
         "O3 L4 C O2 C L8 C C L4 D G E L2 F L4 C F",
         "L8 F G F E L4 D D D G L8 G A G F L4 E C C A",
         "L8 A B- A G L4 F D L8 C C L4 D G E L2 F",
     }},
    // Song8: slots 0 to 7, strings in 1 to 6.
    {7,
     {
         "T100 MF",
         "O3 ML L3 G L8 A L4 G L2 E. L3 G L8 A L4 G L2 E.",
         "O4 L2 D L4 D O3 L2 B. O4 L2 C L4 C O3 L2 G.",
         "L2 A L4 A O4 L3 C O3 L8 B L4 A L3 G L8 A L4 G L2 E.",
         "L2 A L4 A O4 L3 C O3 L8 B L4 A L3 G L8 A L4 G L2 E.",
         "O4 L2 D L4 D L4 F D O3 B O4 L2 C. L2 E. L4 C O3 G E G F D L1 C",
     }},
    // Song9: slots 0 to 11, strings in 1 to 11.
    {11,
     {
         "T120 MF MN O3 L6C L16 C L2 C.  L6 C L16 C O2 L4 A O3 L2 C  L6 C L16 C L2 C.  L6C L16 C",
         "O2 L4 B- O3 L2 C P8 L8 C E E E L2 D L8 D CCC O2 L2 B- L6 A "
         "L16 A L6 A L16 A L6 G L16 G L6 G L16 G L2 F.",
         "T120 MF MN O3 L6C L16 C L2 C. L6 C L16 C O2 L4 A O3 L2 C L6 C L16 C L2 C. L6C L16 C",
         "O2 L4 B- O3 L2 C P8 L8 C E E E L2 D L8 D CCC O2 L2 B-",
         "L6 A L16 A L6 A L16 A L6 G L16 G L6 G L16 G L2 F. L16 AGF",
         "O2 L6 E L16 E O3 L6 C+ L16 C+ O2 L6 F+ L16 F+ O3 L6 D L16 D L4 C+ O2 L2 A.",
         "L6 E L16 E O3 L6 C+ L16 C+ O2 L6 F+ L16 F+ O3 L6 D L16 DL2 C+ O2",
         "L16 B L16 A L16 A- L6 G L16 G O3 L6 E L16 E O2 L6 A L16 A O3 L6 F L16 F L4 E L2 C L4 C",
         "L6 E L16 E O2 L6 A L16 A O3 L6 D L16 D O2 L6 G L16 G O3 L2 C.",
         "T120 MF MN O3 L6C L16 C L2 C.  L6 C L16 C O2 L4 A O3 L2 C  L6 C L16 C L2 C.  L6C L16 C",
         "O2 L4 B- O3 L2 C P8 L8 C E E E L2 D L8 D CCC O2 L2 B- L6 A "
         "L16 A L6 A L16 A L6 G L16 G L6 G L16 G L2 F.",
     }},
    // Song10: slots 0 to 20, strings in 1 to 15.
    {20,
     {
         "T240 MB MN",
         "O5 L48 BCD P6 BCD P6 BCD P6 BCD P6 BCD P6 BCD P6 BCD P6 BCD P6",
         "O5 L48 BCD P6 BCD P6 BCD P6 BCD P6 BCD P6 BCD P6 BCD P6 BCD P6",
         "O2 L4 D B A G L2 D. L8 D D L4 D B A G L1 E",
         "L4 E O3 C O2 B A L1 F+ L4 O3 D D C O2 A L1 B",
         "L4 D B A G L1 D L4 D B A G L2 E.",
         "L4 E E O3 C O2 B A",
         "O3 D D D D E D C O2 A L1 G",
         "L4 B B L2 B L4 B B L2 B L4 B O3 D O2 L3 G L8 A L1 B",
         "O3 L4 C C L3 C L8 C L4 C O2",
         "B B L8 B B L4 B A A B L2 A O3 D",
         "O2 L4 B B L2 B L4 B B L2 B L4 B O3",
         "D O2 L3 G L8 A L1 B",
         "O3 L4 C C L3 C L8 C L4 C O2 B",
         "B L8 B B O3 L4 D D C O2 A L2 G.",
     }},
    // Song11: slots 0 to 4, strings in 1 to 4.
    {4,
     {
         "T100 MF MN O2 L8 E E B B A G F+ E D E F+ G A L3B O2 L8 E E B B A G F+ E D E F+ G A L3B",
         "L8 B O3 C O2 A B O3 C D E O2 B A G E F+ G L4 A L8 G A L4 B O3 L8 C  O2 B B A G "
         "F+ L4 E L16 G F+ L8 E L4 A L8 G A B O3 C D E O2 B A G F+ L3 E",
         "T100 MF MS O4 L8 E E B B A G F+ E D E F+ G A L3B O4 L8 E E B B A G F+ E D E F+ G A L3B",
         "L8 B O5 C O4 A B O5 C D E O4 B A G E F+ G L4 A L8 G A L4 B O5 L8 C  O4 B B A G "
         "F+ L4 E L16 G F+ L8 E L4 A L8 G A B O5 C D E O4 B A G F+ L3 E",
     }},
    // Song12: slots 0 to 25, strings in 1 to 24.
    {25,
     {
         "T130 MF MS",
         "O3 L8 C O2 A L4 G E O3 L8 C O2 A L4 G E O3 L8 E D L4 C O2 AA L2 A ",
         "O3 L8 DC O2 L4 BG F# F L3 G L8 F L4 F L1 E",
         "O3 L8 C O2 A L4 G E O3 L8 C O2 A L4 G E O3 L8 E D L4 C O2 AA L2 A",
         "O3 L8 D C O2 L4 B G F# F G O3 D L2 C O2 L4 G A G F",
         "t120 O4 L64 EEEEEEEE FFFFFFFF",
         "GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG",
         "t130 O3 L8 C D C O2 B O3 C L64 O4",
         "t120 L64 AAAAAAAA BBBBBBBB O5 CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
         "t130 O3 L8 C D C O2 B O3 C L64 O4",
         "t120 O4 BBBBBBBBBBBBBBBB BBBBBBBBBBBBBBBB O5 CCCCCCCCCCCCCCCC",
         "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD",
         "CCCCCCCC O4BBBBBBBB O5CCCCCCCCCCCCCCCC",
         "O4GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG",
         "t130 O2 L4 A G F O4 L64",
         "t120 EEEEEEEE FFFFFFFF GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG",
         "t130 O3 L8 C D C O2 B O3 C L64 O4",
         "t120 AAAAAAAAA BBBBBBBB",
         "O5 CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
         "t130 O3 L8 C D C O2 B O3 C L64 O4",
         "t120 O4 BBBBBBBBBBBBBBBB BBBBBBBBBBBBBBBB O5 CCCCCCCCCCCCCCCC DDDDDDDDDDDDDDDD",
         "t120 CCCCCCCCCCCCCCCC O4 BBBBBBBBBBBBBBBB",
         "t120 O5 L 64 CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
         "O2 L4 B B O3 C  D C O2 B O3 L1 C O5 L64 "
         "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
     }},
};

}  // namespace

// A repeated call rebuilds the tables, and references that song returned earlier must not be used
// after it. kSongs holds vectors and so is built at run time; a static initialiser in another
// source file may run too early to call this.
void SongBook::LoadSongs() {
  for (int k = 0; k < kTables; ++k) {
    auto& table = tables_[static_cast<size_t>(k)];
    // The extra element is slot 0. For Song3, last_slot 7 gives 8 slots: the five strings go to 1
    // to 5, while 0, 6 and 7 keep the empty string assigned here.
    table.assign(static_cast<size_t>(kSongs[k].last_slot) + 1, std::string());
    size_t slot = 1;
    // Source order becomes slot order, and each view is copied into a string that the object owns.
    for (std::string_view s : kSongs[k].strings) table[slot++] = std::string(s);
  }
}

int SongBook::last_slot(int table) {
  // A table number outside 1 to 12 gives 0, so a loop from slot 1 to the result does nothing.
  return table >= 1 && table <= kTables ? kSongs[table - 1].last_slot : 0;
}

int SongBook::string_count(int table) {
  // Counts strings, not slots: 24 for Song12, where last_slot gives 25.
  return table >= 1 && table <= kTables ? static_cast<int>(kSongs[table - 1].strings.size()) : 0;
}

// Returns a reference into tables_ or to empty_, so it is good only while this object lives. The
// caller cannot tell an unused slot from one out of range: song(3, 7) finds an empty slot, song(3,
// 8) falls back to empty_.
const std::string& SongBook::song(int table, int slot) const {
  if (table < 1 || table > kTables) return empty_;
  const auto& t = tables_[static_cast<size_t>(table - 1)];
  // The limit is the size of the loaded vector. Before LoadSongs the vectors have no elements, so
  // every slot number ends here.
  if (slot < 0 || static_cast<size_t>(slot) >= t.size()) return empty_;
  return t[static_cast<size_t>(slot)];
}

}  // namespace qmr92
