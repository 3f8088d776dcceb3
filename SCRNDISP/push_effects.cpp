// The transitions that shove the old picture aside with the scroll primitives.
#include "SCRNDISP/band.h"
#include "SCRNDISP/screen_display.h"

namespace scrndisp {

void ScreenDisplay::EffectPushDown(std::span<const uint16_t> newBand, int16_t start) {
  int16_t rows = BandRows(newBand, start);
  for (int16_t s = 1; s <= rows - 1; ++s) {
    video_.ScrollBoxDown(s, 1, rows, 80, 1);
    video_.BlockToScreen(1, 1, s, 80, 80, BandCell(newBand, start, rows - s + 1, 1));
    timing_.WaitTicks(1);
  }
  video_.BlockToScreen(1, 1, rows, 80, 80, BandCell(newBand, start, 1, 1));
}

void ScreenDisplay::EffectPushRight(std::span<const uint16_t> newBand, int16_t start) {
  int16_t rows = BandRows(newBand, start);
  // The new picture gains two columns a step, the old one gives way by one.
  for (int16_t s = 1; s <= 79; s = static_cast<int16_t>(s + 2)) {
    video_.ScrollBoxRight(1, s, rows, 80, 1);
    CopyColumns(newBand, start, rows, static_cast<int16_t>(81 - s), 80, 1);
  }
  CopyColumns(newBand, start, rows, 1, 80, 1);
}

void ScreenDisplay::EffectPushLeft(std::span<const uint16_t> newBand, int16_t start) {
  int16_t rows = BandRows(newBand, start);
  // The last step (s = 1) draws all of New, so there is no final copy.
  for (int16_t s = 77; s >= 1; s = static_cast<int16_t>(s - 2)) {
    video_.ScrollBoxLeft(1, 1, rows, static_cast<int16_t>(s + 2), 1);
    CopyColumns(newBand, start, rows, 1, static_cast<int16_t>(81 - s), s);
  }
}

void ScreenDisplay::EffectPushUp(std::span<const uint16_t> newBand, int16_t start) {
  int16_t rows = BandRows(newBand, start);
  for (int16_t s = rows; s >= 2; --s) {
    video_.ScrollBoxUp(1, 1, s, 80, 1);
    video_.BlockToScreen(s, 1, rows, 80, 80, BandCell(newBand, start, 1, 1));
  }
  video_.BlockToScreen(1, 1, rows, 80, 80, BandCell(newBand, start, 1, 1));
}

void ScreenDisplay::EffectRollingWipe(std::span<const uint16_t> oldBand, int16_t oldStart,
                                      std::span<const uint16_t> newBand, int16_t newStart) {
  if (rolling_count_ == 0) rolling_count_ = timing_.CalibrateDelay();
  int16_t old_rows = BandRows(oldBand, oldStart);
  int16_t rows = BandRows(newBand, newStart);
  // The band of old picture ending at the boundary is dragged two columns left each step;
  // step c has drawn New's columns c and c + 1, so nothing is left to copy at the end.
  for (int16_t c = 79; c >= 1; --c) {
    CopyColumns(oldBand, oldStart, old_rows, static_cast<int16_t>(c + 1), static_cast<int16_t>(c + 1), c);
    timing_.CalibratedDelay(9, rolling_count_);
    if (c > 2) {
      int16_t k = toolkit::ClampInt(static_cast<int16_t>(81 - c), 1, 10);
      video_.ScrollBoxLeft(1, toolkit::MaxInt(1, static_cast<int16_t>(c - k)), rows, c, 2);
    }
    CopyColumns(newBand, newStart, rows, c, static_cast<int16_t>(c + 1), c);
  }
}

}  // namespace scrndisp
