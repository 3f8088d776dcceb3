// The one rasteriser: text cells + font + palette -> RGBA, at the VGA's 9-dot text cells
// (720 x 400 for 80 x 25). Serves the window, the web page and PNG export.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frontends/raster/font.h"
#include "pc/chips/adapter.h"
#include "pc/host.h"

namespace frontends::raster {

inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = kGlyphHeight;
// Scan lines of the underline cursor (the BIOS's shape 0D0Eh for 16-line cells) and of the
// monochrome underline attribute.
inline constexpr int kCursorFirstLine = 13;
inline constexpr int kCursorLastLine = 14;
inline constexpr int kUnderlineLine = 15;

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// The 16 colours of the VGA's default palette (6 is brown, AA5500h).
const std::array<Rgb, 16>& vga_palette();
// A colour as an analog monochrome monitor shows it (the BIOS's 30/59/11 grey summing).
Rgb grey_of(Rgb c);
// Monochrome (MDA-style) levels: black, normal, intense.
inline constexpr Rgb kMonoNormal{0xAA, 0xAA, 0xAA};
inline constexpr Rgb kMonoIntense{0xFF, 0xFF, 0xFF};

// A picture: width x height pixels, row-major; each pixel's four bytes in memory are
// R, G, B, A (SDL's RGBA32, PNG's RGBA), whatever the host's byte order.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(pixels.data()); }
  Rgb at(int x, int y) const;
};

uint32_t pack_pixel(Rgb c);

class Rasteriser {
 public:
  // Loads the font; on failure ok() is false, error() says why, and frames still render
  // (colours right, glyphs blank).
  explicit Rasteriser(const std::string& font_path = kDefaultFontPath);
  explicit Rasteriser(const Font& font);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // The frame as its adapter shows it; the cursor is drawn when both the frame has it
  // visible and cursor_on (the frontend's own blink phase for it) is set.
  // Only the rows in `only` are drawn, unless out has another size than the frame's.
  void render(const pc::Frame& frame, Image& out, bool cursor_on = true,
              pc::RowSet only = ~pc::RowSet{0}) const;
  // rows x columns cells (character | attribute << 8); cells missing from a short vector
  // are drawn black. cursor_row < 0 means no cursor.
  void render_cells(const std::vector<uint16_t>& cells, int rows, int columns, pc::DisplayKind kind,
                    bool blink_on, Image& out, int cursor_row = -1, int cursor_column = -1,
                    pc::RowSet only = ~pc::RowSet{0}) const;

 private:
  // How one attribute looks: colours, and whether the glyph is drawn or underlined.
  struct Look {
    uint32_t fg, bg;
    bool glyph, underline;
  };
  using LookTable = std::array<Look, 256>;
  void set_font(const Font& font);
  void build_looks();
  const LookTable& looks(pc::DisplayKind kind, bool blink_on) const;

  // Per code and scan line, the cell's 9 dots, bit 8 the leftmost.
  std::array<std::array<uint16_t, kCellHeight>, 256> dots_{};
  std::array<LookTable, 6> looks_{};  // colour, grey, monochrome; each blink off, on
  std::string error_;
};

}  // namespace frontends::raster
