// The 64 KiB display window at B000:0000 and which rows of the displayed page changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

  uint8_t read8(uint32_t off) const { return bytes_[off & 0xFFFF]; }
  uint16_t read16(uint32_t off) const {
    return static_cast<uint16_t>(bytes_[off & 0xFFFF] | bytes_[(off + 1) & 0xFFFF] << 8);
  }
  void write8(uint32_t off, uint8_t v) {
    bytes_[off & 0xFFFF] = v;
    damage_at(off);
  }
  void write16(uint32_t off, uint16_t v) {
    bytes_[off & 0xFFFF] = static_cast<uint8_t>(v);
    bytes_[(off + 1) & 0xFFFF] = static_cast<uint8_t>(v >> 8);
    damage_at(off);
    damage_at(off + 1);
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

  // Rows written since the last take_damage(); damage_all() marks every row.
  RowSet take_damage() {
    RowSet d = damage_;
    damage_ = 0;
    return d;
  }
  RowSet damage() const { return damage_; }
  void damage_all() { damage_ = all_rows(rows_); }

 private:
  void damage_at(uint32_t off) {
    uint32_t rel = (off - base_) & 0xFFFF;
    if (rel < static_cast<uint32_t>(rows_) * hw::kBytesPerRow) damage_ |= RowSet{1} << (rel / hw::kBytesPerRow);
  }

  std::array<uint8_t, 0x10000> bytes_{};
  uint32_t base_;
  int rows_ = 25;
  RowSet damage_ = 0;
};

}  // namespace pc
