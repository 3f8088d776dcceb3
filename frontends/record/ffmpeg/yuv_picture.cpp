#include "frontends/record/ffmpeg/yuv_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace frontends::record {

namespace {

uint8_t to_byte(double v) { return static_cast<uint8_t>(std::clamp<long>(std::lround(v), 0, 255)); }

}  // namespace

const YuvPicture::Sample& YuvPicture::sample(uint32_t rgba) {
  Sample& s = cache_[(rgba * 2654435761u) >> 24];
  if (s.rgba != rgba) [[unlikely]]
    fill(s, rgba);  // an entry never set holds 0, transparent black, rightly
  return s;
}

void YuvPicture::fill(Sample& s, uint32_t rgba) {
  double r = rgba & 0xFF, g = (rgba >> 8) & 0xFF, b = (rgba >> 16) & 0xFF;
  double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;  // 0..255
  s.rgba = rgba;
  s.y = to_byte(16 + luma * 219 / 255);
  s.u = static_cast<int32_t>(std::lround(256 * (128 + (b - luma) / 1.8556 * 224 / 255)));
  s.v = static_cast<int32_t>(std::lround(256 * (128 + (r - luma) / 1.5748 * 224 / 255)));
}

void YuvPicture::convert_row(const raster::Image& in, int sy) {
  if (sy == row_) return;
  row_ = sy;
  const uint32_t* src = in.pixels.data() + static_cast<size_t>(sy) * static_cast<size_t>(in.width);
  // Each dot looked up in the cache by its colour: a branch on which of two colours a dot
  // has would be mispredicted all along a glyph.
  uint8_t* ys = y_.data();
  int32_t* us = u_.data();
  int32_t* vs = v_.data();
  for (size_t x = 0; x < static_cast<size_t>(in.width); ++x) {
    const Sample& s = sample(src[x]);
    ys[x] = s.y;
    us[x] = s.u;
    vs[x] = s.v;
  }
}

void YuvPicture::convert(const raster::Image& in, int w, int h, uint8_t* const planes[3],
                         const int linesize[3]) {
  const int cw = w / 2, ch = h / 2;
  if (in.width <= 0 || in.height <= 0) {
    for (int y = 0; y < h; ++y) std::memset(planes[0] + static_cast<ptrdiff_t>(y) * linesize[0], 16, w);
    for (int p = 1; p < 3; ++p)
      for (int y = 0; y < ch; ++y) std::memset(planes[p] + static_cast<ptrdiff_t>(y) * linesize[p], 128, cw);
    return;
  }
  auto width = static_cast<size_t>(in.width);
  y_.resize(width);
  u_.resize(width);
  v_.resize(width);
  row_ = -1;
  xs_.resize(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x)
    xs_[static_cast<size_t>(x)] = static_cast<int>(static_cast<int64_t>(x) * in.width / w);
  int last_y = -1, last_c = -1;  // the source rows of the last Y row and the last U, V row
  for (int y = 0; y < h; ++y) {
    int sy = static_cast<int>(static_cast<int64_t>(y) * in.height / h);
    uint8_t* out = planes[0] + static_cast<ptrdiff_t>(y) * linesize[0];
    if (sy == last_y) {
      std::memcpy(out, out - linesize[0], static_cast<size_t>(w));
    } else {
      convert_row(in, sy);
      // Locals: a store of a byte may alias anything, so members would be read again each time.
      const uint8_t* ys = y_.data();
      const int* xs = xs_.data();
      for (int x = 0; x < w; ++x) out[x] = ys[xs[x]];
      last_y = sy;
    }
    if (y % 2 == 0) continue;
    // U and V of the block from the row below its top, the two dots averaged.
    int c = y / 2;
    uint8_t* u = planes[1] + static_cast<ptrdiff_t>(c) * linesize[1];
    uint8_t* v = planes[2] + static_cast<ptrdiff_t>(c) * linesize[2];
    if (sy == last_c) {
      std::memcpy(u, u - linesize[1], static_cast<size_t>(cw));
      std::memcpy(v, v - linesize[2], static_cast<size_t>(cw));
      continue;
    }
    convert_row(in, sy);
    const int32_t* us = u_.data();
    const int32_t* vs = v_.data();
    const int* xs = xs_.data();
    for (int x = 0; x < cw; ++x) {
      int a = xs[2 * x], b = xs[2 * x + 1];
      u[x] = static_cast<uint8_t>(std::clamp((us[a] + us[b] + 256) >> 9, 0, 255));
      v[x] = static_cast<uint8_t>(std::clamp((vs[a] + vs[b] + 256) >> 9, 0, 255));
    }
    last_c = sy;
  }
}

}  // namespace frontends::record
