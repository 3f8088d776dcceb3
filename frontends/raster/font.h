// The character generator: an 8x16 console font (PSF1 or PSF2, gzipped or not) laid out in
// code page 437 order, as the VGA's character ROM holds it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace frontends::raster {

inline constexpr const char* kDefaultFontPath = "/usr/share/consolefonts/default8x16.psf.gz";
inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

// One glyph: a byte per scan line, bit 7 the leftmost dot.
using Glyph = std::array<uint8_t, kGlyphHeight>;

class Font {
 public:
  // Reads and checks the font file; nullopt with a message naming the file when it is
  // missing, unreadable, not an 8x16 PSF font, or truncated.
  static std::optional<Font> load(const std::string& path, std::string& error);
  // The same from the file's bytes (gzip or plain); `name` is used in messages.
  static std::optional<Font> parse(const std::vector<uint8_t>& bytes, const std::string& name,
                                   std::string& error);

  const Glyph& glyph(uint8_t code) const { return glyphs_[code]; }
  // Codes other than 00h and FFh that the font had no glyph for (drawn as a hollow box).
  const std::vector<uint8_t>& missing() const { return missing_; }

 private:
  Font() = default;
  std::array<Glyph, 256> glyphs_{};
  std::vector<uint8_t> missing_;
};

}  // namespace frontends::raster
