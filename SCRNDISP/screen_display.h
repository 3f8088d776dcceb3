// The screen module: finding a named screen in a screen library and drawing it with its
// transition effect.
//
// Band buffers: cells (character | attribute << 8), 80 to a row; cell (r, c), 1-based, is
// element start + (r - 1) * 80 + (c - 1). A band has as many rows as whole rows of 80 cells
// follow start; the effects take that count from the buffer, never from the screen.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "SCRNDISP/library_format.h"
#include "pc/pc.h"
#include "runtime/console.h"
#include "toolkit/timing.h"
#include "toolkit/video.h"

namespace toolkit {
class DosFiles;
}

namespace scrndisp {

// Rows of a band buffer (whole rows of 80 cells after start, at most 255).
int16_t BandRows(std::span<const uint16_t> band, int16_t start);

class ScreenDisplay {
 public:
  ScreenDisplay(pc::Pc& pc, toolkit::Video& video, toolkit::Timing& timing, toolkit::DosFiles& dos,
                runtime::Console& console);

  // errorCode: -1 library missing or unreadable, 0 drawn (also: no library marker, nothing
  // drawn), 1 no such screen, 2 more rows than this monitor shows. Each call writes a trace
  // event "screen" with the name as passed and the code, and for an entry found its effect
  // and the rows it asks for.
  void DisplayScreen(const std::string& libraryName, const std::string& screenName, int16_t& errorCode);

  // array holds a packed image from element start on. Effects 0 and 1 (1 clears first) draw
  // it at once, 2-11 through their transition, 12 and above as 1, negative as 0.
  void ShowPackedImage(std::span<const uint16_t> array, int16_t start, int16_t effect);

  // A saved picture slides back in from both sides and meets in the middle.
  void SlideInScreen(std::span<const uint16_t> image, int16_t start);

  // The transitions. newBand holds the rows as they are to look at the end, oldBand a copy of
  // them as they were.
  void EffectCurtainsOpen(std::span<const uint16_t> oldBand, int16_t oldStart,
                          std::span<const uint16_t> newBand, int16_t newStart);
  void EffectDissolve(std::span<const uint16_t> newBand, int16_t start);
  void EffectBoxGrow(int16_t top, int16_t left, int16_t bottom, int16_t right,
                     std::span<const uint16_t> newBand, int16_t start);
  void EffectBlinds(std::span<const uint16_t> newBand, int16_t start);
  void EffectSlideRight(std::span<const uint16_t> newBand, int16_t start);
  void EffectPushDown(std::span<const uint16_t> newBand, int16_t start);
  void EffectPushRight(std::span<const uint16_t> newBand, int16_t start);
  void EffectPushLeft(std::span<const uint16_t> newBand, int16_t start);
  void EffectPushUp(std::span<const uint16_t> newBand, int16_t start);
  void EffectRollingWipe(std::span<const uint16_t> oldBand, int16_t oldStart,
                         std::span<const uint16_t> newBand, int16_t newStart);

  // The calibration counts (0 until the routine's first call measures them).
  uint32_t slide_count() const { return slide_count_; }
  uint32_t curtains_count() const { return curtains_count_; }
  uint32_t rolling_count() const { return rolling_count_; }

 private:
  // Columns a to b of a band, rows 1 to rows, go to screen columns x onward.
  void CopyColumns(std::span<const uint16_t> band, int16_t start, int16_t rows, int16_t a, int16_t b,
                   int16_t x);

  pc::Pc& pc_;
  toolkit::Video& video_;
  toolkit::Timing& timing_;
  toolkit::DosFiles& dos_;
  runtime::Console& console_;
  uint32_t slide_count_ = 0;
  uint32_t curtains_count_ = 0;
  uint32_t rolling_count_ = 0;
  uint32_t box_count_ = 0;
};

}  // namespace scrndisp
