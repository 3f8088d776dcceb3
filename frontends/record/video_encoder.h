// What the FFmpeg module gives the programs: an encoder behind VideoWriter, made by one
// extern "C" factory. The programs reach it only through dlopen (video_writer.cpp), so that a
// run without --video loads none of FFmpeg's libraries.
#pragma once

#include <cstdint>
#include <string>

#include "frontends/record/video_writer.h"

namespace frontends::record {

class VideoEncoder {
 public:
  virtual ~VideoEncoder() = default;
  virtual void picture(const raster::Image& image, int64_t t_ns) = 0;
  virtual void sound(const int16_t* samples, size_t n) = 0;
  virtual host::Result<void> finish(int64_t end_ns) = 0;
  virtual uint64_t pictures_encoded() const = 0;
};

// The factory's name in the module, and its type: nullptr with a one-line error on failure.
inline constexpr const char* kVideoFactoryName = "qmr92_open_video_encoder";
using VideoFactory = VideoFactoryFn;

// The module's file name, looked for beside the executable and then in the prefix's lib/qmr92.
inline constexpr const char* kVideoModuleName = "libqmr92-video.so";

}  // namespace frontends::record

extern "C" __attribute__((visibility("default"))) frontends::record::VideoEncoder* qmr92_open_video_encoder(
    const std::string& path, const frontends::record::VideoOptions& options, std::string& error);
