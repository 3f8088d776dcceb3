/*
 * Inflates a gzip stream held in memory, growing the output 16 KiB at a time until zlib reports
 * the end or an error, or the size passes the limit.
 */
#include "frontends/raster/gunzip.h"

#include <zlib.h>

#include <string>

namespace frontends::raster {

host::Result<std::vector<uint8_t>> gunzip(const std::vector<uint8_t>& in, size_t limit,
                                          std::string_view limit_text) {
  z_stream zs{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer.
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return host::fail("cannot start decompression");
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  std::vector<uint8_t> out;
  int rc = Z_OK;
  while (rc == Z_OK && out.size() <= limit) {
    size_t have = out.size();
    out.resize(have + 16384);
    zs.next_out = out.data() + have;
    zs.avail_out = 16384;
    // Truncated input ends the loop too: with nothing left to read, inflate returns Z_BUF_ERROR.
    rc = inflate(&zs, Z_NO_FLUSH);
    out.resize(out.size() - zs.avail_out);
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) {
    if (out.size() > limit) return host::fail("decompresses to more than " + std::string(limit_text));
    return host::fail("damaged gzip data");
  }
  return out;
}

}  // namespace frontends::raster
