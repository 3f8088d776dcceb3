// The record of display facts and attributes that boxes and menus draw with.
#pragma once

#include <array>
#include <cstdint>

namespace qmr92 {

struct ColorScheme {
  int16_t monitor = 0;                // the MonitorCode found at start-up
  std::array<int16_t, 7> attribute{};  // attribute 1 .. 7 at index 0 .. 6
  int16_t attr(int n) const { return attribute[static_cast<size_t>(n - 1)]; }
};

inline constexpr std::array<int16_t, 7> kColorSet = {0x30, 0x31, 0x31, 0x34, 0x1E, 0x40, 0x1E};
inline constexpr std::array<int16_t, 7> kMonochromeSet = {0x70, 0x70, 0x70, 0x70, 0x0F, 0x50, 0x07};
inline constexpr std::array<int16_t, 7> kWorkingSet = {0x4F, 0x42, 0x4A, 0x34, 0x2F, 0x24, 0x27};

}  // namespace qmr92
