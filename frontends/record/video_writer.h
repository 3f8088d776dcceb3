// A video file made with FFmpeg's libraries: .mp4 (H.264 + AAC) or .webm (VP9 + Opus), from
// RGBA pictures stamped with emulated time and the speaker's samples from time 0 on. The
// encoder lives in a module of its own, libqmr92-video.so, loaded on the first open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontends/raster/raster.h"
#include "pc/result.h"

namespace frontends::record {

struct VideoOptions {
  // The picture's size in the file: the 720 x 400 dots shown at 4:3 in square pixels.
  int width = 960;
  int height = 720;
  int sample_rate_hz = 48000;
};

// The container and codecs a file name asks for; empty when its extension is neither.
std::string video_format_of(const std::string& path);
// "WxH" with even sides from 160 x 120 to 3840 x 2880; false otherwise.
bool parse_video_size(const std::string& text, int& width, int& height);

class VideoEncoder;
// The module's one entry point, found with dlsym: C's shape (an encoder, or nullptr with
// the reason), which open_with turns into a Result.
using VideoFactoryFn = VideoEncoder* (*)(const std::string&, const VideoOptions&, std::string&);

// The folders the module is looked for in, in order: the executable's own, then the prefix's
// lib/qmr92. Never the current folder nor one an environment variable names.
std::vector<std::string> video_module_dirs();
// The module's factory, loaded from the first of dirs holding it (once per process for the
// default dirs); else a one-line error.
host::Result<VideoFactoryFn> load_video_module(const std::vector<std::string>& dirs);

// The picture at w x h, each dot the nearest of the source's: crisp text at any size.
void scale_nearest(const raster::Image& in, int w, int h, raster::Image& out);

class VideoWriter {
 public:
  // Opens a temporary file beside path; else a one-line error (the module missing or
  // unloadable, unknown extension, an encoder the system's libraries lack, a folder that cannot
  // be written).
  static host::Result<std::unique_ptr<VideoWriter>> open(const std::string& path,
                                                         const VideoOptions& options);
  // The same with a factory at hand (tests that link the module).
  static host::Result<std::unique_ptr<VideoWriter>> open_with(VideoFactoryFn factory, const std::string& path,
                                                              const VideoOptions& options);
  ~VideoWriter();  // without a successful finish, the temporary file is removed
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // The picture shown from t_ns on (instants non-decreasing), from the first frame of the
  // file's 60 Hz grid at or after t_ns; a later one for the same frame replaces it. The first
  // picture is shown from the start. Any size: it is scaled to the file's.
  void picture(const raster::Image& image, int64_t t_ns);
  // The next n mono samples of the sound, at the options' rate, continuing from time 0.
  void sound(const int16_t* samples, size_t n);
  // Ends both streams at end_ns, completes the file and gives it its name. A one-line error,
  // the first failure met, when anything could not be written (a full disk); nothing is
  // left then.
  host::Result<void> finish(int64_t end_ns);

  uint64_t pictures_encoded() const;

 private:
  explicit VideoWriter(std::unique_ptr<VideoEncoder> encoder);
  std::unique_ptr<VideoEncoder> impl_;
};

}  // namespace frontends::record
