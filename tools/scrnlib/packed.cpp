/*
 * Turns a rectangle of cells into run-length-coded words and back. The encoder takes the rectangle
 * as given; the decoder checks it first, because its area decides when decoding stops.
 */
#include "tools/scrnlib/packed.h"

#include <algorithm>
#include <string>

namespace scrnlib {

std::vector<uint8_t> encode_packed(const Rect& rect, std::span<const Cell> cells) {
  std::vector<uint8_t> out{static_cast<uint8_t>(rect.top), static_cast<uint8_t>(rect.left),
                           static_cast<uint8_t>(rect.bottom), static_cast<uint8_t>(rect.right)};
  auto word = [&out](Cell c) {
    out.push_back(cell_char(c));
    out.push_back(cell_attr(c));
  };
  for (size_t i = 0; i < cells.size();) {
    const Cell c = cells[i];
    size_t run = 1;
    while (run < kMaxRun && i + run < cells.size() && cells[i + run] == c) ++run;
    // The count is stored less one, so that 256 fits a byte: 300 equal cells become an escape with
    // 255, the cell, an escape with 43, the cell. A lone 07h cell needs an escape too, or the
    // decoder would take it for one.
    if (run >= 2 || cell_char(c) == kEscape) {
      word(make_cell(kEscape, static_cast<uint8_t>(run - 1)));
    }
    word(c);
    i += run >= 2 ? run : 1;
  }
  return out;
}

DecodedImage decode_packed(std::span<const uint8_t> image) {
  if (image.size() < 4) throw Error("the image is shorter than its 4-byte rectangle");
  DecodedImage d;
  d.rect = {image[0], image[1], image[2], image[3]};
  const Rect& r = d.rect;
  if (r.top < 1 || r.left < 1 || r.top > r.bottom || r.left > r.right || r.bottom > kColumns ||
      r.right > kColumns) {
    throw Error("the image's rectangle " + std::to_string(r.top) + " " + std::to_string(r.left) + " " +
                std::to_string(r.bottom) + " " + std::to_string(r.right) + " is not on a screen");
  }
  const size_t total = static_cast<size_t>(r.height()) * r.width();
  const size_t words = (image.size() - 4) / 2;
  d.cells.reserve(total);
  size_t at = 0;
  auto next_word = [&]() -> Cell {
    if (at == words) {
      throw Error("the image's coded cells end after " + std::to_string(d.cells.size()) + " of " +
                  std::to_string(total) + " cells");
    }
    const size_t b = 4 + 2 * at++;
    return make_cell(image[b], image[b + 1]);
  };
  while (d.cells.size() < total) {
    Cell c = next_word();
    size_t count = 1;
    if (cell_char(c) == kEscape) {
      count = size_t{cell_attr(c)} + 1;
      // Taken as it stands, even when its character is 07h; that is how a real 07h comes through.
      c = next_word();
    }
    // With 8 of 10 cells done, a count of 5 is cut to 2.
    count = std::min(count, total - d.cells.size());
    d.cells.insert(d.cells.end(), count, c);
  }
  return d;
}

}  // namespace scrnlib
