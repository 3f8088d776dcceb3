/*
 * Fits a picture into a target and resamples it with tables worked out beforehand. set() must come
 * first: it fills one table of source positions and weights per axis, which rows() combines for
 * each pixel and rows_of() searches backwards to find what a source change touches. Both only read
 * the tables, so bands can be drawn in any order.
 */
#include "frontends/window/scaler.h"

#include <algorithm>
#include <cmath>

namespace frontends::window {

Viewport fit_viewport(int target_w, int target_h, int logical_w, int logical_h) {
  if (target_w <= 0 || target_h <= 0 || logical_w <= 0 || logical_h <= 0) return {};
  int w = target_w, h = target_h;
  // Compares the two shapes without division, in 64 bits against overflow. For 720 x 540 in 1920 x
  // 1080, 1036800 > 777600, so w becomes 1440 and x 240.
  if (static_cast<int64_t>(w) * logical_h > static_cast<int64_t>(h) * logical_w)
    w = static_cast<int>(static_cast<int64_t>(h) * logical_w / logical_h);
  else
    h = static_cast<int>(static_cast<int64_t>(w) * logical_h / logical_w);
  w = std::max(w, 1);
  h = std::max(h, 1);
  return {(target_w - w) / 2, (target_h - h) / 2, w, h};
}

std::vector<Scaler::Tap> Scaler::taps(int src, int dst, bool smooth) {
  std::vector<Tap> out(static_cast<size_t>(std::max(dst, 0)));
  for (int i = 0; i < dst; ++i) {
    // The centre of destination pixel i, in source pixels.
    double at = (i + 0.5) * src / dst - 0.5;
    Tap t;
    if (!smooth) {
      t.a = t.b = std::clamp(static_cast<int>(std::floor((i + 0.5) * src / dst)), 0, src - 1);
    } else {
      // From 400 to 540 pixels, i = 1 lies at 0.61: a = 0, b = 1, weight 156. i = 0 lies at -0.13,
      // where both clamp to pixel 0.
      int a = static_cast<int>(std::floor(at));
      double f = at - a;
      t.a = std::clamp(a, 0, src - 1);
      t.b = std::clamp(a + 1, 0, src - 1);
      t.weight = static_cast<uint32_t>(std::lround(f * 256));
      // A fraction that rounds up to 256 becomes plain b, so a blend always has a weight of 1 to
      // 255 and zero means b is not needed.
      if (t.weight == 256) t.a = t.b, t.weight = 0;
    }
    out[static_cast<size_t>(i)] = t;
  }
  return out;
}

void Scaler::set(int src_w, int src_h, int dst_w, int dst_h, bool smooth) {
  src_w_ = src_w, src_h_ = src_h, dst_w_ = dst_w, dst_h_ = dst_h;
  columns_ = taps(src_w, dst_w, smooth);
  lines_ = taps(src_h, dst_h, smooth);
}

namespace {

// Image pixels are bytes R, G, B, A in memory.
inline void channels(uint32_t p, uint32_t c[3]) {
  const auto* b = reinterpret_cast<const uint8_t*>(&p);
  c[0] = b[0], c[1] = b[1], c[2] = b[2];
}

}  // namespace

void Scaler::rows(const raster::Image& src, int first, int last, uint32_t* dst, int pitch) const {
  // The taps index an image of the size given to set(); with another size they could read past its
  // pixels, so dst is left untouched.
  if (src.width != src_w_ || src.height != src_h_) return;
  first = std::max(first, 0);
  last = std::min(last, dst_h_);
  for (int y = first; y < last; ++y) {
    const Tap& line = lines_[static_cast<size_t>(y)];
    const uint32_t* ra = src.pixels.data() + static_cast<size_t>(line.a) * static_cast<size_t>(src_w_);
    const uint32_t* rb = src.pixels.data() + static_cast<size_t>(line.b) * static_cast<size_t>(src_w_);
    uint32_t* out = dst + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    uint32_t wy = line.weight;
    for (int x = 0; x < dst_w_; ++x) {
      const Tap& col = columns_[static_cast<size_t>(x)];
      uint32_t p00[3], p01[3], p10[3], p11[3];
      channels(ra[col.a], p00);
      channels(ra[col.b], p01);
      channels(rb[col.a], p10);
      channels(rb[col.b], p11);
      uint32_t wx = col.weight, value = 0;
      for (int c = 0; c < 3; ++c) {
        uint32_t top = p00[c] * (256 - wx) + p01[c] * wx;
        uint32_t bottom = p10[c] * (256 - wx) + p11[c] * wx;
        // The four weights add up to 65536, so the shift divides by their sum and 32768 rounds to
        // nearest. The largest sum, 16744448, fits 32 bits.
        uint32_t v = (top * (256 - wy) + bottom * wy + 32768) >> 16;
        value |= v << (16 - 8 * c);
      }
      out[x] = value;
    }
  }
}

std::pair<int, int> Scaler::rows_of(int top, int bottom) const {
  int first = dst_h_, last = 0;
  for (int y = 0; y < dst_h_; ++y) {
    const Tap& t = lines_[static_cast<size_t>(y)];
    // Neighbouring bands can share a row: from 400 to 540 smooth, row 21 blends source rows 15 and
    // 16, so it belongs to both [0, 16) and [16, 32).
    bool reads = (t.a >= top && t.a < bottom) || (t.weight != 0 && t.b >= top && t.b < bottom);
    if (reads) first = std::min(first, y), last = std::max(last, y + 1);
  }
  if (first >= last) return {0, 0};
  return {first, last};
}

}  // namespace frontends::window
