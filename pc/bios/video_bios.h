// The video BIOS (INT 10h) services the toolkit uses, over the BIOS data area and display
// memory. Free of cost: the machine charges each call.
#pragma once

#include <cstdint>

#include "pc/bios/bios_data.h"
#include "pc/chips/adapter.h"
#include "pc/chips/display_memory.h"

namespace pc {

struct DisplayCombination {
  uint8_t al, bl;
};
struct EgaInfo {
  uint8_t bh, bl, cl;
};
struct VideoModeInfo {
  uint8_t mode, columns, page;
};
struct CursorInfo {
  uint8_t row, column;  // 0-based
  uint16_t shape;
};

class VideoBios {
 public:
  VideoBios(const AdapterProfile& adapter, BiosDataArea& bda, DisplayMemory& vram)
      : adapter_(adapter), bda_(bda), vram_(vram) {}

  // The text mode the BIOS sets at power-on: 80 x 25, page 0, the adapter's cursor.
  void power_on();

  VideoModeInfo get_mode() const;                              // 0Fh
  CursorInfo get_cursor(uint8_t page) const;                   // 03h
  void set_cursor(uint8_t page, uint8_t row, uint8_t column);  // 02h
  void set_cursor_shape(uint16_t shape);                       // 01h
  DisplayCombination display_combination() const;              // 1Ah, AL=00h
  EgaInfo ega_info() const;                                    // 12h, BL=10h
  // 25, 43 or 50 rows where the adapter allows it (false otherwise): the mode is set anew,
  // the screen cleared and the cursor sent home.
  bool set_text_rows(int rows);
  bool cursor_visible() const;

 private:
  const AdapterProfile& adapter_;
  BiosDataArea& bda_;
  DisplayMemory& vram_;
};

}  // namespace pc
