// How a PC text cell looks on a character terminal: glyph, colours and attributes.
#pragma once

#include <cstdint>

#include "frontends/tty/probe.h"
#include "pc/chips/adapter.h"

namespace frontends::terminal {

using tty::ColourMode;

struct CellLook {
  char32_t glyph = U' ';
  int fg = -1;  // terminal colour number; -1: the terminal's own colours
  int bg = -1;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool operator==(const CellLook&) const = default;
};

// The glyph of a code page 437 code: its Unicode character, or an ASCII stand-in when the
// terminal cannot show Unicode. 00h and FFh are blanks, as the PC shows them.
char32_t glyph_for(uint8_t code, bool unicode);
char ascii_for(uint8_t code);

// The PC's 16 colours as 0xRRGGBB.
uint32_t pc_rgb(int pc_colour);
// A PC colour as a terminal colour number in the given mode (the colour and grey palettes).
// ansi8 answers as ansi16 does; look_of folds 8-15 into 0-7 with bold.
int colour_number(int pc_colour, ColourMode mode);
int grey_number(int pc_colour, ColourMode mode);

// The look of one cell (character | attribute << 8) on an adapter of the given kind. Blink
// is emulated: a blinking cell in its off phase shows only its background.
CellLook look_of(uint16_t cell, pc::DisplayKind kind, ColourMode mode, bool blink_on, bool unicode);

}  // namespace frontends::terminal
