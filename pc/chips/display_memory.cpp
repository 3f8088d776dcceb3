/*
 * Keeps the display window as bytes, character before attribute, and reads the shown page out of
 * it in rows. Offsets are masked to 16 bits, so an access past the top wraps to the start. Writers
 * only set written_; rows_differing then finds the changed rows against a caller's copy, which
 * copy_rows brings up to date.
 */
#include "pc/chips/display_memory.h"

namespace pc {

DisplayMemory::DisplayMemory(uint32_t display_base) : base_(display_base) { blank_all(); }

void DisplayMemory::blank_all() {
  for (uint32_t off = 0; off < bytes_.size(); off += 2) {
    bytes_[off] = static_cast<uint8_t>(hw::kBlankCell);
    bytes_[off + 1] = static_cast<uint8_t>(hw::kBlankCell >> 8);
  }
  written_ = true;
}

void DisplayMemory::set_rows(int rows) {
  rows_ = rows;
  // Clears 16 KiB from the page's start, more than the 8000 bytes that 50 rows of 80 cells take,
  // so text left below a smaller page goes too.
  for (uint32_t i = 0; i < 0x4000; i += 2) {
    bytes_[(base_ + i) & 0xFFFF] = static_cast<uint8_t>(hw::kBlankCell);
    bytes_[(base_ + i + 1) & 0xFFFF] = static_cast<uint8_t>(hw::kBlankCell >> 8);
  }
  written_ = true;
}

std::vector<uint16_t> DisplayMemory::visible_cells() const {
  std::vector<uint16_t> cells(static_cast<size_t>(rows_) * hw::kTextColumns);
  copy_rows(all_rows(rows_), cells);
  return cells;
}

uint16_t DisplayMemory::visible_cell(int row, int column) const {
  return read16(base_ + static_cast<uint32_t>(row * hw::kBytesPerRow + column * 2));
}

void DisplayMemory::copy_rows(RowSet rows, std::vector<uint16_t>& cells) const {
  cells.resize(static_cast<size_t>(rows_) * hw::kTextColumns);
  for (int row = 0; row < rows_; ++row) {
    // Rows left out of the set keep what cells already held.
    if (!(rows >> row & 1)) continue;
    size_t first = static_cast<size_t>(row) * hw::kTextColumns;
    for (size_t i = first; i < first + hw::kTextColumns; ++i)
      cells[i] = read16(base_ + static_cast<uint32_t>(i) * 2);
  }
}

RowSet DisplayMemory::rows_with_blink() const {
  RowSet found = 0;
  for (int row = 0; row < rows_; ++row) {
    uint32_t first = base_ + static_cast<uint32_t>(row * hw::kBytesPerRow);
    // Starts at 1 and steps by 2 to visit the attribute bytes alone.
    for (uint32_t i = 1; i < hw::kBytesPerRow; i += 2) {
      if (bytes_[(first + i) & 0xFFFF] & 0x80) {
        found |= RowSet{1} << row;
        break;
      }
    }
  }
  return found;
}

RowSet DisplayMemory::rows_differing(const std::vector<uint16_t>& cells) const {
  RowSet differ = 0;
  for (int row = 0; row < rows_; ++row) {
    size_t first = static_cast<size_t>(row) * hw::kTextColumns;
    // A copy too short for this row, or empty, makes it count as changed.
    if (first + hw::kTextColumns > cells.size()) {
      differ |= RowSet{1} << row;
      continue;
    }
    for (size_t i = first; i < first + hw::kTextColumns; ++i) {
      if (cells[i] != read16(base_ + static_cast<uint32_t>(i) * 2)) {
        differ |= RowSet{1} << row;
        break;
      }
    }
  }
  return differ;
}

}  // namespace pc
