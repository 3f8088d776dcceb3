#include "frontends/raster/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace frontends::raster {

namespace {

constexpr png_uint_32 kMaxReadSide = 8192;

// Creates a new file beside `path` for writing, never following or reusing an existing
// name; the name is returned in `temp`.
int create_temp(const std::string& path, std::string& temp) {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rd()));
    temp = path + suffix;
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

host::Result<void> write_png(const Image& image, const std::string& path, bool with_alpha) {
  auto fail = [&](const std::string& why) { return host::fail("cannot write PNG " + path + ": " + why); };
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height)
    return fail("empty or inconsistent image");

  std::vector<uint8_t> rgb;
  const void* buffer = image.bytes();
  if (!with_alpha) {
    rgb.resize(image.pixels.size() * 3);
    const uint8_t* src = image.bytes();
    for (size_t i = 0; i < image.pixels.size(); ++i) std::memcpy(&rgb[i * 3], src + i * 4, 3);
    buffer = rgb.data();
  }

  std::string temp;
  int fd = create_temp(path, temp);
  if (fd < 0) return fail(std::strerror(errno));
  FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    int e = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(std::strerror(e));
  }

  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = with_alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  errno = 0;
  bool ok = png_image_write_to_stdio(&png, f, 0, buffer, 0, nullptr) != 0;
  std::string why = ok ? "" : png.message;
  png_image_free(&png);
  if (ok && (std::fflush(f) != 0 || std::ferror(f))) {
    ok = false;
    why = std::strerror(errno);
  }
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    why = std::strerror(errno);
  }
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    why = std::strerror(errno);
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return fail(why);
  }
  return {};
}

host::Result<Image> read_png(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  auto fail = [&](const std::string& why) {
    png_image_free(&png);
    return host::fail("cannot read PNG " + path + ": " + why);
  };
  if (!png_image_begin_read_from_file(&png, path.c_str())) return fail(png.message);
  if (png.width > kMaxReadSide || png.height > kMaxReadSide)
    return fail("larger than " + std::to_string(kMaxReadSide) + " pixels a side");
  png.format = PNG_FORMAT_RGBA;
  Image img;
  img.width = static_cast<int>(png.width);
  img.height = static_cast<int>(png.height);
  img.pixels.resize(static_cast<size_t>(png.width) * png.height);
  if (!png_image_finish_read(&png, nullptr, img.pixels.data(), 0, nullptr)) return fail(png.message);
  return img;
}

}  // namespace frontends::raster
