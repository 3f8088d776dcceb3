// Helpers of the screen module: band buffer addressing.
#pragma once

#include <cstdint>
#include <span>

namespace scrndisp {

// The band from cell (r, c) on; empty where that cell lies outside the buffer.
inline std::span<const uint16_t> BandCell(std::span<const uint16_t> band, int16_t start, int r, int c) {
  long index = static_cast<long>(start) + static_cast<long>(r - 1) * 80 + (c - 1);
  if (index < 0 || static_cast<unsigned long>(index) > band.size()) return {};
  return band.subspan(static_cast<size_t>(index));
}

}  // namespace scrndisp
