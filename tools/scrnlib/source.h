// The screen source (.scr): the editable UTF-8 text form of one screen.
//
//   # comments, only before the header
//   name: XBells2
//   effect: 3         or the effect's name: dissolve
//   rows: 25
//   rect: 1 1 25 80
//   chars:
//   |<W glyphs>|      H lines, one code page 437 glyph a cell
//   fg:
//   <W hex digits>    H lines
//   bg:
//   <W hex digits>    H lines
#pragma once

#include <string>
#include <string_view>

#include "tools/scrnlib/screen.h"

namespace scrnlib {

// Parses a whole source; `file` names it in errors ("file:line: problem"). Never returns a
// partial screen: any problem throws Error.
Screen parse_source(std::string_view text, const std::string& file);

// The canonical text of a screen (upper-case hex, "\n" line ends). The screen must pass
// check_screen. parse_source(format_source(s)) == s.
std::string format_source(const Screen& screen);

}  // namespace scrnlib
