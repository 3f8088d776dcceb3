// Helpers of the screen module: band buffer addressing and the byte split of image words.
#pragma once

#include <cstdint>
#include <span>

namespace scrndisp {

// The two bytes of a word as the library's reader takes them: remainder and quotient of a
// division by 256 that truncates toward zero (exact for every value the format allows).
inline int16_t LowByte(uint16_t word) { return static_cast<int16_t>(static_cast<int16_t>(word) % 256); }
inline int16_t HighByte(uint16_t word) { return static_cast<int16_t>(static_cast<int16_t>(word) / 256); }

// The band from cell (r, c) on; empty where that cell lies outside the buffer.
inline std::span<const uint16_t> BandCell(std::span<const uint16_t> band, int16_t start, int r, int c) {
  long index = static_cast<long>(start) + static_cast<long>(r - 1) * 80 + (c - 1);
  if (index < 0 || static_cast<unsigned long>(index) > band.size()) return {};
  return band.subspan(static_cast<size_t>(index));
}

}  // namespace scrndisp
