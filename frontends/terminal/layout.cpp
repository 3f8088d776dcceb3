/*
 * Chooses between the whole picture, the picture less its last row, and a notice, then maps screen
 * rows to terminal lines and words the messages. Nothing is stored here: the caller keeps the
 * Layout from layout_for and passes it back with the current cursor row, since the mapping changes
 * as the cursor enters or leaves the last row.
 */
#include "frontends/terminal/layout.h"

#include <algorithm>
#include <sstream>

namespace frontends::terminal {

namespace {

// Stream extraction splits at white space, which this character is not, so wrap sees the text
// around it as one word.
constexpr char kKeep = '\x01';

// Fills words into lines of at most width characters (a longer word is cut).
std::vector<std::string> wrap(const std::vector<std::string>& paragraphs, int width, bool unicode) {
  auto length = [unicode](const std::string& s) {
    if (!unicode) return static_cast<int>(s.size());
    int n = 0;
    // Counts every byte but UTF-8 continuation bytes, so the two-byte multiplication sign counts
    // as one character.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  };
  std::vector<std::string> lines;
  // With a width of 0 the cutting loop below would erase nothing and never end.
  width = std::max(width, 1);
  for (const auto& paragraph : paragraphs) {
    std::istringstream words(paragraph);
    std::string word, line;
    while (words >> word) {
      if (!line.empty() && length(line) + 1 + length(word) > width) {
        lines.push_back(line);
        line.clear();
      }
      if (!line.empty()) line += ' ';
      line += word;
      // The cut goes by bytes, which are characters only in the ASCII case; in UTF-8 it could
      // split one.
      while (!unicode && static_cast<int>(line.size()) > width) {
        lines.push_back(line.substr(0, static_cast<size_t>(width)));
        line.erase(0, static_cast<size_t>(width));
      }
    }
    if (!line.empty()) lines.push_back(line);
  }
  for (auto& line : lines) std::replace(line.begin(), line.end(), kKeep, ' ');
  return lines;
}

std::string size_text(int cols, int lines, bool unicode) {
  // kKeep joins the parts so that a size stays on one line; it becomes a blank in the end.
  std::string times = unicode ? std::string(1, kKeep) + "\u00D7" + kKeep : std::string("x");
  return std::to_string(cols) + times + std::to_string(lines);
}

}  // namespace

// For 25 rows and at least 80 columns: 25 lines or more give picture, 24 give without_last with 24
// rows shown, 23 give notice.
Layout layout_for(int lines, int cols, int rows) {
  if (cols >= kColumns && lines >= rows) return {Layout::Kind::picture, rows};
  if (cols >= kColumns && lines == rows - 1 && lines > 0) return {Layout::Kind::without_last, lines};
  return {Layout::Kind::notice, 0};
}

bool last_row_laid_over(const Layout& layout, int rows, int cursor_row) {
  return layout.kind == Layout::Kind::without_last && cursor_row == rows - 1;
}

int line_of_row(const Layout& layout, int rows, int cursor_row, int row) {
  if (row < 0 || row >= rows || layout.kind == Layout::Kind::notice) return -1;
  if (!last_row_laid_over(layout, rows, cursor_row)) return row < layout.shown_rows ? row : -1;
  if (row == rows - 1) return layout.shown_rows - 1;
  return row < layout.shown_rows - 1 ? row : -1;
}

std::vector<std::string> size_notice(const std::string& program, int rows, int lines, int cols,
                                     bool unicode) {
  std::string dash = unicode ? "\u2014" : "-";
  return wrap({program + " needs a terminal of " + size_text(kColumns, rows, unicode) + ";",
               "this one is " + size_text(cols, lines, unicode) + " " + dash + " enlarge the window."},
              cols, unicode);
}

std::string last_row_hint(int rows, bool unicode, int cols) {
  std::string text = "Row " + std::to_string(rows) + " is below the window: make it " +
                     size_text(kColumns, rows, unicode) + " to see it.";
  // Only the first wrapped line is returned; at 80 columns the whole text fits, 54 characters for
  // 25 rows in Unicode.
  auto lines = wrap({text}, cols, unicode);
  return lines.empty() ? std::string() : lines.front();
}

}  // namespace frontends::terminal
