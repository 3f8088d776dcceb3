// The rasteriser against the console font's own bitmaps: cell geometry, the ninth dot,
// colours of the three display kinds, blink and the cursor.
#include "frontends/raster/raster.h"

#include <gtest/gtest.h>

#include <optional>

#include "pc/chips/adapter.h"

namespace frontends::raster {
namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kBlue{0x00, 0x00, 0xAA};
constexpr Rgb kBrown{0xAA, 0x55, 0x00};
constexpr Rgb kRed{0xAA, 0x00, 0x00};
constexpr Rgb kYellow{0xFF, 0xFF, 0x55};
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};
constexpr Rgb kLightGrey{0xAA, 0xAA, 0xAA};

uint16_t cell(uint8_t code, uint8_t attr) { return static_cast<uint16_t>(code | attr << 8); }

class RasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto font = Font::load(kDefaultFontPath);
    ASSERT_TRUE(font.ok()) << font.error();
    font_ = std::move(*font);
    ASSERT_TRUE(raster_.ok()) << raster_.error();
  }
  // One row of cells, colour unless told otherwise.
  Image row(std::vector<uint16_t> cells, pc::DisplayKind kind = pc::DisplayKind::colour,
            bool blink_on = true) {
    Image img;
    int n = static_cast<int>(cells.size());
    raster_.render_cells(cells, 1, n, kind, blink_on, img);
    return img;
  }
  // Whether dot (x, line) of cell `col` shows the foreground colour fg.
  static bool lit(const Image& img, int col, int x, int line, Rgb fg) {
    return img.at(col * kCellWidth + x, line) == fg;
  }
  static bool cell_is(const Image& img, int col, Rgb c) {
    for (int y = 0; y < kCellHeight; ++y)
      for (int x = 0; x < kCellWidth; ++x)
        if (img.at(col * kCellWidth + x, y) != c) return false;
    return true;
  }

  std::optional<Font> font_;
  Rasteriser raster_;
};

TEST_F(RasterTest, DefaultFontHasAGlyphForEveryCodeAndBlank00hAndFFh) {
  EXPECT_TRUE(font_->missing().empty());
  EXPECT_EQ(font_->glyph(0x00), Glyph{});
  EXPECT_EQ(font_->glyph(0xFF), Glyph{});
  Glyph block;
  block.fill(0xFF);
  EXPECT_EQ(font_->glyph(0xDB), block);  // the VGA's full block fills the whole 8x16 box
  EXPECT_NE(font_->glyph('A'), Glyph{});
  EXPECT_NE(font_->glyph('A'), font_->glyph('B'));
}

// Every code drawn white on blue between two black cells: its cell is exactly the font's
// 8 columns plus the ninth dot, and nothing reaches the neighbours.
TEST_F(RasterTest, EveryGlyphFillsExactlyItsNineDotCell) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    Image img = row({cell(' ', 0x00), cell(static_cast<uint8_t>(code), 0x1F), cell(' ', 0x00)});
    ASSERT_EQ(img.width, 3 * kCellWidth);
    ASSERT_EQ(img.height, kCellHeight);
    EXPECT_TRUE(cell_is(img, 0, kBlack));
    EXPECT_TRUE(cell_is(img, 2, kBlack));
    const Glyph& g = font_->glyph(static_cast<uint8_t>(code));
    bool line_drawing = code >= 0xC0 && code <= 0xDF;
    for (int line = 0; line < kCellHeight; ++line) {
      for (int x = 0; x < 8; ++x) {
        bool want = (g[line] >> (7 - x)) & 1;
        ASSERT_EQ(img.at(kCellWidth + x, line), want ? kWhite : kBlue) << "x " << x << " line " << line;
      }
      bool ninth = line_drawing && (g[line] & 1);
      ASSERT_EQ(img.at(kCellWidth + 8, line), ninth ? kWhite : kBlue) << "ninth dot, line " << line;
    }
  }
}

// The ninth dot repeats the eighth only for C0h-DFh, so horizontal lines join up while
// letters and shades keep a gap.
TEST_F(RasterTest, NinthDotContinuesOnlyLineDrawingCharacters) {
  struct Case {
    uint8_t code;
    int line;  // a scan line where the font lights the eighth dot (or not, for B3h)
    bool eighth_lit;
    bool ninth_lit;
  } cases[] = {
      {0xC4, 7, true, true},    // single horizontal line
      {0xCD, 5, true, true},    // double horizontal line
      {0xDB, 0, true, true},    // full block
      {0xDF, 0, true, true},    // upper half block
      {0xB3, 7, false, false},  // single vertical line: no dot to repeat
      {0xB2, 0, true, false},   // dark shade lies outside C0h-DFh
      {'M', 4, true, false},    // a letter touching the right edge
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code));
    Image img = row({cell(c.code, 0x0F), cell(c.code, 0x0F)});
    EXPECT_EQ(lit(img, 0, 7, c.line, kWhite), c.eighth_lit);
    EXPECT_EQ(lit(img, 0, 8, c.line, kWhite), c.ninth_lit);
  }
  // Two C4h in a row make one unbroken line 18 dots long.
  Image img = row({cell(0xC4, 0x07), cell(0xC4, 0x07)});
  for (int x = 0; x < 2 * kCellWidth; ++x) EXPECT_EQ(img.at(x, 7), kLightGrey) << x;
}

// Each attribute drawn as a full block (its foreground, where the glyph shows) and as a
// blank (its background).
TEST_F(RasterTest, AttributeColoursOfEachDisplayKind) {
  using K = pc::DisplayKind;
  const auto& p = vga_palette();
  struct Case {
    K kind;
    uint8_t attr;
    Rgb block, blank;
  } cases[] = {
      {K::colour, 0x1E, kYellow, kBlue},
      {K::colour, 0x06, kBrown, kBlack},
      {K::colour, 0x4F, kWhite, kRed},
      {K::colour, 0xC0, kBlack, kRed},  // bit 7 is blink, never a bright background
      {K::grey, 0x1E, grey_of(kYellow), grey_of(kBlue)},
      {K::grey, 0x06, Rgb{101, 101, 101}, kBlack},
      {K::mono_ttl, 0x07, kMonoNormal, kBlack},
      {K::mono_ttl, 0x0F, kMonoIntense, kBlack},
      {K::mono_ttl, 0x70, kBlack, kMonoNormal},   // reverse video
      {K::mono_ttl, 0x1E, kMonoIntense, kBlack},  // other backgrounds are black
      {K::mono_ttl, 0x00, kBlack, kBlack},        // the four invisible attributes
      {K::mono_ttl, 0x08, kBlack, kBlack},
      {K::mono_ttl, 0x80, kBlack, kBlack},
      {K::mono_ttl, 0x88, kBlack, kBlack},
      {K::mono_ttl, 0x40, kBlack, kBlack},
  };
  EXPECT_EQ(p[6], kBrown);
  for (const auto& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(static_cast<int>(c.kind)) + " attr " + std::to_string(c.attr));
    Image img = row({cell(0xDB, c.attr), cell(' ', c.attr)}, c.kind);
    EXPECT_TRUE(cell_is(img, 0, c.block));
    EXPECT_TRUE(cell_is(img, 1, c.blank));
  }
}

TEST_F(RasterTest, MonochromeUnderlineLightsTheBottomLineOnly) {
  struct Case {
    uint8_t attr;
    Rgb line;
  } cases[] = {{0x01, kMonoNormal}, {0x09, kMonoIntense}, {0x07, kBlack}, {0x70, kMonoNormal}};
  for (const auto& c : cases) {
    SCOPED_TRACE("attr " + std::to_string(c.attr));
    Image img = row({cell(' ', c.attr)}, pc::DisplayKind::mono_ttl);
    for (int x = 0; x < kCellWidth; ++x) EXPECT_EQ(img.at(x, kUnderlineLine), c.line);
    EXPECT_EQ(img.at(4, kUnderlineLine - 1), c.attr == 0x70 ? kMonoNormal : kBlack);
  }
  // Colour adapters have no underline: 01h is blue on black.
  Image img = row({cell(' ', 0x01)});
  EXPECT_TRUE(cell_is(img, 0, kBlack));
}

// In the off phase a blinking cell shows its background only; in the on phase it is drawn
// as usual.
TEST_F(RasterTest, BlinkOffHidesTheGlyph) {
  using K = pc::DisplayKind;
  struct Case {
    K kind;
    uint8_t attr;
    Rgb on, off;  // the full block in each phase
  } cases[] = {
      {K::colour, 0x9E, kYellow, kBlue},
      {K::colour, 0x1E, kYellow, kYellow},  // not blinking
      {K::mono_ttl, 0x87, kMonoNormal, kBlack},
      {K::mono_ttl, 0xF0, kBlack, kMonoNormal},  // blinking reverse video keeps its background
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("attr " + std::to_string(c.attr));
    EXPECT_TRUE(cell_is(row({cell(0xDB, c.attr)}, c.kind, true), 0, c.on));
    EXPECT_TRUE(cell_is(row({cell(0xDB, c.attr)}, c.kind, false), 0, c.off));
  }
  // A blinking underline goes with the glyph.
  Image img = row({cell(' ', 0x81)}, K::mono_ttl, false);
  EXPECT_TRUE(cell_is(img, 0, kBlack));
}

TEST_F(RasterTest, FrameSizeKindAndCursor) {
  pc::Frame frame;
  frame.rows = 50;
  frame.cells.assign(50 * 80, cell(' ', 0x07));
  frame.cursor_row = 49;
  frame.cursor_column = 79;
  frame.cursor_visible = true;
  Image img;
  raster_.render(frame, img);
  ASSERT_EQ(img.width, 720);
  ASSERT_EQ(img.height, 800);
  int x0 = 79 * kCellWidth, y0 = 49 * kCellHeight;
  for (int line = 0; line < kCellHeight; ++line) {
    bool cursor = line >= kCursorFirstLine && line <= kCursorLastLine;
    for (int x = 0; x < kCellWidth; ++x)
      EXPECT_EQ(img.at(x0 + x, y0 + line), cursor ? kLightGrey : kBlack) << x << "," << line;
  }
  raster_.render(frame, img, false);  // the frontend's cursor blink phase is off
  EXPECT_EQ(img.at(x0, y0 + kCursorFirstLine), kBlack);
  frame.cursor_visible = false;
  raster_.render(frame, img);
  EXPECT_EQ(img.at(x0, y0 + kCursorFirstLine), kBlack);

  // The frame's adapter decides the attribute meaning: 1Eh is yellow on blue in colour,
  // intense on black on a monochrome display.
  auto mda = pc::find_adapter("mda");
  ASSERT_TRUE(mda);
  frame.rows = 25;
  frame.cells.assign(25 * 80, cell(0xDB, 0x1E));
  frame.adapter = &*mda;
  raster_.render(frame, img);
  ASSERT_EQ(img.height, 400);
  EXPECT_EQ(img.at(0, 0), kMonoIntense);
  frame.adapter = &pc::default_adapter();
  raster_.render(frame, img);
  EXPECT_EQ(img.at(0, 0), kYellow);
}

TEST_F(RasterTest, ShortCellVectorDrawsTheRestBlack) {
  Image img;
  raster_.render_cells({cell(0xDB, 0x0F)}, 2, 80, pc::DisplayKind::colour, true, img);
  ASSERT_EQ(img.height, 32);
  EXPECT_EQ(img.at(0, 0), kWhite);
  EXPECT_EQ(img.at(719, 31), kBlack);
}

}  // namespace
}  // namespace frontends::raster
