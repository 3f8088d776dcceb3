#include "frontends/terminal/cast_recorder.h"

#include "pc/cp437.h"

namespace frontends::terminal {

namespace {

void sgr(std::string& out, const CellLook& look) {
  out += "\x1b[0";
  if (look.bold) out += ";1";
  if (look.underline) out += ";4";
  if (look.reverse) out += ";7";
  auto colour = [&](int value, const char* direct, const char* own) {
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
  };
  colour(look.fg, ";38;2;", ";39");
  colour(look.bg, ";48;2;", ";49");
  out += 'm';
}

bool same_pen(const CellLook& a, const CellLook& b) {
  return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold && a.underline == b.underline &&
         a.reverse == b.reverse;
}

}  // namespace

void TerminalEncoder::move_to(std::string& out, int row, int column) {
  if (row == row_ && column == column_) return;
  out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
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
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      size_t i = static_cast<size_t>(row) * static_cast<size_t>(frame.columns) + static_cast<size_t>(column);
      uint16_t cell = i < frame.cells.size() ? frame.cells[i] : 0x0720;
      CellLook look = look_of(cell, kind, ColourMode::direct, frame.blink_on, true);
      CellLook& shown = drawn_[static_cast<size_t>(row) * kCastColumns + static_cast<size_t>(column)];
      if (look == shown) continue;
      shown = look;
      move_to(out, row, column);
      if (!pen_known_ || !same_pen(look, pen_)) {
        sgr(out, look);
        pen_ = look;
        pen_known_ = true;
      }
      pc::append_utf8(out, look.glyph);
      // In the last column the terminal holds the cursor there until the next character.
      column_ = column + 1 < kCastColumns ? column + 1 : -1;
    }
  }
  bool show = frame.cursor_visible && frame.cursor_row < rows && frame.cursor_column < columns;
  if (show) move_to(out, frame.cursor_row, frame.cursor_column);
  if ((show ? 1 : 0) != cursor_shown_) {
    out += show ? "\x1b[?25h" : "\x1b[?25l";
    cursor_shown_ = show ? 1 : 0;
  }
  return out;
}

CastRecorder::CastRecorder(std::unique_ptr<CastWriter> writer) : writer_(std::move(writer)) {}

void CastRecorder::frame(const pc::Frame& frame, int64_t t_ns) {
  writer_->output(t_ns, encoder_.update(frame));
}

host::Result<void> CastRecorder::finish(const pc::Frame& last, int64_t end_ns) {
  writer_->output(end_ns, encoder_.update(last));
  return writer_->finish();
}

}  // namespace frontends::terminal
