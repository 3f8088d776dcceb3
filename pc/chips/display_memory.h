// The 64 KiB display window at B000:0000, and which rows of the displayed page changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "pc/hardware.h"

namespace pc {

// Rows of the displayed page as a bit set (bit r: row r, 0-based); at most 50 rows.
using RowSet = uint64_t;
inline constexpr RowSet all_rows(int rows) { return rows >= 64 ? ~RowSet{0} : (RowSet{1} << rows) - 1; }

class DisplayMemory {
 public:
  // display_base: offset of the displayed page 0 (0 for B000h, 8000h for B800h).
  explicit DisplayMemory(uint32_t display_base);

  static uint32_t offset_of(uint16_t segment, uint16_t offset) {
    return (static_cast<uint32_t>(segment - hw::kMonoSegment) * 16 + offset) & 0xFFFF;
  }

  uint16_t read16(uint32_t off) const {
    return static_cast<uint16_t>(bytes_[off & 0xFFFF] | bytes_[(off + 1) & 0xFFFF] << 8);
  }
  // A write only notes that something was written: which rows changed is found at the next
  // refresh, by comparing them (a write costs next to nothing, and rewriting a cell with what
  // it held damages nothing).
  void write8(uint32_t off, uint8_t v) {
    bytes_[off & 0xFFFF] = v;
    written_ = true;
  }
  void write16(uint32_t off, uint16_t v) {
    bytes_[off & 0xFFFF] = static_cast<uint8_t>(v);
    bytes_[(off + 1) & 0xFFFF] = static_cast<uint8_t>(v >> 8);
    written_ = true;
  }

  uint32_t display_base() const { return base_; }
  int rows() const { return rows_; }
  // A new row count (a mode set): the displayed page is blanked.
  void set_rows(int rows);
  // Every byte to a blank cell (power-on).
  void blank_all();

  // The displayed cells, rows x 80, character | attribute << 8.
  std::vector<uint16_t> visible_cells() const;
  uint16_t visible_cell(int row, int column) const;  // 0-based
  // Copies the rows in `rows` of the displayed page into cells (rows x 80).
  void copy_rows(RowSet rows, std::vector<uint16_t>& cells) const;
  // Rows of the displayed page holding a cell with the blink attribute (bit 7).
  RowSet rows_with_blink() const;
  // Rows of the displayed page whose cells differ from `cells` (rows x 80, as copy_rows
  // leaves them); rows that `cells` lacks differ.
  RowSet rows_differing(const std::vector<uint16_t>& cells) const;

  // Whether anything was written since the last call (a mode set counts).
  bool take_written() { return std::exchange(written_, false); }
  bool written() const { return written_; }

 private:
  std::array<uint8_t, 0x10000> bytes_{};
  uint32_t base_;
  int rows_ = 25;
  bool written_ = true;
};

}  // namespace pc
