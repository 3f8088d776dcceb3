// PNG files of rasterised screens (libpng).
#pragma once

#include <string>

#include "frontends/raster/raster.h"
#include "pc/result.h"

namespace frontends::raster {

// Writes the image as an 8-bit RGBA (with_alpha) or RGB PNG. The file appears whole or not
// at all: it is written under a temporary name beside the target and renamed over it.
// Any failure is a message naming the path; nothing is left behind then.
host::Result<void> write_png(const Image& image, const std::string& path, bool with_alpha);
// Reads any PNG as 8-bit RGBA.
host::Result<Image> read_png(const std::string& path);

}  // namespace frontends::raster
