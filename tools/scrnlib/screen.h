// One library screen as the tool sees it: name, effect, rows, rectangle and its cells.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "SCRNDISP/library_format.h"

namespace scrnlib {

// Every failure of the formats: one line that names the problem (and the file and line, where
// there is one).
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kColumns = 80;
inline constexpr int kMaxRows = 50;
inline constexpr size_t kNameLength = scrndisp::kNameBytes;

// 1-based, inclusive, as the card's primitives take them.
struct Rect {
  int top = 1;
  int left = 1;
  int bottom = 25;
  int right = 80;

  int height() const { return bottom - top + 1; }
  int width() const { return right - left + 1; }
  bool operator==(const Rect&) const = default;
};

// A cell as display memory holds it: character in the low byte, attribute in the high byte.
using Cell = uint16_t;
inline constexpr Cell make_cell(uint8_t ch, uint8_t attr) { return static_cast<Cell>(ch | attr << 8); }
inline constexpr uint8_t cell_char(Cell c) { return static_cast<uint8_t>(c & 0xFF); }
inline constexpr uint8_t cell_attr(Cell c) { return static_cast<uint8_t>(c >> 8); }

// What a cleared DOS screen holds: a blank in light grey on black.
inline constexpr Cell kBlankCell = make_cell(0x20, 0x07);

struct Screen {
  std::string name;         // code page 437 bytes, as written (the library stores it capitalised)
  int effect = 0;           // the EffectNumber, 0-255
  int rows = 25;            // the text rows the screen wants: 25, 43 or 50
  Rect rect;                // within rows 1..rows, columns 1..80
  std::vector<Cell> cells;  // rect.height() x rect.width(), row after row
  // Comment lines of a source file, kept so that the file reads back as it was written.
  std::vector<std::string> preamble;

  bool operator==(const Screen&) const = default;
};

// The card's normal form of a screen name: blanks trimmed at both ends, a-z capitalised, cut
// after 8 characters, padded with 00h to exactly 8 bytes.
std::string normal_name(std::string_view name);

// Throws Error unless the name can be a screen's: 1-8 characters, no blank at either end and no
// 00h (which would end it early in a library entry).
void check_name(std::string_view name);
// Throws Error unless the whole screen is consistent: name, effect, rows, rectangle within the
// screen, and exactly one cell for each position of the rectangle.
void check_screen(const Screen& screen);

bool valid_rows(int rows);

// The screen as it appears on a cleared 80-column screen: rows x 80 cells, kBlankCell outside
// the rectangle.
std::vector<Cell> full_screen(const Screen& screen);

// What the card leaves on the screen after drawing the screens one after another, the last on
// top: a screen whose effect clears (1, or 12 and above) starts from a cleared screen, any other
// keeps what lies round its rectangle. A full-screen result under the last one's name, effect
// and rows; every screen must want the same rows.
Screen composed(const std::vector<const Screen*>& layers);

// The line the card writes across the bottom row of its pages: the press-key text centred, in
// white on black.
void put_press_key_line(Screen& full);

}  // namespace scrnlib
