// A screen of the card as a PNG picture: what `scrnlib extract ... -o X.png` and the
// gallery write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontends/raster/font.h"
#include "pc/result.h"

namespace frontends::raster {

// rows x 80 cells (character | attribute << 8) as a colour VGA shows them, blinking cells
// in their visible phase, no cursor; an RGB PNG of 720 x rows*16. It fails for cells that do
// not fill rows x 80, an unreadable font or an unwritable path.
host::Result<void> write_screen_png(const std::vector<uint16_t>& cells, int rows, const std::string& path,
                                    const std::string& font_path = kDefaultFontPath);

}  // namespace frontends::raster
