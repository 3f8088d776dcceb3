#include "frontends/terminal/cast_recorder.h"

#include "pc/cp437.h"

namespace frontends::terminal {

namespace {

constexpr int kPendingWrap = kCastColumns;  // past the last column: the next glyph wraps
constexpr int kAnyColour = -3;              // a colour the cell does not show

// The look as far as it shows: a plain blank shows no foreground, a plain full block no
// background.
CellLook as_shown(CellLook look) {
  if (look.underline || look.reverse) return look;
  if (look.glyph == U' ') {
    look.fg = kAnyColour;
    look.bold = false;
  }
  if (look.glyph == U'\u2588') look.bg = kAnyColour;
  return look;
}

// Bold changes only how a glyph is drawn: a blank takes any.
bool pen_shows(const CellLook& pen, const CellLook& look) {
  return (look.fg == kAnyColour || (look.fg == pen.fg && look.bold == pen.bold)) &&
         (look.bg == kAnyColour || look.bg == pen.bg) && look.underline == pen.underline &&
         look.reverse == pen.reverse;
}

void colour(std::string& out, int value, const char* direct, const char* own) {
  if (value < 0) {
    out += own;
    return;
  }
  // Direct colour numbers below 8 would be palette entries to ncurses, so black comes as
  // 010101h; a cast has no such limit.
  if (value == 0x010101) value = 0;
  out += direct;
  out += std::to_string((value >> 16) & 0xFF) + ";" + std::to_string((value >> 8) & 0xFF) + ";" +
         std::to_string(value & 0xFF);
}

}  // namespace

void TerminalEncoder::set_pen(std::string& out, const CellLook& look) {
  if (pen_known_ && pen_shows(pen_, look)) return;
  CellLook want = pen_known_ ? pen_ : CellLook{};
  if (look.fg != kAnyColour) want.fg = look.fg;
  if (look.bg != kAnyColour) want.bg = look.bg;
  if (look.fg != kAnyColour) want.bold = look.bold;
  want.underline = look.underline;
  want.reverse = look.reverse;
  // An attribute is turned off only by starting again from the terminal's own look.
  bool reset = !pen_known_ || (pen_.bold && !want.bold) || (pen_.underline && !want.underline) ||
               (pen_.reverse && !want.reverse);
  CellLook from = reset ? CellLook{} : pen_;
  std::string params = reset ? "0" : "";
  if (want.bold && !from.bold) params += ";1";
  if (want.underline && !from.underline) params += ";4";
  if (want.reverse && !from.reverse) params += ";7";
  if (want.fg != from.fg) colour(params, want.fg, ";38;2;", ";39");
  if (want.bg != from.bg) colour(params, want.bg, ";48;2;", ";49");
  if (params.starts_with(';')) params.erase(0, 1);
  out += "\x1b[" + params + "m";
  pen_ = want;
  pen_known_ = true;
}

void TerminalEncoder::put(std::string& out, const CellLook& look) {
  set_pen(out, look);
  pc::append_utf8(out, look.glyph);
  // In the last column the terminal holds the cursor there until the next glyph wraps it.
  ++column_;
}

// A short run of unchanged cells before column, in the present pen, is cheaper written again
// than jumped over.
bool TerminalEncoder::rewrite_gap(std::string& out, int column) {
  constexpr size_t kJumpBytes = 9;  // ESC [ n C, its ESC as \u001b in the cast's JSON
  size_t bytes = 0;
  const CellLook* row = &drawn_[static_cast<size_t>(row_) * kCastColumns];
  for (int c = column_; c < column; ++c) {
    if (!pen_known_ || !pen_shows(pen_, row[c])) return false;
    bytes += row[c].glyph < 0x80 ? 1 : row[c].glyph < 0x800 ? 2 : 3;
    if (bytes > kJumpBytes) return false;
  }
  for (int c = column_; c < column; ++c) put(out, row[c]);
  return true;
}

void TerminalEncoder::move_to(std::string& out, int row, int column, bool glyph_follows) {
  if (row == row_ && column == column_) return;
  if (glyph_follows && column_ == kPendingWrap && row == row_ + 1 && column == 0) {
    row_ = row;
    column_ = 0;
    return;
  }
  if (row == row_ && column_ >= 0 && column_ < column) {
    if (rewrite_gap(out, column)) return;
    int n = column - column_;
    out += n == 1 ? std::string("\x1b[C") : "\x1b[" + std::to_string(n) + "C";
  } else if (row == row_ + 1 && row_ >= 0 && column == 0) {
    out += "\r\n";
  } else if (column == 0) {
    out += row == 0 ? std::string("\x1b[H") : "\x1b[" + std::to_string(row + 1) + "H";
  } else {
    out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  }
  row_ = row;
  column_ = column;
}

std::string TerminalEncoder::update(const pc::Frame& frame) {
  std::string out;
  if (drawn_.empty()) {
    // A known start: default colours, cursor hidden, screen cleared.
    out += "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
    drawn_.assign(static_cast<size_t>(kCastRows) * kCastColumns,
                  CellLook{static_cast<char32_t>(0xFFFFFFFF), -2, -2});
    cursor_shown_ = 0;
    row_ = column_ = 0;
    pen_ = CellLook{};
    pen_known_ = true;
  }
  pc::DisplayKind kind = frame.adapter ? frame.adapter->kind : pc::DisplayKind::colour;
  int rows = std::min(frame.rows, kCastRows);
  int columns = std::min(frame.columns, kCastColumns);
  todo_.clear();
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      size_t i = static_cast<size_t>(row) * static_cast<size_t>(frame.columns) + static_cast<size_t>(column);
      uint16_t cell = i < frame.cells.size() ? frame.cells[i] : 0x0720;
      CellLook look = as_shown(look_of(cell, kind, ColourMode::direct, frame.blink_on, true));
      int at = row * kCastColumns + column;
      CellLook& shown = drawn_[static_cast<size_t>(at)];
      if (look == shown) continue;
      shown = look;
      todo_.push_back(at);
    }
  }
  // Pen by pen: the cells the present pen shows, in order, then the pen of the first left.
  while (!todo_.empty()) {
    size_t left = 0;
    for (int at : todo_) {
      const CellLook& look = drawn_[static_cast<size_t>(at)];
      if (!pen_shows(pen_, look)) {
        todo_[left++] = at;
        continue;
      }
      move_to(out, at / kCastColumns, at % kCastColumns, true);
      put(out, look);
    }
    todo_.resize(left);
    if (left > 0) set_pen(out, drawn_[static_cast<size_t>(todo_.front())]);
  }
  bool show = frame.cursor_visible && frame.cursor_row < rows && frame.cursor_column < columns;
  if (show) move_to(out, frame.cursor_row, frame.cursor_column, false);
  if ((show ? 1 : 0) != cursor_shown_) {
    out += show ? "\x1b[?25h" : "\x1b[?25l";
    cursor_shown_ = show ? 1 : 0;
  }
  return out;
}

std::string TerminalEncoder::leave() {
  pen_ = CellLook{};
  cursor_shown_ = 1;
  return "\x1b[0m\x1b[?25h";
}

CastRecorder::CastRecorder(std::unique_ptr<CastWriter> writer) : writer_(std::move(writer)) {}

void CastRecorder::show(const pc::Frame& frame, int64_t t_ns) {
  writer_->output(t_ns, encoder_.update(frame));
}

void CastRecorder::frame(const pc::Frame& frame, int64_t t_ns) {
  kept_.take(frame, t_ns, [this](const pc::Frame& f, int64_t t) { show(f, t); });
}

host::Result<void> CastRecorder::finish(const pc::Frame& last, int64_t end_ns) {
  if (!kept_.started())
    show(last, 0);  // nothing but black
  else if (!last.blank())
    show(last, end_ns);
  writer_->output(end_ns, encoder_.leave());
  return writer_->finish();
}

}  // namespace frontends::terminal
