// Loading console fonts: the Unicode table decides which glyph a code gets; bad files are
// clear errors.
#include "frontends/raster/font.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "frontends/raster/raster.h"
#include "tests/support/temp_dir.h"

namespace frontends::raster {
namespace {

using Bytes = std::vector<uint8_t>;

// A PSF1 font of 256 glyphs where every line of glyph i is the byte i.
Bytes psf1(bool with_table) {
  Bytes d = {0x36, 0x04, static_cast<uint8_t>(with_table ? 0x02 : 0x00), 16};
  for (int g = 0; g < 256; ++g) d.insert(d.end(), 16, static_cast<uint8_t>(g));
  return d;
}

Bytes gzip(const Bytes& in) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(in.size() + 1024);
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(out.size() - zs.avail_out);
  deflateEnd(&zs);
  return out;
}

void put32(Bytes& d, uint32_t v) {
  for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A PSF2 font of three glyphs (lines 0x11, 0x22, 0x33) and a UTF-8 table: glyph 0 draws
// 'A', glyph 1 draws U+2500 and, after a sequence marker, a combining pair that must not
// count, glyph 2 draws U+FFFD.
Bytes psf2_with_table(uint32_t width = 8) {
  Bytes d;
  put32(d, 0x864AB572);
  put32(d, 0);
  put32(d, 32);
  put32(d, 1);
  put32(d, 3);
  put32(d, 16);
  put32(d, 16);
  put32(d, width);
  for (uint8_t b : {0x11, 0x22, 0x33}) d.insert(d.end(), 16, b);
  for (uint8_t b : {0x41, 0xFF, 0xE2, 0x94, 0x80, 0xFE, 0x42, 0xCC, 0x81, 0xFF, 0xEF, 0xBF, 0xBD, 0xFF})
    d.push_back(b);
  return d;
}

Glyph lines_of(uint8_t b) {
  Glyph g;
  g.fill(b);
  return g;
}

TEST(FontTest, WithoutATableGlyphsAreInCodePageOrder) {
  test_support::TempDir temp("qmr_font");
  temp.write("rom.psf.gz", gzip(psf1(false)));
  auto font = Font::load((temp / "rom.psf.gz").string());
  ASSERT_TRUE(font.ok()) << font.error();
  EXPECT_EQ(font->glyph('A'), lines_of('A'));
  EXPECT_EQ(font->glyph(0xC4), lines_of(0xC4));
  EXPECT_EQ(font->glyph(0x00), Glyph{});  // blank on a PC whatever the font holds
  EXPECT_EQ(font->glyph(0xFF), Glyph{});
  EXPECT_TRUE(font->missing().empty());
}

TEST(FontTest, TableMapsCodePointsNotPositions) {
  auto font = Font::parse(psf2_with_table(), "t.psf");
  ASSERT_TRUE(font.ok()) << font.error();
  EXPECT_EQ(font->glyph('A'), lines_of(0x11));
  EXPECT_EQ(font->glyph(0xC4), lines_of(0x22));  // U+2500, the single horizontal line
  // 'B' occurs only inside a combining sequence: it falls back to the replacement glyph.
  EXPECT_EQ(font->glyph('B'), lines_of(0x33));
  EXPECT_EQ(font->missing().size(), 252u);  // all but 00h, FFh, 'A' and C4h
}

TEST(FontTest, BadFilesAreErrorsNamingTheFile) {
  Bytes truncated_table = psf1(true);
  truncated_table.insert(truncated_table.end(), {0x41, 0x00, 0xFF, 0xFF});
  Bytes short_gzip = gzip(psf1(false));
  short_gzip.resize(short_gzip.size() / 2);
  Bytes glyphs_cut = psf1(false);
  glyphs_cut.resize(1000);
  Bytes psf2_cut = psf2_with_table();
  psf2_cut.pop_back();
  Bytes bad_utf8 = psf2_with_table();
  bad_utf8[32 + 48] = 0xC3;  // a lead byte followed by FFh
  struct Case {
    const char* what;
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"empty", {}, "not a PSF console font"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "not a PSF console font"},
      {"8x8 PSF1", {0x36, 0x04, 0x00, 8}, "not 16"},
      {"short header", {0x36, 0x04, 0x00}, "truncated header"},
      {"cut glyphs", glyphs_cut, "truncated glyph data"},
      {"cut table", truncated_table, "truncated Unicode table"},
      {"cut gzip", short_gzip, "damaged gzip data"},
      {"garbage gzip", {0x1F, 0x8B, 0x08, 0x00, 0x01, 0x02}, "damaged gzip data"},
      {"gzip bomb", gzip(Bytes(4 << 20, 0x36)), "more than a console font holds"},
      {"9-wide PSF2", psf2_with_table(9), "not 8x16"},
      {"cut PSF2 table", psf2_cut, "truncated Unicode table"},
      {"bad UTF-8", bad_utf8, "malformed UTF-8"},
  };
  test_support::TempDir temp("qmr_font");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    temp.write("x.psf", c.bytes);
    const std::string path = (temp / "x.psf").string();
    auto font = Font::load(path);
    ASSERT_FALSE(font.ok());
    EXPECT_NE(font.error().find("font " + path + ": "), std::string::npos) << font.error();
    EXPECT_NE(font.error().find(c.message), std::string::npos) << font.error();
  }
}

TEST(FontTest, MissingOrUnreadableFontFileIsAnErrorAndTheRasteriserStillDraws) {
  test_support::TempDir temp("qmr_font");
  const std::filesystem::path& dir = temp.path();
  std::ofstream((dir / "bad.psf").string()) << "not a font";
  struct Case {
    std::string path;
    const char* message;
  } cases[] = {
      {(dir / "none.psf.gz").string(), "No such file"},
      {dir.string(), "not a regular file"},
      {(dir / "bad.psf").string(), "not a PSF console font"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Rasteriser raster(c.path);
    EXPECT_FALSE(raster.ok());
    EXPECT_NE(raster.error().find(c.path), std::string::npos) << raster.error();
    EXPECT_NE(raster.error().find(c.message), std::string::npos) << raster.error();
    Image img;
    raster.render_cells({0x1EDB, 0x1E41}, 1, 2, pc::DisplayKind::colour, true, img);
    EXPECT_EQ(img.at(0, 0), (Rgb{0x00, 0x00, 0xAA}));  // colours still right, glyphs blank
  }
}

}  // namespace
}  // namespace frontends::raster
