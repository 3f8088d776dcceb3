/*
 * Picks the container from a path's extension, checks a size given as text, and resizes a picture
 * by copying dots without blending. The functions share no state, and a refusal comes back as an
 * empty string or false.
 */
#include "frontends/record/video_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

// What both the programs and the FFmpeg module need: the names and sizes asked for, the scaling.
namespace frontends::record {

namespace {

std::string lower_extension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

}  // namespace

std::string video_format_of(const std::string& path) {
  std::string ext = lower_extension(path);
  if (ext == ".mp4") return "mp4";
  if (ext == ".webm") return "webm";
  return "";
}

bool parse_video_size(const std::string& text, int& width, int& height) {
  int w = 0, h = 0, n = 0;
  // %n isn't counted in the 2 and holds the characters read, so "960x720p" stops at 7 of 8 and
  // fails.
  if (std::sscanf(text.c_str(), "%5dx%5d%n", &w, &h, &n) != 2 || static_cast<size_t>(n) != text.size())
    return false;
  if (w < 160 || h < 120 || w > 3840 || h > 2880 || w % 2 || h % 2) return false;
  // Written only once every check has passed, so a refused text leaves the caller's size as it
  // was.
  width = w;
  height = h;
  return true;
}

void scale_nearest(const raster::Image& in, int w, int h, raster::Image& out) {
  out.width = w;
  out.height = h;
  out.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  // An empty source has no dot to copy, so the result is opaque black.
  if (in.width <= 0 || in.height <= 0) return std::fill(out.pixels.begin(), out.pixels.end(), 0xFF000000u);
  std::vector<int> xs(static_cast<size_t>(w));
  // From 720 to 960 wide, x = 959 gives 719, the last source column.
  for (int x = 0; x < w; ++x)
    xs[static_cast<size_t>(x)] = static_cast<int>(static_cast<int64_t>(x) * in.width / w);
  for (int y = 0; y < h; ++y) {
    const uint32_t* src =
        in.pixels.data() + static_cast<size_t>(static_cast<int64_t>(y) * in.height / h) * in.width;
    uint32_t* dst = out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (int x = 0; x < w; ++x) dst[x] = src[xs[static_cast<size_t>(x)]];
  }
}

}  // namespace frontends::record
