// A generated photo for the photo tests (a night sky, a tree, a bauble, snow), written as PNG
// or JPEG, and how close a text picture looks to it: per half-cell colour error and the
// correlation of brightness, measured on the rasteriser's picture of the screen.
#pragma once

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "frontends/raster/png_file.h"
#include "frontends/raster/raster.h"

namespace photo_test {

using frontends::raster::Image;
using frontends::raster::Rgb;

inline void put(Image& image, int x, int y, Rgb c) {
  if (x >= 0 && y >= 0 && x < image.width && y < image.height)
    image.pixels[static_cast<size_t>(y) * image.width + x] = frontends::raster::pack_pixel(c);
}

// width x height, 4:3 or not: the scene scales with the picture.
inline Image scene(int width, int height) {
  Image im;
  im.width = width;
  im.height = height;
  im.pixels.resize(static_cast<size_t>(width) * height);
  auto fx = [&](double u) { return u * width; };
  auto fy = [&](double v) { return v * height; };
  const double horizon = 0.7;
  for (int y = 0; y < height; ++y) {
    const double v = (y + 0.5) / height;
    for (int x = 0; x < width; ++x) {
      Rgb c;
      if (v < horizon) {  // the sky: deep blue at the top, lighter at the horizon
        const double t = v / horizon;
        c = {static_cast<uint8_t>(10 + 70 * t), static_cast<uint8_t>(20 + 110 * t),
             static_cast<uint8_t>(70 + 140 * t)};
      } else {
        c = {232, 238, 248};  // snow on the ground
      }
      put(im, x, y, c);
    }
  }
  // The tree: a green triangle on a brown trunk.
  for (int y = static_cast<int>(fy(0.2)); y < fy(0.74); ++y) {
    const double half = (y - fy(0.2)) / (fy(0.74) - fy(0.2)) * fx(0.22);
    for (int x = static_cast<int>(fx(0.5) - half); x < fx(0.5) + half; ++x) put(im, x, y, {20, 110, 40});
  }
  for (int y = static_cast<int>(fy(0.74)); y < fy(0.84); ++y)
    for (int x = static_cast<int>(fx(0.47)); x < fx(0.53); ++x) put(im, x, y, {100, 55, 20});
  // A red bauble on it.
  const double bx = fx(0.56), by = fy(0.55), radius = fx(0.045);
  for (int y = static_cast<int>(by - radius); y <= by + radius; ++y)
    for (int x = static_cast<int>(bx - radius); x <= bx + radius; ++x)
      if ((x - bx) * (x - bx) + (y - by) * (y - by) <= radius * radius) put(im, x, y, {210, 25, 35});
  // Snowflakes in the sky, the same every time.
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  const int flake = std::max(1, width / 150);
  for (int i = 0; i < 60; ++i) {
    const int cx = static_cast<int>(next() % static_cast<uint32_t>(width));
    const int cy = static_cast<int>(next() % static_cast<uint32_t>(fy(0.6)));
    for (int y = cy - flake; y <= cy + flake; ++y)
      for (int x = cx - flake; x <= cx + flake; ++x) put(im, x, y, {250, 250, 255});
  }
  return im;
}

inline bool write_jpeg(const Image& image, const std::string& path, int quality = 90) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = static_cast<JDIMENSION>(image.width);
  c.image_height = static_cast<JDIMENSION>(image.height);
  c.input_components = 4;
  c.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row =
        const_cast<uint8_t*>(image.bytes()) + static_cast<size_t>(c.next_scanline) * image.width * 4;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return std::fclose(f) == 0;
}

// The mean colour of each of the columns x rows rectangles of a picture, row after row.
inline std::vector<std::array<double, 3>> block_means(const Image& im, int columns, int rows) {
  std::vector<std::array<double, 3>> out(static_cast<size_t>(columns) * rows);
  for (int by = 0; by < rows; ++by)
    for (int bx = 0; bx < columns; ++bx) {
      const int x0 = bx * im.width / columns, x1 = (bx + 1) * im.width / columns;
      const int y0 = by * im.height / rows, y1 = (by + 1) * im.height / rows;
      std::array<double, 3> sum{};
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          Rgb c = im.at(x, y);
          sum[0] += c.r;
          sum[1] += c.g;
          sum[2] += c.b;
        }
      const double n = static_cast<double>((x1 - x0) * (y1 - y0));
      out[static_cast<size_t>(by) * columns + bx] = {sum[0] / n, sum[1] / n, sum[2] / n};
    }
  return out;
}

struct Likeness {
  double mean_error;   // mean distance in RGB (0-441) between the half-cells' mean colours
  double correlation;  // of the half-cells' brightness
};

// Compares the rasterised screen with the photo it was made from, half-cell by half-cell of
// the 80 x 25 screen (the photo spread over the 4:3 screen, as a 4:3 photo is).
inline Likeness likeness(const Image& photo, const Image& screen) {
  auto a = block_means(photo, 80, 50), b = block_means(screen, 80, 50);
  auto luma = [](const std::array<double, 3>& c) { return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]; };
  double error = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    error += std::sqrt(std::pow(a[i][0] - b[i][0], 2) + std::pow(a[i][1] - b[i][1], 2) +
                       std::pow(a[i][2] - b[i][2], 2));
    const double la = luma(a[i]), lb = luma(b[i]);
    sa += la, sb += lb, saa += la * la, sbb += lb * lb, sab += la * lb;
  }
  const double n = static_cast<double>(a.size());
  const double cov = sab / n - sa / n * sb / n;
  const double va = saa / n - sa / n * sa / n, vb = sbb / n - sb / n * sb / n;
  return {error / n, cov / std::sqrt(va * vb)};
}

}  // namespace photo_test
