// The picture a window or a page shows: frames come in as the PC presents them, and only the
// rows they damaged (and the cursor's old and new rows) are drawn again.
#pragma once

#include "frontends/raster/raster.h"
#include "pc/host.h"

namespace frontends::raster {

// The VGA cursor blinks every 8 frames of 70 Hz: shown about 114 ms, hidden as long.
inline constexpr int64_t kCursorHalfPeriodMs = 114;
// The cursor's phase at a wall-clock instant in milliseconds: true while it is shown.
constexpr bool cursor_shown_at(uint64_t ms) { return ms / kCursorHalfPeriodMs % 2 == 0; }

class Canvas {
 public:
  explicit Canvas(const Rasteriser& raster) : raster_(raster) {}

  // Takes the damaged rows of a frame; they are drawn at the next draw().
  void take(const pc::Frame& frame);
  // Everything is drawn again next time (a resume, an exposed window).
  void damage_all() { pending_ = ~pc::RowSet{0}; }
  bool has_frame() const { return has_frame_; }
  bool pending() const { return pending_ != 0; }
  const pc::Frame& frame() const { return frame_; }

  // Draws what changed; cursor_on is the frontend's blink phase of the cursor. Returns the
  // rows whose pixels changed.
  pc::RowSet draw(bool cursor_on);
  const Image& image() const { return image_; }

 private:
  const Rasteriser& raster_;
  pc::Frame frame_;
  bool has_frame_ = false;
  pc::RowSet pending_ = ~pc::RowSet{0};
  Image image_;
  int cursor_drawn_row_ = -1;  // the row where the cursor was drawn, -1 none
};

}  // namespace frontends::raster
