// Where the PC's screen goes in a terminal of a given size, and what to say when it does not fit.
#pragma once

#include <string>
#include <vector>

namespace frontends::terminal {

inline constexpr int kColumns = 80;

struct Layout {
  enum class Kind {
    picture,         // the whole screen fits
    without_last,    // all rows but the last fit (80 x 24 for a 25-row screen)
    notice,          // too small: a notice of the size needed instead
  };
  Kind kind = Kind::picture;
  int shown_rows = 0;  // rows of the PC screen drawn
  bool operator==(const Layout&) const = default;
};

Layout layout_for(int lines, int cols, int rows);

// The notice of the size needed, wrapped to the terminal's width, one entry per line.
std::vector<std::string> size_notice(const std::string& program, int rows, int lines, int cols,
                                     bool unicode);
// The one-line hint shown over the last line while the screen's last row is cut off.
std::string last_row_hint(int rows, bool unicode, int cols);

}  // namespace frontends::terminal
