// Inflating gzip data (zlib), for the console fonts Debian ships gzipped. Only the native
// build has it: the web page's font is built in already inflated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/result.h"

namespace frontends::raster {

// Whether the bytes start like a gzip stream (1Fh 8Bh).
inline bool is_gzip(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
}

// The inflated bytes of a gzip stream. Damaged data fails with "damaged gzip data"; data
// that inflates past `limit` bytes (a guard against a hostile file) stops there and fails
// with "decompresses to more than " + `limit_text`.
host::Result<std::vector<uint8_t>> gunzip(const std::vector<uint8_t>& in, size_t limit,
                                          std::string_view limit_text);

}  // namespace frontends::raster
