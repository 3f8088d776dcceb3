// The recorder's RGBA picture as the encoder's 8-bit 4:2:0 planes (BT.709, limited range),
// scaled to the file's size on the way, each dot the nearest of the source's (as
// scale_nearest). The same samples as swscale's point scaler gives (U and V of each 2 x 2
// block from its lower two dots, averaged) in a fraction of its time: a picture has few
// colours and its rows repeat, so each source row is converted once and only copied after.
#pragma once

#include <cstdint>
#include <vector>

#include "frontends/raster/raster.h"

namespace frontends::record {

class YuvPicture {
 public:
  // Writes the planes of a w x h picture (w and h even) at planes with the given strides.
  void convert(const raster::Image& in, int w, int h, uint8_t* const planes[3], const int linesize[3]);

 private:
  // A colour's samples; U and V in 1/256ths, so that two average with integers.
  struct Sample {
    uint32_t rgba = 0;
    uint8_t y = 16;
    int32_t u = 128 << 8, v = 128 << 8;
  };
  const Sample& sample(uint32_t rgba);
  static void fill(Sample& s, uint32_t rgba);
  // The source row sy converted dot by dot.
  void convert_row(const raster::Image& in, int sy);

  std::vector<Sample> cache_ = std::vector<Sample>(256);
  std::vector<int> xs_;
  int row_ = -1;  // the source row in y_, u_, v_
  std::vector<uint8_t> y_;
  std::vector<int32_t> u_, v_;
};

}  // namespace frontends::record
