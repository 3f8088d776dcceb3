// Where the PC's screen goes in a terminal of a given size, and what to say when it does not fit.
#pragma once

#include <string>
#include <vector>

namespace frontends::terminal {

inline constexpr int kColumns = 80;

struct Layout {
  enum class Kind {
    picture,       // the whole screen fits
    without_last,  // all rows but the last fit (80 x 24 for a 25-row screen)
    notice,        // too small: a notice of the size needed instead
  };
  Kind kind = Kind::picture;
  int shown_rows = 0;  // rows of the PC screen drawn
  bool operator==(const Layout&) const = default;
};

Layout layout_for(int lines, int cols, int rows);

// One row short, the screen's last row takes the place of the terminal's last line while the
// cursor is on it: the card puts it there to write a press-a-key line and wait. The rest of
// the picture stays where it is.
bool last_row_laid_over(const Layout& layout, int rows, int cursor_row);
// The terminal line on which a row of the screen is shown, or -1 when it is not.
int line_of_row(const Layout& layout, int rows, int cursor_row, int row);

// The notice of the size needed, wrapped to the terminal's width, one entry per line.
std::vector<std::string> size_notice(const std::string& program, int rows, int lines, int cols, bool unicode);
// The one-line hint shown over the last line while the screen's last row is cut off.
std::string last_row_hint(int rows, bool unicode, int cols);

}  // namespace frontends::terminal
