/*
 * Checks screens against the format's limits and lays their cells out on a full 80-column page.
 * The checks throw Error at the first rule broken, quoting the name in UTF-8 because it is held in
 * code page 437. full_screen and composed index by the rectangle without testing it, so a screen
 * must already keep check_screen's rules when it reaches them. The result of composed covers the
 * whole page, the shape put_press_key_line needs.
 */
#include "tools/scrnlib/screen.h"

#include <algorithm>

#include "SCRNDISP/library_format.h"
#include "pc/cp437.h"

namespace scrnlib {

std::string normal_name(std::string_view name) { return scrndisp::NormalScreenName(name); }

void check_name(std::string_view name) {
  std::string shown = pc::cp437_to_utf8(name);
  if (name.empty()) throw Error("the screen has no name");
  // One byte is one character in code page 437, so the byte count is the length.
  if (name.size() > kNameLength) {
    throw Error("name \"" + shown + "\" is longer than 8 characters");
  }
  if (name.front() == ' ' || name.back() == ' ') {
    throw Error("name \"" + shown + "\" begins or ends with a blank");
  }
  if (name.find('\0') != std::string_view::npos) {
    throw Error("name \"" + shown + "\" holds a 00h byte");
  }
}

bool valid_rows(int rows) { return scrndisp::ScreenRowsValid(rows); }

void check_screen(const Screen& s) {
  check_name(s.name);
  std::string who = "screen \"" + pc::cp437_to_utf8(s.name) + "\": ";
  if (s.effect < 0 || s.effect > 255) {
    throw Error(who + "effect " + std::to_string(s.effect) + " is not 0-255");
  }
  if (!valid_rows(s.rows)) {
    throw Error(who + "rows " + std::to_string(s.rows) + " is not 25, 43 or 50");
  }
  const Rect& r = s.rect;
  // Ordered corners make height and width at least 1, so the product in the cell count check is
  // positive and its cast to size_t keeps the value.
  if (r.top < 1 || r.left < 1 || r.top > r.bottom || r.left > r.right || r.bottom > s.rows ||
      r.right > kColumns) {
    throw Error(who + "rectangle " + std::to_string(r.top) + " " + std::to_string(r.left) + " " +
                std::to_string(r.bottom) + " " + std::to_string(r.right) + " is not within rows 1-" +
                std::to_string(s.rows) + " and columns 1-80");
  }
  if (s.cells.size() != static_cast<size_t>(r.height() * r.width())) {
    throw Error(who + "has " + std::to_string(s.cells.size()) + " cells for a rectangle of " +
                std::to_string(r.height() * r.width()));
  }
}

std::vector<Cell> full_screen(const Screen& s) {
  std::vector<Cell> out(static_cast<size_t>(s.rows) * kColumns, kBlankCell);
  const Rect& r = s.rect;
  for (int y = 0; y < r.height(); ++y) {
    for (int x = 0; x < r.width(); ++x) {
      // The rectangle counts from 1, the page from 0: with top 3 and left 5 the first cell lands
      // at 2 * 80 + 4 = 164.
      out[static_cast<size_t>(r.top - 1 + y) * kColumns + (r.left - 1 + x)] =
          s.cells[static_cast<size_t>(y) * r.width() + x];
    }
  }
  return out;
}

Screen composed(const std::vector<const Screen*>& layers) {
  if (layers.empty()) throw Error("nothing to compose");
  const Screen& last = *layers.back();
  std::vector<Cell> cells(static_cast<size_t>(last.rows) * kColumns, kBlankCell);
  for (const Screen* s : layers) {
    // The page is sized by the last layer, so a 50-row layer under a 25-row one could write past
    // its end.
    if (s->rows != last.rows) {
      throw Error("screen \"" + pc::cp437_to_utf8(s->name) + "\" wants " + std::to_string(s->rows) +
                  " rows, \"" + pc::cp437_to_utf8(last.name) + "\" " + std::to_string(last.rows));
    }
    // This also wipes the layers drawn so far, not just the area under this rectangle.
    if (scrndisp::EffectClears(s->effect)) std::fill(cells.begin(), cells.end(), kBlankCell);
    const Rect& r = s->rect;
    for (int y = 0; y < r.height(); ++y) {
      for (int x = 0; x < r.width(); ++x) {
        cells[static_cast<size_t>(r.top - 1 + y) * kColumns + (r.left - 1 + x)] =
            s->cells[static_cast<size_t>(y) * r.width() + x];
      }
    }
  }
  return Screen{last.name, last.effect, last.rows, Rect{1, 1, last.rows, kColumns}, std::move(cells), {}};
}

void put_press_key_line(Screen& full) {
  // 26 blanks, the text with its three leading blanks, 26 blanks: 80 columns.
  const std::string line = std::string(26, ' ') + "   Press Any Key To Continue" + std::string(26, ' ');
  // Zero-based index of the bottom row: for rows 1 to 25 it is 24, so the line starts at cell
  // 1920.
  const size_t row = static_cast<size_t>(full.rect.bottom - full.rect.top);
  for (size_t x = 0; x < line.size(); ++x) {
    full.cells[row * kColumns + x] = make_cell(static_cast<uint8_t>(line[x]), 0x0F);
  }
}

}  // namespace scrnlib
