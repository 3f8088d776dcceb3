/*
 * Decodes a PNG or JPEG held in memory and hands it out through the callbacks of ImageRows. Either
 * decoder reads the header, checks the size, calls wanted, sets up 8-bit RGBA output, calls begin
 * with the final size and then row for each line from the top. Library errors are thrown out of C
 * callbacks as PngFailure or JpegFailure and become an Error at the end of the decoder. A damaged
 * file can fail after some rows are out, so the picture is whole only once decode_image returns.
 */
#include "tools/scrnlib/image_decode.h"

// jpeglib.h needs stdio.h first.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <png.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tools/scrnlib/screen.h"

namespace scrnlib {
namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool is_png(std::span<const uint8_t> f) {
  return f.size() >= 8 && std::memcmp(f.data(), kPngSignature, 8) == 0;
}
bool is_jpeg(std::span<const uint8_t> f) {
  return f.size() >= 3 && f[0] == 0xFF && f[1] == 0xD8 && f[2] == 0xFF;
}

void check_size(int64_t width, int64_t height, int64_t max_pixels) {
  if (width < 1 || height < 1) throw Error("the picture has no pixels");
  // The sides are tested first and the arguments are 64-bit, so the product cannot overflow. 8000
  // x 6000 is 48 million pixels and passes a limit of 50 million; 10000 x 6000 does not.
  if (width > kMaxImageSide || height > kMaxImageSide || width * height > max_pixels)
    throw Error("the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels; at most " + std::to_string(kMaxImageSide) + " a side and " +
                std::to_string(max_pixels / 1'000'000) + " megapixels are taken");
}

// --- PNG ---------------------------------------------------------------------------------

// libpng reports through callbacks; its errors are thrown from there, through libpng (built
// with unwind tables), and the reader's destructor frees what it holds.
struct PngFailure {
  std::string why;
};

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::span<const uint8_t> file;
  size_t at = 0;

  explicit PngReader(std::span<const uint8_t> f) : file(f) {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, on_error, on_warning);
    if (!png) throw Error("out of memory");
    info = png_create_info_struct(png);
    if (!info) {
      // A constructor that throws gets no destructor call, so png is freed by hand.
      png_destroy_read_struct(&png, nullptr, nullptr);
      throw Error("out of memory");
    }
    png_set_read_fn(png, this, on_read);
    png_set_chunk_malloc_max(png, 8u << 20);  // no text or profile chunk of more than 8 MiB
  }
  ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  static void on_error(png_structp p, png_const_charp message) { throw PngFailure{message}; }
  static void on_warning(png_structp, png_const_charp) {}
  static void on_read(png_structp p, png_bytep data, size_t length) {
    auto* self = static_cast<PngReader*>(png_get_io_ptr(p));
    if (self->file.size() - self->at < length) throw PngFailure{"the file ends early (truncated?)"};
    std::memcpy(data, self->file.data() + self->at, length);
    self->at += length;
  }
};

void decode_png(std::span<const uint8_t> file, const ImageRows& out) {
  PngReader r(file);
  try {
    png_read_info(r.png, r.info);
    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    const bool interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
    check_size(width, height, interlaced ? kMaxInterlacedPixels : kMaxImagePixels);
    // The answer is dropped because a PNG is decoded at its full size; the call still shows the
    // receiver that size before any row.
    out.wanted({static_cast<int>(width), static_cast<int>(height)});
    // Whatever the file holds, as 8-bit RGBA.
    png_set_expand(r.png);
    png_set_strip_16(r.png);
    png_set_gray_to_rgb(r.png);
    // Only pixels without an alpha channel get the opaque one. These settings must come before
    // png_read_update_info, which works out the row layout from them.
    png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    // The row buffers below hold width * 4 bytes a row, so any other layout has to stop here
    // before libpng writes to them.
    if (png_get_rowbytes(r.png, r.info) != static_cast<size_t>(width) * 4)
      throw PngFailure{"unexpected row layout"};
    out.begin({static_cast<int>(width), static_cast<int>(height)});
    const size_t row_bytes = static_cast<size_t>(width) * 4;
    if (passes == 1) {
      std::vector<uint8_t> row(row_bytes);
      for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(r.png, row.data(), nullptr);
        out.row(row.data());
      }
    } else {
      // Each pass fills in rows of the whole picture.
      std::vector<uint8_t> whole(row_bytes * height);
      for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(r.png, whole.data() + y * row_bytes, nullptr);
      for (png_uint_32 y = 0; y < height; ++y) out.row(whole.data() + y * row_bytes);
    }
  } catch (const PngFailure& f) {
    // Only the library's failures get this wording; an Error from check_size or a callback passes
    // through as it is.
    throw Error("not a PNG picture that can be read: " + f.why);
  }
}

// --- JPEG --------------------------------------------------------------------------------

struct JpegFailure {
  std::string why;
};

struct JpegReader {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};

  JpegReader() {
    // The error handlers must be in place before jpeg_create_decompress, which can already report
    // an error through them.
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = on_error;
    err.emit_message = on_message;
    jpeg_create_decompress(&cinfo);
    // A progressive photo keeps its coefficients whole: 50 megapixels take about 150 MB.
    cinfo.mem->max_memory_to_use = 256L << 20;
  }
  ~JpegReader() { jpeg_destroy_decompress(&cinfo); }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;

  static std::string text(j_common_ptr c) {
    char buffer[JMSG_LENGTH_MAX];
    c->err->format_message(c, buffer);
    return buffer;
  }
  static void on_error(j_common_ptr c) { throw JpegFailure{text(c)}; }
  // Warnings pass, but a file that ends early is not decoded with grey in place of the rest.
  static void on_message(j_common_ptr c, int level) {
    // At the end of its bytes the memory source gives this warning and supplies an end marker of
    // its own, so without the throw decoding would go on.
    if (level == -1 && c->err->msg_code == JWRN_JPEG_EOF)
      throw JpegFailure{"the file ends early (truncated?)"};
  }
};

void decode_jpeg(std::span<const uint8_t> file, const ImageRows& out) {
  JpegReader r;
  try {
    jpeg_mem_src(&r.cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&r.cinfo, TRUE);
    const int width = static_cast<int>(r.cinfo.image_width);
    const int height = static_cast<int>(r.cinfo.image_height);
    check_size(width, height, kMaxImagePixels);
    if (r.cinfo.jpeg_color_space == JCS_CMYK || r.cinfo.jpeg_color_space == JCS_YCCK)
      throw JpegFailure{"a CMYK JPEG; save it as RGB"};
    const PixelSize need = out.wanted({width, height});
    r.cinfo.out_color_space = JCS_EXT_RGBA;
    r.cinfo.scale_num = 1;
    r.cinfo.scale_denom = 1;
    for (unsigned denom : {8u, 4u, 2u}) {
      // The strongest reduction is tried first, with sizes rounded up as libjpeg does. For 4000 x
      // 3000 and a need of 900 x 700, 1/8 gives a width of 500, too small, and 1/4 gives 1000 x
      // 750, which is taken. With no match the scale stays 1/1.
      if ((width + static_cast<int>(denom) - 1) / static_cast<int>(denom) >= need.width &&
          (height + static_cast<int>(denom) - 1) / static_cast<int>(denom) >= need.height) {
        r.cinfo.scale_denom = denom;
        break;
      }
    }
    jpeg_start_decompress(&r.cinfo);
    const int w = static_cast<int>(r.cinfo.output_width), h = static_cast<int>(r.cinfo.output_height);
    out.begin({w, h});
    std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
    while (r.cinfo.output_scanline < r.cinfo.output_height) {
      JSAMPROW rows[1] = {row.data()};
      if (jpeg_read_scanlines(&r.cinfo, rows, 1) != 1) throw JpegFailure{"the file ends early (truncated?)"};
      out.row(row.data());
    }
    // Reads on to the end marker, so a file cut off after its last row is refused too.
    jpeg_finish_decompress(&r.cinfo);
  } catch (const JpegFailure& f) {
    throw Error("not a JPEG picture that can be read: " + f.why);
  }
}

}  // namespace

bool looks_like_image(std::span<const uint8_t> file) { return is_png(file) || is_jpeg(file); }

void decode_image(std::span<const uint8_t> file, const ImageRows& out) {
  if (is_png(file)) return decode_png(file, out);
  if (is_jpeg(file)) return decode_jpeg(file, out);
  throw Error("not a PNG or JPEG picture");
}

}  // namespace scrnlib
