// The song book: the card's twelve tables of music macro strings, Song1 to Song12, for
// PlayMusic. Filled once at start-up and only read afterwards.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace qmr92 {

class SongBook {
 public:
  static constexpr int kTables = 12;

  // Fills all twelve tables; slot 0 and the spare slots at the end stay empty.
  void LoadSongs();

  // String slot of table SongN (N = table, 1 to 12); empty for a slot that holds none.
  const std::string& song(int table, int slot) const;
  // The table's slots run from 0 to last_slot; strings stand in 1 to string_count.
  static int last_slot(int table);
  static int string_count(int table);

 private:
  std::array<std::vector<std::string>, kTables> tables_;
  std::string empty_;
};

}  // namespace qmr92
