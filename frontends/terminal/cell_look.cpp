#include "frontends/terminal/cell_look.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "pc/cp437.h"

namespace frontends::terminal {

namespace {

// ASCII stand-ins for all 256 codes, 32 a line: box drawing as + - | =, blocks and shades
// as . : #, letters without their accents.
constexpr char kAscii[257] =
    " oo****.#o#mfdd*><|!PS_|^v><L-^v"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--%%!<>.:#|++++++|+++++"
    "++++-++++++++=+++++++++++++#####"
    "aBGpSsutFOOd8oen=+><()/~o..vn2# ";
static_assert(std::string_view(kAscii).size() == 256);

constexpr std::array<uint32_t, 16> kRgb = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                           0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                           0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Nearest of the 256-colour palette, chosen from the fixed colour cube and grey ramp (16-255)
// so that the result does not depend on the terminal's theme; brown stays brown (130).
constexpr std::array<int, 16> kXterm256 = {16,  19, 34, 37, 124, 127, 130, 248,
                                           240, 63, 83, 87, 203, 207, 227, 231};
// PC order (blue first) to ANSI order (red first).
constexpr std::array<int, 16> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// Direct-colour terminfo entries send colour numbers below 8 as palette indices, so black
// goes out as the nearest value that is not one of them.
int direct(uint32_t rgb) { return rgb < 8 ? 0x010101 : static_cast<int>(rgb); }

// Brightness as an analog monochrome monitor shows a colour (0-255).
int luminance(int pc_colour) {
  uint32_t rgb = kRgb[pc_colour & 15];
  int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  return (30 * r + 59 * g + 11 * b + 50) / 100;
}

}  // namespace

char ascii_for(uint8_t code) { return kAscii[code]; }

char32_t glyph_for(uint8_t code, bool unicode) {
  if (code == 0x00 || code == 0xFF) return U' ';
  return unicode ? pc::cp437_to_unicode(code) : static_cast<char32_t>(kAscii[code]);
}

uint32_t pc_rgb(int pc_colour) { return kRgb[pc_colour & 15]; }

int colour_number(int pc_colour, ColourMode mode) {
  pc_colour &= 15;
  switch (mode) {
    case ColourMode::direct: return direct(kRgb[pc_colour]);
    case ColourMode::xterm256: return kXterm256[pc_colour];
    case ColourMode::ansi16:
    case ColourMode::ansi8: return kAnsi[pc_colour];
    case ColourMode::none: break;
  }
  return -1;
}

int grey_number(int pc_colour, ColourMode mode) {
  int y = luminance(pc_colour);
  switch (mode) {
    case ColourMode::direct: return direct(static_cast<uint32_t>(y * 0x010101));
    case ColourMode::xterm256: {
      // Black (16), the grey ramp 232-255 (8, 18 ... 238) or white (231), whichever is nearest.
      if (y < 4) return 16;
      if (y > 246) return 231;
      int k = (y - 8 + 5) / 10;
      return 232 + std::clamp(k, 0, 23);
    }
    case ColourMode::ansi16:
    case ColourMode::ansi8:
      if (y < 16) return 0;
      if (y < 128) return 8;
      if (y < 224) return 7;
      return 15;
    case ColourMode::none: break;
  }
  return -1;
}

CellLook look_of(uint16_t cell, pc::DisplayKind kind, ColourMode mode, bool blink_on, bool unicode) {
  uint8_t code = static_cast<uint8_t>(cell);
  uint8_t attr = static_cast<uint8_t>(cell >> 8);
  int fg = attr & 0x0F, bg = attr >> 4 & 0x07;
  bool hidden = (attr & 0x80) != 0 && !blink_on;
  CellLook look;
  look.glyph = hidden ? U' ' : glyph_for(code, unicode);

  if (kind == pc::DisplayKind::mono_ttl) {
    // The monochrome adapter knows four looks: invisible, normal, underlined, reverse; each
    // may be intense (bold).
    if ((attr & 0x77) == 0x00) {
      look.glyph = U' ';
    } else if (bg == 7 && (fg & 7) == 0) {
      look.reverse = true;
      look.bold = (fg & 8) != 0;
    } else {
      look.underline = (fg & 7) == 1 && !hidden;
      look.bold = (fg & 8) != 0;
    }
    return look;
  }

  if (mode == ColourMode::none) {
    // A colour picture on a terminal without colour: the brighter of the two is the ink.
    int yf = luminance(fg), yb = luminance(bg);
    if (fg == bg) look.glyph = U' ';
    look.reverse = yb > yf;
    look.bold = fg >= 8 && !look.reverse;
    return look;
  }

  bool grey = kind == pc::DisplayKind::grey;
  look.fg = grey ? grey_number(fg, mode) : colour_number(fg, mode);
  look.bg = grey ? grey_number(bg, mode) : colour_number(bg, mode);
  if (mode == ColourMode::ansi8) {
    look.bold = look.fg >= 8;
    look.fg &= 7;
    look.bg &= 7;
  }
  return look;
}

}  // namespace frontends::terminal
