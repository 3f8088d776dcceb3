// Glyphs and colours of PC cells on a character terminal.
#include "frontends/terminal/cell_look.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>

#include "pc/cp437.h"

namespace {

using frontends::terminal::CellLook;
using frontends::terminal::ColourMode;
using frontends::terminal::glyph_for;
using frontends::terminal::look_of;
using pc::DisplayKind;

TEST(Glyphs, EveryCodeIsOneCellWideInUnicode) {
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  // The string returned by setlocale may be overwritten by the next call, so it is copied before
  // the locale is switched.
  std::string saved = previous ? previous : "C";
  // wcwidth answers according to LC_CTYPE, and without a UTF-8 locale the line-drawing and
  // accented glyphs need not have a width of 1. A failed switch leaves the old locale in place, so
  // stopping here needs no restoring.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (int code = 0; code < 256; ++code) {
    char32_t g = glyph_for(static_cast<uint8_t>(code), true);
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(g)), 1) << "code " << code;
    // Codes 0x00 and 0xFF are drawn as plain spaces rather than through the code page table, so
    // they are left out here and checked after the loop.
    if (code != 0x00 && code != 0xFF) {
      EXPECT_EQ(g, pc::cp437_to_unicode(static_cast<uint8_t>(code))) << code;
    }
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  EXPECT_EQ(glyph_for(0x00, true), U' ');
  EXPECT_EQ(glyph_for(0xFF, true), U' ');
}

TEST(Glyphs, AsciiStandInsArePrintableAndLookAlike) {
  for (int code = 0; code < 256; ++code) {
    char32_t g = glyph_for(static_cast<uint8_t>(code), false);
    EXPECT_TRUE(g >= 0x20 && g <= 0x7E) << "code " << code;
    if (code >= 0x20 && code <= 0x7E) {
      EXPECT_EQ(g, static_cast<char32_t>(code));
    }
  }
  // Single and double lines keep their direction, corners and crossings all become '+', shades go
  // from '.' to '#', and accented letters lose their accent, as 0x82 (é) gives 'e'.
  struct Case {
    uint8_t code;
    char want;
  } cases[] = {{0xC4, '-'}, {0xB3, '|'}, {0xBA, '|'}, {0xCD, '='}, {0xDA, '+'}, {0xC5, '+'},
               {0xBC, '+'}, {0xDB, '#'}, {0xB0, '.'}, {0xB2, '#'}, {0x82, 'e'}, {0x9A, 'U'},
               {0x00, ' '}, {0xFF, ' '}, {0x10, '>'}, {0x18, '^'}};
  for (const auto& c : cases)
    EXPECT_EQ(glyph_for(c.code, false), static_cast<char32_t>(c.want)) << int(c.code);
}

TEST(Colours, EachModeHasTheFixedNumbers) {
  // Most entries lie in the 6x6x6 colour cube, numbered 16 + 36r + 6g + b: brown is 16 + 36*3 +
  // 6*1 + 0 = 130. The two greys, 248 and 240, come from the grey ramp above the cube.
  const int xterm256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  // The PC keeps blue in bit 0 and red in bit 2, ANSI the other way round, so 1 and 4 change
  // places, as do 3 and 6. Bit 3, brightness, stays: 12 becomes 9.
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(frontends::terminal::colour_number(c, ColourMode::xterm256), xterm256[c]) << c;
    EXPECT_EQ(frontends::terminal::colour_number(c, ColourMode::ansi16), ansi[c]) << c;
    int direct = frontends::terminal::colour_number(c, ColourMode::direct);
    // Below 8 a direct-colour entry would send a palette index instead.
    EXPECT_GE(direct, 8) << c;
    // Black is left out because its RGB value, 0, lies below the floor of 8 and cannot be sent as
    // it is.
    if (c != 0) {
      EXPECT_EQ(static_cast<uint32_t>(direct), frontends::terminal::pc_rgb(c)) << c;
    }
  }
  EXPECT_EQ(frontends::terminal::pc_rgb(6), 0xAA5500u);  // brown, not dark yellow
}

TEST(Colours, GreysGrowWithBrightness) {
  for (ColourMode mode : {ColourMode::direct, ColourMode::xterm256}) {
    // Black, blue, red, light grey, yellow, white: increasingly bright on a grey monitor.
    int previous = -1;
    for (int c : {0, 1, 4, 7, 14, 15}) {
      int g = frontends::terminal::grey_number(c, mode);
      // A grey has three equal channels, so the low byte alone gives its brightness.
      if (mode == ColourMode::direct) g &= 0xFF;
      // The numbers of the grey ramp, 232 to 255, rise with brightness, but black (16) and white
      // (231) come from the cube. They are moved to 0 and 1000 so that white ranks above the ramp.
      if (mode == ColourMode::xterm256) g = g == 16 ? 0 : g == 231 ? 1000 : g;
      EXPECT_GT(g, previous) << "colour " << c;
      previous = g;
    }
  }
  EXPECT_EQ(frontends::terminal::grey_number(15, ColourMode::xterm256), 231);
  EXPECT_EQ(frontends::terminal::grey_number(0, ColourMode::ansi16), 0);
  EXPECT_EQ(frontends::terminal::grey_number(7, ColourMode::ansi16), 7);
}

TEST(Looks, CellsOnEachKindOfDisplay) {
  auto look = [](char32_t glyph, int fg, int bg, bool bold = false, bool underline = false,
                 bool reverse = false) { return CellLook{glyph, fg, bg, bold, underline, reverse}; };
  // The low byte of a cell is the character and the high byte the attribute: 0x1E41 is 'A' with
  // ink 14 on paper 1, hence 227 on 19. The display kind changes the meaning: attribute 0x01 is
  // dark grey on a grey display but underline on mono_ttl. A colour of -1 means that no colour
  // number is chosen.
  struct Case {
    const char* what;
    uint16_t cell;
    DisplayKind kind;
    ColourMode mode;
    bool blink_on;
    CellLook want;
  } cases[] = {
      {"yellow on blue", 0x1E41, DisplayKind::colour, ColourMode::xterm256, true, look(U'A', 227, 19)},
      {"bit 7 blinks, not bright", 0xF041, DisplayKind::colour, ColourMode::xterm256, true,
       look(U'A', 16, 248)},
      {"blink off shows the background", 0x8E41, DisplayKind::colour, ColourMode::xterm256, false,
       look(U' ', 227, 16)},
      {"box drawing", 0x07C4, DisplayKind::colour, ColourMode::ansi16, true, look(U'\u2500', 7, 0)},
      {"8 colours: bright is bold", 0x0E41, DisplayKind::colour, ColourMode::ansi8, true,
       look(U'A', 3, 0, true)},
      {"true colour", 0x4641, DisplayKind::colour, ColourMode::direct, true, look(U'A', 0xAA5500, 0xAA0000)},
      {"grey", 0x0141, DisplayKind::grey, ColourMode::xterm256, true, look(U'A', 233, 16)},
      {"mono normal", 0x0741, DisplayKind::mono_ttl, ColourMode::xterm256, true, look(U'A', -1, -1)},
      {"mono intense", 0x0F41, DisplayKind::mono_ttl, ColourMode::xterm256, true, look(U'A', -1, -1, true)},
      {"mono underline", 0x0141, DisplayKind::mono_ttl, ColourMode::xterm256, true,
       look(U'A', -1, -1, false, true)},
      {"mono reverse", 0x7041, DisplayKind::mono_ttl, ColourMode::xterm256, true,
       look(U'A', -1, -1, false, false, true)},
      {"mono invisible", 0x0041, DisplayKind::mono_ttl, ColourMode::xterm256, true, look(U' ', -1, -1)},
      {"mono blink off", 0x8141, DisplayKind::mono_ttl, ColourMode::xterm256, false, look(U' ', -1, -1)},
      {"colour without colours: dark on light", 0x7041, DisplayKind::colour, ColourMode::none, true,
       look(U'A', -1, -1, false, false, true)},
      {"colour without colours: bright ink", 0x1F41, DisplayKind::colour, ColourMode::none, true,
       look(U'A', -1, -1, true)},
      {"colour without colours: ink as paper", 0x1141, DisplayKind::colour, ColourMode::none, true,
       look(U' ', -1, -1)},
  };
  for (const auto& c : cases) EXPECT_EQ(look_of(c.cell, c.kind, c.mode, c.blink_on, true), c.want) << c.what;
}

}  // namespace
