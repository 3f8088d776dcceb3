// qmr92_icon: the desktop icon, drawn at build time from one of the card's own pictures. A
// rectangle of a screen source is rasterised as a VGA shows it, its black made transparent,
// centred on a square and scaled to the icon's size by area averaging.
// Usage: qmr92_icon SOURCE.scr TOP LEFT BOTTOM RIGHT SIZE OUT.png (cells 1-based, inclusive)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "frontends/raster/png_file.h"
#include "frontends/raster/raster.h"
#include "tools/scrnlib/file_io.h"
#include "tools/scrnlib/screen.h"
#include "tools/scrnlib/source.h"

namespace {

using frontends::raster::Image;

struct Premultiplied {
  double r = 0, g = 0, b = 0, a = 0;
};

// The picture on a transparent square of its longer side, black as transparent.
std::vector<Premultiplied> on_square(const Image& picture, int& side) {
  side = std::max(picture.width, picture.height);
  std::vector<Premultiplied> square(static_cast<size_t>(side) * side);
  const int dx = (side - picture.width) / 2, dy = (side - picture.height) / 2;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      frontends::raster::Rgb c = picture.at(x, y);
      if (c == frontends::raster::Rgb{0, 0, 0}) continue;
      square[static_cast<size_t>(y + dy) * side + x + dx] = {c.r / 255.0, c.g / 255.0, c.b / 255.0, 1.0};
    }
  return square;
}

// Each output pixel the average of the source area it covers, partly covered pixels weighed
// by their share.
Image scaled(const std::vector<Premultiplied>& square, int side, int size) {
  Image out;
  out.width = out.height = size;
  out.pixels.resize(static_cast<size_t>(size) * size);
  const double step = static_cast<double>(side) / size;
  for (int oy = 0; oy < size; ++oy)
    for (int ox = 0; ox < size; ++ox) {
      Premultiplied sum;
      const double x0 = ox * step, x1 = x0 + step, y0 = oy * step, y1 = y0 + step;
      for (int y = static_cast<int>(y0); y < std::min<double>(y1, side); ++y) {
        const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (int x = static_cast<int>(x0); x < std::min<double>(x1, side); ++x) {
          const double w = wy * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
          const Premultiplied& p = square[static_cast<size_t>(y) * side + x];
          sum.r += w * p.r, sum.g += w * p.g, sum.b += w * p.b, sum.a += w * p.a;
        }
      }
      const double area = step * step;
      const double a = sum.a / area;
      auto channel = [&](double v) {
        return static_cast<uint8_t>(a > 0 ? std::clamp(v / sum.a * 255.0 + 0.5, 0.0, 255.0) : 0);
      };
      const uint8_t bytes[4] = {channel(sum.r), channel(sum.g), channel(sum.b),
                                static_cast<uint8_t>(std::clamp(a * 255.0 + 0.5, 0.0, 255.0))};
      uint8_t* px = reinterpret_cast<uint8_t*>(&out.pixels[static_cast<size_t>(oy) * size + ox]);
      std::copy(bytes, bytes + 4, px);
    }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: qmr92_icon SOURCE.scr TOP LEFT BOTTOM RIGHT SIZE OUT.png\n");
    return 2;
  }
  try {
    const std::vector<uint8_t> bytes = scrnlib::read_file(argv[1]);
    const scrnlib::Screen screen = scrnlib::parse_source(std::string(bytes.begin(), bytes.end()), argv[1]);
    const int top = std::atoi(argv[2]), left = std::atoi(argv[3]), bottom = std::atoi(argv[4]),
              right = std::atoi(argv[5]), size = std::atoi(argv[6]);
    if (top < 1 || left < 1 || bottom > screen.rows || right > 80 || top > bottom || left > right ||
        size < 1 || size > 1024) {
      std::fprintf(stderr, "qmr92_icon: the rectangle or the size is out of range\n");
      return 2;
    }
    const std::vector<scrnlib::Cell> full = scrnlib::full_screen(screen);
    std::vector<uint16_t> cells;
    for (int row = top; row <= bottom; ++row)
      for (int column = left; column <= right; ++column)
        cells.push_back(full[static_cast<size_t>(row - 1) * 80 + column - 1]);
    frontends::raster::Rasteriser raster;
    if (!raster.ok()) {
      std::fprintf(stderr, "qmr92_icon: %s\n", raster.error().c_str());
      return 1;
    }
    Image picture;
    raster.render_cells(cells, bottom - top + 1, right - left + 1, pc::DisplayKind::colour, true, picture);
    int side = 0;
    const std::vector<Premultiplied> square = on_square(picture, side);
    if (auto written = frontends::raster::write_png(scaled(square, side, size), argv[7], true); !written) {
      std::fprintf(stderr, "qmr92_icon: %s\n", written.error().c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qmr92_icon: %s\n", e.what());
    return 1;
  }
  return 0;
}
