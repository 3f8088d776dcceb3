/*
 * Converts between Image and PNG files through libpng's simplified API. Writing checks the image,
 * encodes it in memory and only then opens the output, so a failed encoding leaves the target
 * alone. Reading takes the header first, checks the size, then decodes.
 */
#include "frontends/raster/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstring>

#include "pc/output_file.h"

namespace frontends::raster {

namespace {

// Checked before the pixels are allocated: 8192 x 8192 at four bytes each is already 256 MiB.
constexpr png_uint_32 kMaxReadSide = 8192;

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
    // Drops each pixel's alpha byte: pixel 2 goes from source bytes 8-10 to rgb bytes 6-8.
    for (size_t i = 0; i < image.pixels.size(); ++i) std::memcpy(&rgb[i * 3], src + i * 4, 3);
    buffer = rgb.data();
  }

  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = with_alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // Made in memory, then written out as every output is (host::OutputFile).
  png_alloc_size_t size = 0;
  // With a null buffer libpng only computes the size needed; the second call encodes into a buffer
  // of that size.
  bool ok = png_image_write_to_memory(&png, nullptr, &size, 0, buffer, 0, nullptr) != 0;
  std::vector<uint8_t> bytes(ok ? size : 0);
  ok = ok && png_image_write_to_memory(&png, bytes.data(), &size, 0, buffer, 0, nullptr) != 0;
  std::string why = ok ? "" : png.message;
  png_image_free(&png);
  if (!ok) return fail(why);
  auto file = host::OutputFile::open(path);
  if (!file) return fail(file.error());
  if (!file->write(bytes.data(), size)) return fail(std::strerror(errno));
  if (auto done = file->commit(); !done) return fail(done.error());
  return {};
}

host::Result<Image> read_png(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  // Releases libpng's read state on each early return; png_image_finish_read releases it itself
  // when it completes.
  auto fail = [&](const std::string& why) {
    png_image_free(&png);
    return host::fail("cannot read PNG " + path + ": " + why);
  };
  if (!png_image_begin_read_from_file(&png, path.c_str())) return fail(png.message);
  if (png.width > kMaxReadSide || png.height > kMaxReadSide)
    return fail("larger than " + std::to_string(kMaxReadSide) + " pixels a side");
  // Set after the header is read, this makes libpng convert whatever the file holds to four bytes
  // a pixel, which fills one uint32_t of pixels.
  png.format = PNG_FORMAT_RGBA;
  Image img;
  img.width = static_cast<int>(png.width);
  img.height = static_cast<int>(png.height);
  img.pixels.resize(static_cast<size_t>(png.width) * png.height);
  if (!png_image_finish_read(&png, nullptr, img.pixels.data(), 0, nullptr)) return fail(png.message);
  return img;
}

}  // namespace frontends::raster
