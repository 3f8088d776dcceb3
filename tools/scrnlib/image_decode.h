// PNG (libpng) and JPEG (libjpeg-turbo) pictures, decoded a row at a time, so that a photo of
// many megapixels costs a row or two of memory beside its file. The header's size is checked
// before a pixel is decoded.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace scrnlib {

struct PixelSize {
  int width = 0;
  int height = 0;
};

// Pictures larger than this are refused from their header: a photo from any camera fits.
inline constexpr int kMaxImageSide = 20000;
inline constexpr int64_t kMaxImagePixels = 50'000'000;
// An interlaced PNG is decoded whole before its rows can be given out.
inline constexpr int64_t kMaxInterlacedPixels = 16'000'000;

struct ImageRows {
  // Told the picture's size from its header, answers the least size it needs: a JPEG is then
  // decoded at 1/2, 1/4 or 1/8 where that still gives it.
  std::function<PixelSize(PixelSize)> wanted;
  // The size the rows come at.
  std::function<void(PixelSize)> begin;
  // Each row, top to bottom: width pixels of 8-bit R, G, B, A.
  std::function<void(const uint8_t*)> row;
};

// True when the bytes start as a PNG or a JPEG file does.
bool looks_like_image(std::span<const uint8_t> file);

// Decodes a PNG or JPEG file (told apart by their signatures). Throws Error with one line for
// anything that is not one, a damaged or truncated file, or a picture beyond the limits above.
void decode_image(std::span<const uint8_t> file, const ImageRows& out);

}  // namespace scrnlib
