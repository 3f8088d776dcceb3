// The picture resampled into a window drawn without a GPU: row by row, so that a band of
// the window's rows can be redrawn alone and come out as in a whole redraw.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "frontends/raster/raster.h"

namespace frontends::window {

// Where the picture goes in a target: the largest rectangle of the shape logical_w x
// logical_h that fits, centred.
struct Viewport {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Viewport&) const = default;
};
Viewport fit_viewport(int target_w, int target_h, int logical_w, int logical_h);

class Scaler {
 public:
  // A source of src_w x src_h pixels to a destination of dst_w x dst_h; smooth: bilinear,
  // else the nearest source pixel.
  void set(int src_w, int src_h, int dst_w, int dst_h, bool smooth);
  int dst_w() const { return dst_w_; }
  int dst_h() const { return dst_h_; }
  int src_w() const { return src_w_; }
  int src_h() const { return src_h_; }
  // Destination rows [first, last) from src, as 0x00RRGGBB words (SDL's RGB888), into
  // dst (pitch in pixels; row 0 of dst is destination row 0).
  void rows(const raster::Image& src, int first, int last, uint32_t* dst, int pitch) const;
  // The destination rows [first, last) that read any of the source rows [top, bottom).
  std::pair<int, int> rows_of(int top, int bottom) const;

 private:
  struct Tap {
    int a = 0, b = 0;     // the two source pixels (or rows) blended
    uint32_t weight = 0;  // of b, 0..256
  };
  static std::vector<Tap> taps(int src, int dst, bool smooth);
  int src_w_ = 0, src_h_ = 0, dst_w_ = 0, dst_h_ = 0;
  std::vector<Tap> columns_, lines_;
};

}  // namespace frontends::window
