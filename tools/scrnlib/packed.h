// The PackedImage: four bytes top, left, bottom, right, then run-length-coded cells.
//
// The cells are 16-bit words, character byte first. A word whose character is 07h is an escape:
// its attribute byte is a repeat count and the word after it is the cell, written count + 1
// times. Runs may continue across the end of a row; a real 07h character is coded as an escape
// with count 0.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/scrnlib/screen.h"

namespace scrnlib {

inline constexpr uint8_t kEscape = 0x07;
inline constexpr int kMaxRun = 256;

// Codes the cells of the rectangle (rect.height() x rect.width() of them): any run of two or
// more equal cells, up to 256 a run, becomes an escape. The result is a whole number of words.
std::vector<uint8_t> encode_packed(const Rect& rect, std::span<const Cell> cells);

struct DecodedImage {
  Rect rect;
  std::vector<Cell> cells;
};

// Decodes an image held in `image` and nothing beyond it. Throws Error for a rectangle that is
// not 1 <= top <= bottom <= 80, 1 <= left <= right <= 80, or coded cells that end before the
// rectangle is full. As on the card, a last run that overflows the rectangle is cut at its end
// and words after the last cell are not read.
DecodedImage decode_packed(std::span<const uint8_t> image);

}  // namespace scrnlib
