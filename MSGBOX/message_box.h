// A notice in a centred box with a double-line frame and a drop shadow.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/console.h"
#include "toolkit/color_scheme.h"
#include "toolkit/video.h"

namespace msgbox {

// Draws the box with its top frame line on the cursor's row and returns at once; the
// cursor is left at the first column of the bottom frame line.
void MessageBox(toolkit::Video& video, runtime::Console& console, const std::string& message, int16_t width,
                const toolkit::ColorScheme& scheme);

}  // namespace msgbox
