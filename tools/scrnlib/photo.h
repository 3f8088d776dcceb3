// Photos as text pictures: a PNG or JPEG fitted to a rectangle of the 4:3 text screen and
// drawn with code page 437's blocks, half blocks and shades in the text mode's colours (the
// VGA's 16 as foreground, its 8 as background, blink off). libchafa chooses the glyph of each
// cell; the colours are then fitted in the VGA's own palette.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tools/scrnlib/interchange.h"
#include "tools/scrnlib/screen.h"

namespace scrnlib {

// Pad: the whole photo, black round it. Crop: the rectangle filled, the photo's overhanging
// edges cut off.
enum class Fit { pad, crop };

// "pad" or "crop".
bool parse_fit(std::string_view text, Fit& fit);

struct PhotoOptions {
  ImportOptions import;  // name, effect, rows (default 25)
  Fit fit = Fit::pad;
  // Where the picture goes: the whole screen of its rows when unset.
  std::optional<Rect> place;
};

// The photo as a screen. Throws Error with one line for a file that is not a PNG or JPEG,
// is damaged or truncated, or is too large (checked from its header, before decoding).
Screen import_photo(std::span<const uint8_t> file, const PhotoOptions& options);

}  // namespace scrnlib
