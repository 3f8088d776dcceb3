// PNG export: what is written decodes to the same pixels; failures leave nothing behind.
#include "frontends/raster/png_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "frontends/raster/screen_png.h"
#include "tests/support/temp_dir.h"

namespace frontends::raster {
namespace {

namespace fs = std::filesystem;

// Renders screens, writes them as PNG files in a temporary directory and reads them back to
// compare pixels. The directory listing is part of the result: after a success it holds just the
// target, and after a failure just what was there before. Each test gets its own directory from
// SetUp, so listings do not mix.
class PngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<test_support::TempDir>("qmr_png");
    dir_ = temp_->path();
    fs::create_directories(dir_);
    ASSERT_TRUE(raster_.ok()) << raster_.error();
  }
  void TearDown() override { temp_.reset(); }

  // A screen using every code and every attribute.
  static std::vector<uint16_t> busy_screen() {
    std::vector<uint16_t> cells(25 * 80);
    // The code is the low byte of i and the attribute is i * 7 modulo 256. As 7 is odd, 256
    // consecutive cells go through every attribute once; cell 3, for example, is 0x1503.
    for (size_t i = 0; i < cells.size(); ++i)
      cells[i] = static_cast<uint16_t>((i & 0xFF) | ((i * 7) & 0xFF) << 8);
    return cells;
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    // Directory order is unspecified, so comparing the result with a list is reliable only for at
    // most one entry, as in these tests.
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    return names;
  }

  std::unique_ptr<test_support::TempDir> temp_;
  fs::path dir_;
  Rasteriser raster_;
};

TEST_F(PngTest, WrittenFileDecodesToTheSamePixels) {
  Image img;
  raster_.render_cells(busy_screen(), 25, 80, pc::DisplayKind::colour, true, img);
  // Both passes write the same path, so the second also covers replacing an existing file. The
  // pixels must match with and without a stored alpha channel.
  for (bool alpha : {true, false}) {
    SCOPED_TRACE(alpha ? "RGBA" : "RGB");
    std::string path = (dir_ / "screen.png").string();
    auto written = write_png(img, path, alpha);
    ASSERT_TRUE(written.ok()) << written.error();
    auto back = read_png(path);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->width, 720);
    EXPECT_EQ(back->height, 400);
    EXPECT_TRUE(back->pixels == img.pixels);
    EXPECT_EQ(files(), std::vector<std::string>{"screen.png"});  // replaced, no temporary left
  }
}

TEST_F(PngTest, ScreenPngIsTheColourRenderingOfTheCells) {
  std::string path = (dir_ / "s.png").string();
  auto cells = busy_screen();
  // Attribute 9Eh is the blink bit plus yellow on blue, and DBh is the full block, so the top left
  // dot is yellow in the visible phase and would be blue in the hidden one.
  cells[0] = 0x9EDB;  // blinking: shown in its visible phase
  auto written = write_screen_png(cells, 25, path);
  ASSERT_TRUE(written.ok()) << written.error();
  Image want;
  raster_.render_cells(cells, 25, 80, pc::DisplayKind::colour, true, want);
  auto back = read_png(path);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_TRUE(back->pixels == want.pixels);
  EXPECT_EQ(back->at(0, 0), (Rgb{0xFF, 0xFF, 0x55}));
}

TEST_F(PngTest, FailuresAreReportedAndLeaveNothingBehind) {
  fs::create_directories(dir_ / "taken.png");
  Image img;
  raster_.render_cells(busy_screen(), 25, 80, pc::DisplayKind::colour, true, img);
  // The first path has no parent directory; the second names an existing directory, which must
  // survive, still empty.
  struct Case {
    std::string path;
  } cases[] = {{(dir_ / "no" / "such" / "dir.png").string()}, {(dir_ / "taken.png").string()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto written = write_png(img, c.path, false);
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().find("cannot write PNG " + c.path), std::string::npos) << written.error();
    EXPECT_EQ(files(), std::vector<std::string>{"taken.png"});
    EXPECT_TRUE(fs::is_empty(dir_ / "taken.png"));
  }
  EXPECT_FALSE(write_png(Image{}, (dir_ / "empty.png").string(), true).ok());
  EXPECT_FALSE(fs::exists(dir_ / "empty.png"));
}

TEST_F(PngTest, ScreenPngRejectsBadCellCountsAndFonts) {
  std::string path = (dir_ / "s.png").string();
  // 25 rows need 25 * 80 = 2000 cells, so 1999 is one short.
  auto short_cells = write_screen_png(std::vector<uint16_t>(1999), 25, path);
  ASSERT_FALSE(short_cells.ok());
  EXPECT_NE(short_cells.error().find("1999 cells"), std::string::npos) << short_cells.error();
  // No cells do match zero rows, so this must be refused for the row count itself.
  EXPECT_FALSE(write_screen_png({}, 0, path).ok());
  auto no_font = write_screen_png(busy_screen(), 25, path, (dir_ / "nofont").string());
  ASSERT_FALSE(no_font.ok());
  EXPECT_NE(no_font.error().find("nofont"), std::string::npos) << no_font.error();
  EXPECT_TRUE(files().empty());
}

TEST_F(PngTest, ReadingANonPngIsAnError) {
  std::ofstream((dir_ / "x.png").string()) << "plain text";
  auto img = read_png((dir_ / "x.png").string());
  ASSERT_FALSE(img.ok());
  EXPECT_FALSE(img.error().empty());
}

}  // namespace
}  // namespace frontends::raster
