#include "frontends/raster/raster.h"

#include <algorithm>
#include <cstring>

namespace frontends::raster {

namespace {

constexpr std::array<Rgb, 16> kVga = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

constexpr Rgb kBlack{0, 0, 0};
constexpr int kMaxDimension = 1024;  // rows or columns; far beyond any text mode
constexpr uint16_t kAllDots = 0x1FF;

// For each 9-dot pattern, a mask per dot: all ones where the foreground shows. Selecting
// through masks keeps the inner loop free of branches.
struct DotMasks {
  std::array<std::array<uint32_t, kCellWidth>, 512> m{};
  constexpr DotMasks() {
    for (int d = 0; d < 512; ++d)
      for (int x = 0; x < kCellWidth; ++x) m[d][x] = (d >> (8 - x)) & 1 ? 0xFFFFFFFFu : 0u;
  }
};
constexpr DotMasks kDotMasks;

int kind_index(pc::DisplayKind kind) {
  switch (kind) {
    case pc::DisplayKind::grey: return 1;
    case pc::DisplayKind::mono_ttl: return 2;
    case pc::DisplayKind::colour: break;
  }
  return 0;
}

}  // namespace

const std::array<Rgb, 16>& vga_palette() { return kVga; }

Rgb grey_of(Rgb c) {
  auto y = static_cast<uint8_t>((30 * c.r + 59 * c.g + 11 * c.b + 50) / 100);
  return {y, y, y};
}

uint32_t pack_pixel(Rgb c) {
  const uint8_t b[4] = {c.r, c.g, c.b, 0xFF};
  uint32_t v;
  std::memcpy(&v, b, 4);
  return v;
}

Rgb Image::at(int x, int y) const {
  uint8_t b[4];
  std::memcpy(b, &pixels[static_cast<size_t>(y) * width + x], 4);
  return {b[0], b[1], b[2]};
}

Rasteriser::Rasteriser(const std::string& font_path) {
  auto font = Font::load(font_path);
  if (font)
    set_font(*font);
  else
    error_ = font.error();
  build_looks();
}

Rasteriser::Rasteriser(const Font& font) {
  set_font(font);
  build_looks();
}

void Rasteriser::set_font(const Font& font) {
  for (int code = 0; code < 256; ++code) {
    const Glyph& g = font.glyph(static_cast<uint8_t>(code));
    // The VGA's ninth dot: a copy of the eighth for the line-drawing codes C0h-DFh, so
    // that their lines join up; blank for every other code.
    bool line_drawing = code >= 0xC0 && code <= 0xDF;
    for (int line = 0; line < kCellHeight; ++line) {
      uint16_t d = static_cast<uint16_t>(g[line] << 1);
      if (line_drawing) d = static_cast<uint16_t>(d | (g[line] & 1));
      dots_[code][line] = d;
    }
  }
}

void Rasteriser::build_looks() {
  for (int blink_on = 0; blink_on < 2; ++blink_on) {
    for (int a = 0; a < 256; ++a) {
      bool blinking_off = (a & 0x80) && !blink_on;
      // Colour and grey: low nibble foreground, bits 4-6 background, bit 7 blink.
      Rgb fg = kVga[a & 0x0F], bg = kVga[(a >> 4) & 0x07];
      looks_[blink_on][a] = {pack_pixel(fg), pack_pixel(bg), !blinking_off, false};
      looks_[2 + blink_on][a] = {pack_pixel(grey_of(fg)), pack_pixel(grey_of(bg)), !blinking_off, false};

      // Monochrome: only black, normal and intense. Foreground 0 with background 7 is
      // reverse video; foreground 0 otherwise shows nothing (00h, 08h, 80h, 88h ...);
      // foreground 1 is underlined; bit 3 makes the foreground intense; any other
      // background is black.
      int f = a & 0x07, b = (a >> 4) & 0x07;
      bool intense = (a & 0x08) != 0;
      Look m{};
      if (f == 0 && b == 7) {
        m = {pack_pixel(kBlack), pack_pixel(kMonoNormal), !blinking_off, false};
      } else if (f == 0) {
        m = {pack_pixel(kBlack), pack_pixel(kBlack), false, false};
      } else {
        m = {pack_pixel(intense ? kMonoIntense : kMonoNormal), pack_pixel(kBlack), !blinking_off,
             f == 1 && !blinking_off};
      }
      looks_[4 + blink_on][a] = m;
    }
  }
}

const Rasteriser::LookTable& Rasteriser::looks(pc::DisplayKind kind, bool blink_on) const {
  return looks_[2 * kind_index(kind) + (blink_on ? 1 : 0)];
}

void Rasteriser::render(const pc::Frame& frame, Image& out, bool cursor_on, pc::RowSet only) const {
  pc::DisplayKind kind = frame.adapter ? frame.adapter->kind : pc::DisplayKind::colour;
  bool cursor = cursor_on && frame.cursor_visible;
  render_cells(frame.cells, frame.rows, frame.columns, kind, frame.blink_on, out,
               cursor ? frame.cursor_row : -1, cursor ? frame.cursor_column : -1, only);
}

void Rasteriser::render_cells(const std::vector<uint16_t>& cells, int rows, int columns, pc::DisplayKind kind,
                              bool blink_on, Image& out, int cursor_row, int cursor_column,
                              pc::RowSet only) const {
  rows = std::clamp(rows, 0, kMaxDimension);
  columns = std::clamp(columns, 0, kMaxDimension);
  if (out.width != columns * kCellWidth || out.height != rows * kCellHeight) only = ~pc::RowSet{0};
  out.width = columns * kCellWidth;
  out.height = rows * kCellHeight;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  const LookTable& table = looks(kind, blink_on);
  const size_t stride = static_cast<size_t>(out.width);

  // A text row at a time: first each cell's dots per scan line and colours, then the
  // pixels scan line by scan line, so that writes run straight along memory.
  std::vector<uint16_t> dots(static_cast<size_t>(columns) * kCellHeight);
  std::vector<uint32_t> bg(static_cast<size_t>(columns)), diff(static_cast<size_t>(columns));
  for (int row = 0; row < rows; ++row) {
    if (row < 64 && !(only >> row & 1)) continue;
    for (int col = 0; col < columns; ++col) {
      size_t i = static_cast<size_t>(row) * columns + col;
      uint16_t cell = i < cells.size() ? cells[i] : 0;
      const Look& look = table[cell >> 8];
      uint16_t* d = &dots[static_cast<size_t>(col) * kCellHeight];
      if (look.glyph)
        std::memcpy(d, dots_[cell & 0xFF].data(), kCellHeight * sizeof *d);
      else
        std::fill_n(d, kCellHeight, uint16_t{0});
      if (look.underline) d[kUnderlineLine] = kAllDots;
      if (row == cursor_row && col == cursor_column)
        for (int line = kCursorFirstLine; line <= kCursorLastLine; ++line) d[line] = kAllDots;
      bg[col] = look.bg;
      diff[col] = look.fg ^ look.bg;
    }
    uint32_t* dst = &out.pixels[static_cast<size_t>(row) * kCellHeight * stride];
    for (int line = 0; line < kCellHeight; ++line) {
      for (int col = 0; col < columns; ++col, dst += kCellWidth) {
        const uint32_t* mask = kDotMasks.m[dots[static_cast<size_t>(col) * kCellHeight + line]].data();
        const uint32_t b = bg[col], f = diff[col];
        for (int x = 0; x < kCellWidth; ++x) dst[x] = b ^ (f & mask[x]);
      }
    }
  }
}

}  // namespace frontends::raster
