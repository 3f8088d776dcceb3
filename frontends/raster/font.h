// The character generator: an 8x16 console font (PSF1 or PSF2, gzipped or not) laid out in
// code page 437 order, as the VGA's character ROM holds it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/result.h"

namespace frontends::raster {

inline constexpr const char* kDefaultFontPath = "/usr/share/consolefonts/default8x16.psf.gz";
inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

// One glyph: a byte per scan line, bit 7 the leftmost dot.
using Glyph = std::array<uint8_t, kGlyphHeight>;

class Font {
 public:
  // Reads and checks the font file, inflating it first when it is gzipped; fails with a
  // message naming the file when it is missing, unreadable, not an 8x16 PSF font, or truncated.
  static host::Result<Font> load(const std::string& path);
  // The same from a PSF font's plain bytes (what the web page holds); `name` is used in
  // messages. Only load inflates, so this links without zlib.
  static host::Result<Font> parse(const std::vector<uint8_t>& bytes, const std::string& name);

  const Glyph& glyph(uint8_t code) const { return glyphs_[code]; }
  // Codes other than 00h and FFh that the font had no glyph for (drawn as a hollow box).
  const std::vector<uint8_t>& missing() const { return missing_; }

 private:
  Font() = default;
  std::array<Glyph, 256> glyphs_{};
  std::vector<uint8_t> missing_;
};

}  // namespace frontends::raster
