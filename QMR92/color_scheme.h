// The card's three attribute sets for the boxes and the menu.
#pragma once

#include <array>
#include <cstdint>

#include "toolkit/color_scheme.h"

namespace qmr92 {

using toolkit::ColorScheme;

inline constexpr std::array<int16_t, 7> kColorSet = {0x30, 0x31, 0x31, 0x34, 0x1E, 0x40, 0x1E};
inline constexpr std::array<int16_t, 7> kMonochromeSet = {0x70, 0x70, 0x70, 0x70, 0x0F, 0x50, 0x07};
inline constexpr std::array<int16_t, 7> kWorkingSet = {0x4F, 0x42, 0x4A, 0x34, 0x2F, 0x24, 0x27};

}  // namespace qmr92
