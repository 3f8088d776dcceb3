// Stand-in for zlib in the browser build, which has no zlib: the font is inflated when the
// page is built, so the rasteriser's font reader only ever sees plain PSF bytes there. A
// gzipped font would be refused with "cannot start decompression".
#pragma once

using Bytef = unsigned char;
using uInt = unsigned int;

struct z_stream {
  Bytef* next_in = nullptr;
  uInt avail_in = 0;
  Bytef* next_out = nullptr;
  uInt avail_out = 0;
};

inline constexpr int Z_OK = 0;
inline constexpr int Z_STREAM_END = 1;
inline constexpr int Z_STREAM_ERROR = -2;
inline constexpr int Z_NO_FLUSH = 0;
inline constexpr int MAX_WBITS = 15;

inline int inflateInit2(z_stream*, int) { return Z_STREAM_ERROR; }
inline int inflate(z_stream*, int) { return Z_STREAM_ERROR; }
inline int inflateEnd(z_stream*) { return Z_OK; }
