/*
 * Keeps a copy of the latest frame and a set of rows still to be drawn. Damage accumulates, so
 * several frames may be taken before one draw, which renders the set and empties it.
 */
#include "frontends/raster/canvas.h"

#include <algorithm>

namespace frontends::raster {

void Canvas::take(const pc::Frame& frame) {
  // With another geometry or adapter the old rows no longer match, so the whole frame is copied
  // and every row marked.
  if (!has_frame_ || frame.rows != frame_.rows || frame.columns != frame_.columns ||
      frame.adapter != frame_.adapter) {
    frame_ = frame;
    has_frame_ = true;
    pending_ = ~pc::RowSet{0};
    return;
  }
  frame_.cells.resize(frame.cells.size());
  for (int row = 0; row < frame.rows; ++row) {
    if (!frame.row_damaged(row)) continue;
    auto first = frame.cells.begin() + static_cast<std::ptrdiff_t>(row) * frame.columns;
    std::copy(first, first + frame.columns,
              frame_.cells.begin() + static_cast<std::ptrdiff_t>(row) * frame.columns);
  }
  pending_ |= frame.damaged;
  frame_.cursor_row = frame.cursor_row;
  frame_.cursor_column = frame.cursor_column;
  frame_.cursor_visible = frame.cursor_visible;
  frame_.blink_on = frame.blink_on;
  frame_.damaged = frame.damaged;
}

pc::RowSet Canvas::draw(bool cursor_on) {
  if (!has_frame_) return 0;
  bool cursor = cursor_on && frame_.cursor_visible;
  int cursor_row = cursor ? frame_.cursor_row : -1;
  pc::RowSet rows = pending_;
  // The old cursor row is drawn again to erase the cursor; the bounds keep the shift valid.
  if (cursor_drawn_row_ >= 0 && cursor_drawn_row_ < 64) rows |= pc::RowSet{1} << cursor_drawn_row_;
  if (cursor_row >= 0 && cursor_row < 64) rows |= pc::RowSet{1} << cursor_row;
  // Read before render(): an image still without width has no earlier pixels, so every row is
  // reported as changed.
  bool whole = image_.width == 0;
  raster_.render(frame_, image_, cursor_on, rows);
  pending_ = 0;
  cursor_drawn_row_ = cursor_row;
  return whole ? ~pc::RowSet{0} : rows;
}

}  // namespace frontends::raster
