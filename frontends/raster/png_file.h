// PNG files of rasterised screens (libpng).
#pragma once

#include <string>

#include "frontends/raster/raster.h"

namespace frontends::raster {

// Writes the image as an 8-bit RGBA (with_alpha) or RGB PNG. The file appears whole or not
// at all: it is written under a temporary name beside the target and renamed over it.
// False with a message naming the path on any failure; nothing is left behind then.
bool write_png(const Image& image, const std::string& path, bool with_alpha, std::string& error);
// Reads any PNG as 8-bit RGBA.
bool read_png(const std::string& path, Image& out, std::string& error);

}  // namespace frontends::raster
