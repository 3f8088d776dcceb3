// Photos as text pictures: they look like the photo, in the text mode's means only, and bad
// files are refused from their header or at the first damage.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include <zlib.h>

#include "frontends/raster/png_file.h"
#include "frontends/raster/raster.h"
#include "tests/scrnlib/photo_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/scrnlib/file_io.h"
#include "tools/scrnlib/photo.h"
#include "tools/scrnlib/source.h"

namespace scrnlib {
namespace {

using frontends::raster::Image;

Image rasterised(const Screen& s) {
  frontends::raster::Rasteriser raster;
  EXPECT_TRUE(raster.ok()) << raster.error();
  Image out;
  raster.render_cells(full_screen(s), s.rows, kColumns, pc::DisplayKind::colour, true, out);
  return out;
}

Screen imported(const test_support::TempDir& dir, const std::string& file, Fit fit = Fit::pad) {
  return import_photo(read_file(dir / file), {{"PHOTO", 0, std::nullopt}, fit, std::nullopt});
}

// The text picture follows the photo, from a PNG and from a JPEG alike, drawn with blocks,
// half blocks and shades only, in attributes without blink.
TEST(Photo, LooksLikeThePhotoInTheTextModesMeans) {
  test_support::TempDir dir("photo");
  const Image photo = photo_test::scene(800, 600);
  ASSERT_TRUE(frontends::raster::write_png(photo, dir / "scene.png", false));
  ASSERT_TRUE(photo_test::write_jpeg(photo, dir / "scene.jpg"));
  const std::set<uint8_t> glyphs = {0x20, 0xDB, 0xDF, 0xDC, 0xDD, 0xDE, 0xB0, 0xB1, 0xB2};
  for (const char* file : {"scene.png", "scene.jpg"}) {
    const Screen s = imported(dir, file);
    EXPECT_EQ(s.rect, (Rect{1, 1, 25, 80})) << file;
    EXPECT_EQ(s.rows, 25);
    for (Cell c : s.cells) {
      ASSERT_TRUE(glyphs.count(cell_char(c))) << file << ": glyph " << int(cell_char(c));
      ASSERT_EQ(cell_attr(c) & 0x80, 0) << file << ": blink";
    }
    const Image screen = rasterised(s);
    const photo_test::Likeness like = photo_test::likeness(photo, screen);
    EXPECT_LT(like.mean_error, 32) << file;
    EXPECT_GT(like.correlation, 0.95) << file;
    // The bauble is red where it is, the tree green and the ground white (half-cells' means).
    const auto halves = photo_test::block_means(screen, 80, 50);
    auto at = [&](double u, double v) {
      return halves[static_cast<size_t>(v * 50) * 80 + static_cast<size_t>(u * 80)];
    };
    const auto bauble = at(0.56, 0.55), tree = at(0.45, 0.6), ground = at(0.1, 0.9);
    EXPECT_GT(bauble[0], 2 * bauble[1]) << file;
    EXPECT_GT(tree[1], 2 * tree[0]) << file;
    EXPECT_GT(ground[0] + ground[1] + ground[2], 600) << file;
    // An ordinary screen source, read back as it was written.
    EXPECT_EQ(parse_source(format_source(s), file), s) << file;
  }
}

// Pad keeps all of a photo of another shape, black round it; crop fills the screen.
TEST(Photo, PadsOrCropsToTheFourByThreeScreen) {
  test_support::TempDir dir("photo");
  struct Case {
    int width, height;
    Fit fit;
    int black_rows_top, black_columns_left;  // whole rows / columns of black cells
  };
  const Case cases[] = {
      {1600, 600, Fit::pad, 6, 0},   // 8:3 on 4:3: the picture is half the height
      {600, 1600, Fit::pad, 0, 28},  // 3:8: 22.5 of the 80 columns in the middle
      {1600, 600, Fit::crop, 0, 0}, {600, 1600, Fit::crop, 0, 0},
      {40, 30, Fit::pad, 0, 0},  // smaller than the screen: enlarged
  };
  for (const Case& c : cases) {
    Image white;
    white.width = c.width;
    white.height = c.height;
    white.pixels.assign(static_cast<size_t>(c.width) * c.height,
                        frontends::raster::pack_pixel({255, 255, 255}));
    ASSERT_TRUE(frontends::raster::write_png(white, dir / "white.png", false));
    const Screen s = imported(dir, "white.png", c.fit);
    auto black = [&](int row, int column) {
      Cell cell = s.cells[static_cast<size_t>(row - 1) * 80 + column - 1];
      return cell_attr(cell) == 0 && cell_char(cell) == 0x20;
    };
    auto white_cell = [&](int row, int column) {
      Cell cell = s.cells[static_cast<size_t>(row - 1) * 80 + column - 1];
      return cell_char(cell) == 0xDB && (cell_attr(cell) & 0x0F) == 0x0F;
    };
    std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
    int rows = 0, columns = 0;
    while (rows < 25 && [&] {
      for (int col = 1; col <= 80; ++col)
        if (!black(rows + 1, col)) return false;
      return true;
    }())
      ++rows;
    while (columns < 80 && [&] {
      for (int row = 1; row <= 25; ++row)
        if (!black(row, columns + 1)) return false;
      return true;
    }())
      ++columns;
    EXPECT_EQ(rows, c.black_rows_top) << what;
    EXPECT_EQ(columns, c.black_columns_left) << what;
    EXPECT_TRUE(white_cell(13, 40)) << what;
  }
}

// Bad files: one line naming the trouble, found before any large allocation.
TEST(Photo, RefusesWhatIsNoPhotoOrTooLarge) {
  test_support::TempDir dir("photo");
  const Image photo = photo_test::scene(320, 240);
  ASSERT_TRUE(frontends::raster::write_png(photo, dir / "ok.png", false));
  ASSERT_TRUE(photo_test::write_jpeg(photo, dir / "ok.jpg"));
  const std::vector<uint8_t> png = read_file(dir / "ok.png"), jpeg = read_file(dir / "ok.jpg");
  // A PNG header of 50000 x 50000 pixels, its pixels missing.
  std::vector<uint8_t> huge = png;
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) huge[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  put32(16, 50000);
  put32(20, 50000);
  put32(29, static_cast<uint32_t>(crc32(0, huge.data() + 12, 17)));  // the header's checksum
  struct Case {
    std::vector<uint8_t> bytes;
    std::string says;
  };
  std::vector<Case> cases = {
      {{'h', 'e', 'l', 'l', 'o'}, "not a PNG or JPEG picture"},
      {{}, "not a PNG or JPEG picture"},
      {std::vector<uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2)), "truncated"},
      {std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2)), "truncated"},
      {std::vector<uint8_t>(png.begin(), png.begin() + 20), "PNG"},
      {huge, "50000"},
  };
  for (const Case& c : cases) {
    try {
      import_photo(c.bytes, {{"PHOTO", 0, std::nullopt}, Fit::pad, std::nullopt});
      ADD_FAILURE() << "accepted: " << c.says;
    } catch (const Error& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace scrnlib
