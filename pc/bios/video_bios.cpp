/*
 * Answers video calls from the BIOS data area, where power_on lays down the 25-row state that
 * later calls read or change. Adapter queries come straight from the profile instead. A change of
 * rows also goes to display memory, so the two agree on the screen's height.
 */
#include "pc/bios/video_bios.h"

#include <algorithm>

#include "pc/hardware.h"

namespace pc {

namespace {

uint16_t page_size_for(int rows) {
  // Rounds up to whole 256-byte blocks: at 160 bytes a row, 25 rows take 4000 bytes and give 4096.
  return static_cast<uint16_t>((rows * hw::kBytesPerRow + 255) / 256 * 256);
}

// The mask keeps any page within the eight cursor words: page 9 lands on page 1's, at 52h.
uint16_t cursor_slot(uint8_t page) { return static_cast<uint16_t>(bda::kCursorPos + 2 * (page & 7)); }

}  // namespace

void VideoBios::power_on() {
  bool mono = adapter_.mono_memory();
  bda_.set_byte(bda::kVideoMode, mono ? hw::kModeMonoText : hw::kModeColourText);
  bda_.set_word(bda::kColumns, hw::kTextColumns);
  bda_.set_word(bda::kPageSize, page_size_for(25));
  bda_.set_word(bda::kPageOffset, 0);
  bda_.set_word(bda::kCursorPos, 0);
  bda_.set_word(bda::kCursorShape, mono ? hw::kCursorShapeMono : hw::kCursorShapeColour);
  bda_.set_byte(bda::kActivePage, 0);
  bda_.set_word(bda::kCrtcBase, static_cast<uint16_t>(0x300 | adapter_.crtc_base_low));
  bda_.set_byte(bda::kRowsMinusOne, 24);
  bda_.set_word(bda::kCharHeight, static_cast<uint16_t>(adapter_.active_lines / 25));
}

VideoModeInfo VideoBios::get_mode() const {
  return {bda_.byte(bda::kVideoMode), static_cast<uint8_t>(bda_.word(bda::kColumns)),
          bda_.byte(bda::kActivePage)};
}

CursorInfo VideoBios::get_cursor(uint8_t page) const {
  uint16_t pos = bda_.word(cursor_slot(page));
  return {static_cast<uint8_t>(pos >> 8), static_cast<uint8_t>(pos & 0xFF), bda_.word(bda::kCursorShape)};
}

void VideoBios::set_cursor(uint8_t page, uint8_t row, uint8_t column) {
  bda_.set_word(cursor_slot(page), static_cast<uint16_t>(row << 8 | column));
}

void VideoBios::set_cursor_shape(uint16_t shape) { bda_.set_word(bda::kCursorShape, shape); }

DisplayCombination VideoBios::display_combination() const {
  // AL other than 1Ah tells the caller that this function is not supported.
  if (!adapter_.has_display_combination) return {0x00, 0x00};
  return {0x1A, adapter_.active_display_code};
}

EgaInfo VideoBios::ega_info() const {
  // BL handed back still 10h is how callers recognise that there is no EGA BIOS.
  if (!adapter_.has_ega_info) return {0x00, 0x10, 0x00};
  return {adapter_.ega_bh, 0x03, adapter_.ega_cl};  // BL: 256 KiB of EGA memory
}

bool VideoBios::set_text_rows(int rows) {
  const auto& allowed = adapter_.rows_allowed;
  // Checked before anything is written, so a refused count leaves the mode as it was.
  if (std::find(allowed.begin(), allowed.end(), rows) == allowed.end()) return false;
  bda_.set_byte(bda::kRowsMinusOne, static_cast<uint8_t>(rows - 1));
  bda_.set_word(bda::kPageSize, page_size_for(rows));
  // Integer division: 400 lines over 50 rows give characters 8 lines high.
  bda_.set_word(bda::kCharHeight, static_cast<uint16_t>(adapter_.active_lines / rows));
  vram_.set_rows(rows);
  bda_.set_word(bda::kCursorPos, 0);
  return true;
}

bool VideoBios::cursor_visible() const { return (bda_.word(bda::kCursorShape) & hw::kCursorHidden) == 0; }

}  // namespace pc
