// The desktop icon as the build draws it from the card's star picture.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "frontends/raster/png_file.h"

namespace {

struct Coverage {
  double alpha = 0;  // mean opacity
  double red = 0;    // mean of red x opacity
};

// Each pixel is read as four bytes in memory order, red first and opacity last. Red is weighted by
// opacity, so a transparent pixel adds nothing whatever its colour bytes: red 255 at opacity 51
// adds 0.2. The image must hold at least one pixel, as both sums are divided by the count.
Coverage coverage(const frontends::raster::Image& image) {
  Coverage c;
  for (uint32_t p : image.pixels) {
    const auto* b = reinterpret_cast<const uint8_t*>(&p);
    c.alpha += b[3] / 255.0;
    c.red += b[0] / 255.0 * b[3] / 255.0;
  }
  c.alpha /= static_cast<double>(image.pixels.size());
  c.red /= static_cast<double>(image.pixels.size());
  return c;
}

TEST(Icon, EachSizeIsTheStarOnTransparencyWithTheSameCoverage) {
  std::optional<Coverage> largest;
  // The largest size comes first because its coverage becomes the reference for the two after it.
  for (int size : {256, 128, 48}) {
    const std::string path =
        QMR92_BUILD_DIR "/icons/" + std::to_string(size) + "x" + std::to_string(size) + "/qmr92.png";
    auto read = frontends::raster::read_png(path);
    ASSERT_TRUE(read.ok()) << read.error();
    const frontends::raster::Image& icon = *read;
    EXPECT_EQ(icon.width, size);
    EXPECT_EQ(icon.height, size);
    const auto* corner = reinterpret_cast<const uint8_t*>(&icon.pixels[0]);
    EXPECT_EQ(corner[3], 0) << size << ": the picture's black is transparent";
    const auto* centre =
        reinterpret_cast<const uint8_t*>(&icon.pixels[static_cast<size_t>(size / 2) * size + size / 2]);
    EXPECT_EQ(centre[3], 255) << size;
    // The sum can reach 510, so passing 400 takes at least 146 from red and from green; neither is
    // enough alone.
    EXPECT_GT(centre[0] + centre[1], 400) << size << ": the star's bright middle";
    // Area averaging keeps what the picture covers, whatever the size.
    Coverage c = coverage(icon);
    EXPECT_GT(c.alpha, 0.2);
    if (!largest) largest = c;
    EXPECT_NEAR(c.alpha, largest->alpha, 0.02) << size;
    EXPECT_NEAR(c.red, largest->red, 0.02) << size;
  }
}

}  // namespace
