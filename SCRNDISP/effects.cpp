// Drawing a packed image, with or without a transition, and the transitions that only copy.
#include <algorithm>
#include <vector>

#include "SCRNDISP/band.h"
#include "SCRNDISP/library_format.h"
#include "SCRNDISP/screen_display.h"

namespace scrndisp {

// Only references are kept, so the five objects must outlive this one.
ScreenDisplay::ScreenDisplay(pc::Pc& pc, toolkit::Video& video, toolkit::Timing& timing,
                             toolkit::DosFiles& dos, runtime::Console& console)
    : pc_(pc), video_(video), timing_(timing), dos_(dos), console_(console) {}

int16_t BandRows(std::span<const uint16_t> band, int16_t start) {
  if (start < 0 || static_cast<size_t>(start) > band.size()) return 0;
  // A part row at the end is dropped: 4000 cells from start 0 give 50 rows, from start 1 only 49.
  return static_cast<int16_t>(std::min<size_t>((band.size() - static_cast<size_t>(start)) / 80, 255));
}

void ScreenDisplay::CopyColumns(std::span<const uint16_t> band, int16_t start, int16_t rows, int16_t a,
                                int16_t b, int16_t x) {
  // The source begins at row 1, column a, and the row length of 80 leads from there to column a of
  // each following row. The target is as wide as the source, so columns 41 to 79 sent to x = 42
  // end at 80.
  video_.BlockToScreen(1, x, rows, static_cast<int16_t>(x + b - a), 80, BandCell(band, start, 1, a));
}

void ScreenDisplay::ShowPackedImage(std::span<const uint16_t> array, int16_t start, int16_t effect) {
  std::span<const uint16_t> image = start >= 0 && static_cast<size_t>(start) <= array.size()
                                        ? array.subspan(static_cast<size_t>(start))
                                        : std::span<const uint16_t>{};
  // These need no band buffers. A negative number also comes this way and draws without clearing.
  if (effect < EffectNumber(Effect::curtains_open)) {
    if (effect == EffectNumber(Effect::cleared)) console_.ClearScreen();
    video_.DecodeImageToScreen(image);
    return;
  }

  // An image too short to hold its rectangle has no rows to redraw.
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  if (image.size() >= 2) {
    // Each word packs two bytes, the first in the low half: 5019h in the second word gives bottom
    // 25 and right 80.
    top = LowByte(image[0]);
    left = HighByte(image[0]);
    bottom = LowByte(image[1]);
    right = HighByte(image[1]);
  }
  // New: rows 1 to bottom as they are to look when the effect ends.
  int16_t band_rows = std::max<int16_t>(bottom, 0);
  std::vector<uint16_t> fresh(80 * static_cast<size_t>(band_rows));
  // The screen has to be saved before the image is decoded over it, so that cells the image does
  // not write keep what is shown now.
  video_.ScreenSave(1, 1, band_rows, 80, fresh);
  video_.DecodeImageToBuffer(image, fresh);

  // Old: a copy of the same rows as they are now, released when its effect is done.
  auto save_old = [&] {
    // Must run before the effect draws anything. As a call argument it does, and the returned
    // vector lives until that effect returns.
    std::vector<uint16_t> old(fresh.size());
    video_.ScreenSave(1, 1, band_rows, 80, old);
    return old;
  };
  switch (static_cast<Effect>(effect)) {
    case Effect::curtains_open: EffectCurtainsOpen(save_old(), 0, fresh, 0); break;
    case Effect::dissolve: EffectDissolve(fresh, 0); break;
    case Effect::box_grow: EffectBoxGrow(top, left, bottom, right, fresh, 0); break;
    case Effect::push_down: EffectPushDown(fresh, 0); break;
    case Effect::push_right: EffectPushRight(fresh, 0); break;
    case Effect::push_left: EffectPushLeft(fresh, 0); break;
    case Effect::push_up: EffectPushUp(fresh, 0); break;
    case Effect::rolling_wipe: EffectRollingWipe(save_old(), 0, fresh, 0); break;
    case Effect::blinds: EffectBlinds(fresh, 0); break;
    case Effect::slide_right: EffectSlideRight(fresh, 0); break;
    default:  // 12 and above: cleared, then drawn at once
      console_.ClearScreen();
      video_.DecodeImageToScreen(image);
      break;
  }
}

void ScreenDisplay::SlideInScreen(std::span<const uint16_t> image, int16_t start) {
  if (slide_count_ == 0) slide_count_ = timing_.CalibrateDelay();
  int16_t rows = BandRows(image, start);
  // Slows down as the halves meet: the pause grows with the step.
  for (int16_t s = 1; s <= 39; ++s) {
    // Step 1 shows source column 40 at the left edge and 41 at the right edge. By step 39, columns
    // 2 to 40 stand at 1 to 39 and 41 to 79 at 42 to 80; the full copy after the loop closes the
    // middle and sets every column in its place.
    CopyColumns(image, start, rows, static_cast<int16_t>(41 - s), 40, 1);
    CopyColumns(image, start, rows, 41, static_cast<int16_t>(40 + s), static_cast<int16_t>(81 - s));
    timing_.CalibratedDelay(s, slide_count_);
  }
  CopyColumns(image, start, rows, 1, 80, 1);
}

void ScreenDisplay::EffectCurtainsOpen(std::span<const uint16_t> oldBand, int16_t oldStart,
                                       std::span<const uint16_t> newBand, int16_t newStart) {
  if (curtains_count_ == 0) curtains_count_ = timing_.CalibrateDelay();
  int16_t rows = BandRows(newBand, newStart);
  // Speeds up as the halves part: the pause shrinks with the gap.
  for (int16_t c = 40; c >= 2; --c) {
    timing_.CalibratedDelay(c, curtains_count_);
    // At c = 40 the old halves move out by one column and the new picture shows in columns 40 and
    // 41. At c = 2 only the outermost columns are still old, and the copy after the loop replaces
    // them.
    CopyColumns(oldBand, oldStart, rows, static_cast<int16_t>(42 - c), 40, 1);
    CopyColumns(oldBand, oldStart, rows, 41, static_cast<int16_t>(39 + c), static_cast<int16_t>(82 - c));
    CopyColumns(newBand, newStart, rows, c, static_cast<int16_t>(81 - c), c);
  }
  CopyColumns(newBand, newStart, rows, 1, 80, 1);
}

void ScreenDisplay::EffectDissolve(std::span<const uint16_t> newBand, int16_t start) {
  int16_t rows = BandRows(newBand, start);
  // Each pass draws every fourth cell of a row, shifted by q from row to row, so the cells form
  // diagonals. The four values of p cover all four column offsets, which is why no final copy is
  // needed.
  for (int16_t p = 3; p >= 0; --p)
    for (int16_t g = 1; g <= rows; g = static_cast<int16_t>(g + 4))
      for (int16_t q = 3; q >= 0; --q) {
        int16_t r = static_cast<int16_t>(g + q);
        // Skips rather than stops, because q counts down and smaller rows follow: with 25 rows,
        // the last group skips 28 to 26 and draws 25.
        if (r > rows) continue;
        for (int16_t d = 1; d <= 77; d = static_cast<int16_t>(d + 4)) {
          int16_t c = static_cast<int16_t>(p + q + d);
          // Wraps to the row's start: p = 3, q = 3, d = 77 gives 83, so column 3. As 80 is a
          // multiple of 4, a wrapped cell never meets another of its pass.
          if (c > 80) c = static_cast<int16_t>(c - 80);
          video_.BlockToScreen(r, c, r, c, 80, BandCell(newBand, start, r, c));
        }
      }
}

void ScreenDisplay::EffectBoxGrow(int16_t top, int16_t left, int16_t bottom, int16_t right,
                                  std::span<const uint16_t> newBand, int16_t start) {
  box_count_ = timing_.CalibrateDelay();
  // A rectangle that reaches outside the band is grown only over the part inside it; this
  // also keeps the centre at row and column 1 or more for the divisions below.
  int16_t rows = BandRows(newBand, start);
  top = std::max<int16_t>(top, 1);
  left = std::max<int16_t>(left, 1);
  bottom = std::min(bottom, rows);
  right = std::min<int16_t>(right, 80);
  if (top > bottom || left > right) return;

  int16_t mr = static_cast<int16_t>((bottom - top) / 2 + top);
  int16_t mc = static_cast<int16_t>((right - left) / 2 + left);
  // The pause is shorter the further the centre lies from the top left: rows 1 to 25 and columns 1
  // to 80 give centre (13, 40) and min(11, 12) = 11.
  int16_t d = std::min<int16_t>(static_cast<int16_t>(150 / mr), static_cast<int16_t>(480 / mc));
  for (int16_t c = mc; c >= left; c = static_cast<int16_t>(c - 2)) {
    // The row shrinks in proportion to the column, and the far corner mirrors it about the centre.
    // With centre (13, 40), c = 20 gives r = 6 and a box from (6, 20) to (20, 60). At c = 2 the
    // quotient is 0, and the limit at top keeps the box inside the rectangle.
    int16_t r = std::max<int16_t>(static_cast<int16_t>(c * mr / mc), top);
    video_.BlockToScreen(r, c, static_cast<int16_t>(2 * mr - r), static_cast<int16_t>(2 * mc - c), 80,
                         BandCell(newBand, start, r, c));
    timing_.CalibratedDelay(d, box_count_);
  }
  // Steps of two columns and rounded centres can leave edges undrawn, so the whole rectangle is
  // drawn last.
  video_.BlockToScreen(top, left, bottom, right, 80, BandCell(newBand, start, top, left));
}

void ScreenDisplay::EffectBlinds(std::span<const uint16_t> newBand, int16_t start) {
  int16_t rows = BandRows(newBand, start);
  for (int16_t j = 0; j <= 9; ++j) {
    // Eight strips start at columns 1, 11 and so on to 71, and each widens by one column per tick.
    // At j = 9 they meet and fill all 80 columns.
    for (int16_t k = 1; k <= 71; k = static_cast<int16_t>(k + 10))
      CopyColumns(newBand, start, rows, k, static_cast<int16_t>(k + j), k);
    timing_.WaitTicks(1);
  }
}

void ScreenDisplay::EffectSlideRight(std::span<const uint16_t> newBand, int16_t start) {
  int16_t rows = BandRows(newBand, start);
  // The right edge of the picture leads: c = 2 puts columns 79 and 80 at the left of the screen.
  // The last step, c = 80, copies columns 1 to 80 in place, so nothing remains to be drawn.
  for (int16_t c = 2; c <= 80; c = static_cast<int16_t>(c + 2))
    CopyColumns(newBand, start, rows, static_cast<int16_t>(81 - c), 80, 1);
}

}  // namespace scrndisp
