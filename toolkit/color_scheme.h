// The record of display facts and attributes that boxes and menus draw with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace toolkit {

struct ColorScheme {
  int16_t monitor = 0;                 // the MonitorCode found at start-up
  std::array<int16_t, 7> attribute{};  // attribute 1 .. 7 at index 0 .. 6
  int16_t attr(int n) const { return attribute[static_cast<size_t>(n - 1)]; }
};

}  // namespace toolkit
