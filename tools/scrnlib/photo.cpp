#include "tools/scrnlib/photo.h"

#include <chafa.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "frontends/raster/raster.h"
#include "tools/scrnlib/image_decode.h"

namespace scrnlib {
namespace {

// The photo is sampled on a grid of 8 x 16 points a cell, each the area average of the photo
// beneath it; chafa reads that grid, and the colour fit its quarters of a cell.
constexpr int kGridX = 8;
constexpr int kGridY = 16;

// A glyph the photo is drawn with: its code page 437 code, its Unicode for chafa, and the
// share of each quarter of the cell (upper left, upper right, lower left, lower right) that
// shows the foreground in the VGA's 9-dot cells (the line-drawing codes C0h-DFh repeat their
// eighth column in the ninth, the shades leave it blank).
struct Glyph {
  uint8_t code;
  gunichar unicode;
  std::array<float, 4> cover;
};
constexpr Glyph kGlyphs[] = {
    {0x20, 0x0020, {0, 0, 0, 0}},
    {0xDB, 0x2588, {1, 1, 1, 1}},
    {0xDF, 0x2580, {1, 1, 0, 0}},
    {0xDC, 0x2584, {0, 0, 1, 1}},
    {0xDD, 0x258C, {4 / 4.5f, 0, 4 / 4.5f, 0}},
    {0xDE, 0x2590, {0.5f / 4.5f, 1, 0.5f / 4.5f, 1}},
    {0xB0, 0x2591, {2 / 9.f, 2 / 9.f, 2 / 9.f, 2 / 9.f}},
    {0xB1, 0x2592, {4 / 9.f, 4 / 9.f, 4 / 9.f, 4 / 9.f}},
    {0xB2, 0x2593, {6 / 9.f, 6 / 9.f, 6 / 9.f, 6 / 9.f}},
};

const Glyph& glyph_of_code(uint8_t code) {
  for (const Glyph& g : kGlyphs)
    if (g.code == code) return g;
  return kGlyphs[0];
}
const Glyph& glyph_of_unicode(gunichar u) {
  for (const Glyph& g : kGlyphs)
    if (g.unicode == u) return g;
  return kGlyphs[0];
}

// Chafa's glyph stays unless another one's error is below this share of its own, and lower by
// more than about two levels a channel a quarter, under which all are alike.
constexpr float kChafaPreference = 0.9f;
constexpr float kErrorFloor = 4 * 3 * 4.f;

struct Tap {
  int index;
  float weight;
};

// One axis of the fit: grid point g covers [g * step - offset, (g + 1) * step - offset) of the
// scaled photo; its taps are the photo's pixels under it, weighted by their share of the
// point's whole length, so that what lies beyond the photo counts as black.
std::vector<std::vector<Tap>> axis_taps(int grid, int source, double step, double scale, double offset) {
  std::vector<std::vector<Tap>> taps(static_cast<size_t>(grid));
  const double length = step / scale;
  for (int g = 0; g < grid; ++g) {
    const double a = (g * step - offset) / scale, b = ((g + 1) * step - offset) / scale;
    const int first = std::max(0, static_cast<int>(std::floor(a)));
    const int last = std::min(source - 1, static_cast<int>(std::ceil(b)) - 1);
    for (int x = first; x <= last; ++x) {
      const double overlap = std::min(b, x + 1.0) - std::max(a, static_cast<double>(x));
      if (overlap > 0) taps[static_cast<size_t>(g)].push_back({x, static_cast<float>(overlap / length)});
    }
  }
  return taps;
}

// The photo fitted to the grid, fed a row at a time.
class FitGrid {
 public:
  // The grid is columns x rows cells of the 4:3 screen of screen_rows text rows.
  FitGrid(int columns, int rows, int screen_rows, Fit fit)
      : width_(columns * kGridX), height_(rows * kGridY), fit_(fit) {
    point_w_ = 4.0 / kColumns / kGridX;
    point_h_ = 3.0 / screen_rows / kGridY;
  }

  // The photo's size on the grid, in grid points: what it needs of the photo.
  PixelSize wanted(PixelSize source) const {
    const double s = scale(source);
    return {std::max(1, static_cast<int>(std::ceil(source.width * s / point_w_))),
            std::max(1, static_cast<int>(std::ceil(source.height * s / point_h_)))};
  }

  void begin(PixelSize source) {
    source_ = source;
    const double s = scale(source);
    const double offset_x = (width_ * point_w_ - source.width * s) / 2;
    const double offset_y = (height_ * point_h_ - source.height * s) / 2;
    columns_ = axis_taps(width_, source.width, point_w_, s, offset_x);
    auto rows = axis_taps(height_, source.height, point_h_, s, offset_y);
    by_source_row_.assign(static_cast<size_t>(source.height), {});
    for (int g = 0; g < height_; ++g)
      for (const Tap& t : rows[static_cast<size_t>(g)])
        by_source_row_[static_cast<size_t>(t.index)].push_back({g, t.weight});
    sums_.assign(static_cast<size_t>(width_) * height_ * 3, 0.f);
    line_.assign(static_cast<size_t>(width_) * 3, 0.f);
  }

  void row(const uint8_t* rgba) {
    if (next_row_ >= source_.height) return;
    // Across: over black, as the photo's transparency shows on a screen.
    for (int g = 0; g < width_; ++g) {
      float r = 0, gr = 0, b = 0;
      for (const Tap& t : columns_[static_cast<size_t>(g)]) {
        const uint8_t* p = rgba + static_cast<size_t>(t.index) * 4;
        const float w = t.weight * (p[3] / 255.f);
        r += w * p[0];
        gr += w * p[1];
        b += w * p[2];
      }
      line_[static_cast<size_t>(g) * 3] = r;
      line_[static_cast<size_t>(g) * 3 + 1] = gr;
      line_[static_cast<size_t>(g) * 3 + 2] = b;
    }
    // Down: into each grid row this photo row lies under.
    for (const Tap& t : by_source_row_[static_cast<size_t>(next_row_)]) {
      float* sum = &sums_[static_cast<size_t>(t.index) * width_ * 3];
      for (size_t i = 0; i < line_.size(); ++i) sum[i] += t.weight * line_[i];
    }
    ++next_row_;
  }

  int width() const { return width_; }
  int height() const { return height_; }
  // Red, green and blue of a point, 0-255.
  const float* at(int x, int y) const { return &sums_[(static_cast<size_t>(y) * width_ + x) * 3]; }

  std::vector<uint8_t> rgba() const {
    std::vector<uint8_t> out(static_cast<size_t>(width_) * height_ * 4);
    for (size_t i = 0, n = static_cast<size_t>(width_) * height_; i < n; ++i) {
      for (int c = 0; c < 3; ++c)
        out[i * 4 + c] = static_cast<uint8_t>(std::clamp(sums_[i * 3 + c] + 0.5f, 0.f, 255.f));
      out[i * 4 + 3] = 0xFF;
    }
    return out;
  }

 private:
  double scale(PixelSize source) const {
    const double sx = width_ * point_w_ / source.width, sy = height_ * point_h_ / source.height;
    return fit_ == Fit::pad ? std::min(sx, sy) : std::max(sx, sy);
  }

  int width_, height_;
  Fit fit_;
  double point_w_ = 0, point_h_ = 0;
  PixelSize source_;
  int next_row_ = 0;
  std::vector<std::vector<Tap>> columns_, by_source_row_;
  std::vector<float> sums_, line_;
};

// Chafa in its 16/8 mode over the grid: the glyph of each cell, in Unicode.
std::vector<gunichar> chafa_glyphs(const FitGrid& grid, int columns, int rows) {
  // On the calling thread: a screen is quickly drawn, and a thread pool of chafa's would
  // outlive the call with the end signals unblocked (qmr92 --card holds them off meanwhile).
  chafa_set_n_threads(1);
  std::unique_ptr<ChafaSymbolMap, void (*)(ChafaSymbolMap*)> map(chafa_symbol_map_new(),
                                                                 chafa_symbol_map_unref);
  for (const Glyph& g : kGlyphs) chafa_symbol_map_add_by_range(map.get(), g.unicode, g.unicode);
  std::unique_ptr<ChafaCanvasConfig, void (*)(ChafaCanvasConfig*)> config(chafa_canvas_config_new(),
                                                                          chafa_canvas_config_unref);
  chafa_canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_INDEXED_16_8);
  chafa_canvas_config_set_geometry(config.get(), columns, rows);
  chafa_canvas_config_set_symbol_map(config.get(), map.get());
  chafa_canvas_config_set_preprocessing_enabled(config.get(), FALSE);
  chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_work_factor(config.get(), 1.0f);
  std::unique_ptr<ChafaCanvas, void (*)(ChafaCanvas*)> canvas(chafa_canvas_new(config.get()),
                                                              chafa_canvas_unref);
  const std::vector<uint8_t> pixels = grid.rgba();
  chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGBA8_UNASSOCIATED, pixels.data(), grid.width(),
                               grid.height(), grid.width() * 4);
  std::vector<gunichar> out;
  out.reserve(static_cast<size_t>(columns) * rows);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) out.push_back(chafa_canvas_get_char_at(canvas.get(), x, y));
  return out;
}

struct Quarters {
  std::array<std::array<float, 3>, 4> rgb;  // upper left, upper right, lower left, lower right
};

Quarters quarters_of(const FitGrid& grid, int cx, int cy) {
  Quarters q{};
  constexpr int hw = kGridX / 2, hh = kGridY / 2;
  for (int k = 0; k < 4; ++k) {
    const int x0 = cx * kGridX + (k % 2) * hw, y0 = cy * kGridY + (k / 2) * hh;
    for (int y = y0; y < y0 + hh; ++y)
      for (int x = x0; x < x0 + hw; ++x)
        for (int c = 0; c < 3; ++c) q.rgb[static_cast<size_t>(k)][static_cast<size_t>(c)] += grid.at(x, y)[c];
    for (float& v : q.rgb[static_cast<size_t>(k)]) v /= hw * hh;
  }
  return q;
}

struct Fitted {
  float error;
  uint8_t fg, bg;
};

// The foreground (of 16) and background (of 8) that show the quarters best with this glyph.
Fitted fit_colours(const Glyph& glyph, const Quarters& q) {
  // The squared error, expanded: sum |Q - a f - (1 - a) b|^2 over the quarters is
  // |Q|^2 - 2 f.P - 2 b.R + |f|^2 A + 2 f.b C + |b|^2 B, with P = sum a Q, R = sum (1 - a) Q,
  // A = sum a^2, B = sum (1 - a)^2 and C = sum a (1 - a); |Q|^2 is the same for every pair.
  struct Palette {
    std::array<std::array<float, 3>, 16> rgb;
    std::array<float, 16> square;
    std::array<std::array<float, 8>, 16> dot;  // foreground . background
  };
  static const Palette pal = [] {
    Palette p{};
    const auto& vga = frontends::raster::vga_palette();
    for (size_t i = 0; i < 16; ++i) {
      p.rgb[i] = {static_cast<float>(vga[i].r), static_cast<float>(vga[i].g), static_cast<float>(vga[i].b)};
      p.square[i] = p.rgb[i][0] * p.rgb[i][0] + p.rgb[i][1] * p.rgb[i][1] + p.rgb[i][2] * p.rgb[i][2];
    }
    for (size_t f = 0; f < 16; ++f)
      for (size_t b = 0; b < 8; ++b)
        p.dot[f][b] = p.rgb[f][0] * p.rgb[b][0] + p.rgb[f][1] * p.rgb[b][1] + p.rgb[f][2] * p.rgb[b][2];
    return p;
  }();
  float A = 0, B = 0, C = 0, base = 0;
  std::array<float, 3> P{}, R{};
  for (size_t k = 0; k < 4; ++k) {
    const float a = glyph.cover[k];
    A += a * a;
    B += (1 - a) * (1 - a);
    C += a * (1 - a);
    for (size_t c = 0; c < 3; ++c) {
      P[c] += a * q.rgb[k][c];
      R[c] += (1 - a) * q.rgb[k][c];
      base += q.rgb[k][c] * q.rgb[k][c];
    }
  }
  std::array<float, 8> background{};
  for (size_t b = 0; b < 8; ++b)
    background[b] =
        B * pal.square[b] - 2 * (R[0] * pal.rgb[b][0] + R[1] * pal.rgb[b][1] + R[2] * pal.rgb[b][2]);
  Fitted best{std::numeric_limits<float>::max(), 7, 0};
  for (size_t f = 0; f < 16; ++f) {
    const float foreground =
        A * pal.square[f] - 2 * (P[0] * pal.rgb[f][0] + P[1] * pal.rgb[f][1] + P[2] * pal.rgb[f][2]);
    for (size_t b = 0; b < 8; ++b) {
      const float error = base + foreground + background[b] + 2 * C * pal.dot[f][b];
      if (error < best.error) best = {error, static_cast<uint8_t>(f), static_cast<uint8_t>(b)};
    }
  }
  return best;
}

// A cell of one colour throughout, in the plainest form: a blank on that background, or a
// full block in that foreground.
Cell plain_cell(uint8_t code, uint8_t fg, uint8_t bg) {
  const Glyph& g = glyph_of_code(code);
  bool all_fg = true, all_bg = true;
  for (float a : g.cover) {
    all_fg = all_fg && a == 1;
    all_bg = all_bg && a == 0;
  }
  if (fg == bg || all_bg) return make_cell(0x20, static_cast<uint8_t>(bg << 4 | bg));
  if (all_fg && fg < 8) return make_cell(0x20, static_cast<uint8_t>(fg << 4 | fg));
  return make_cell(code, static_cast<uint8_t>(bg << 4 | fg));
}

}  // namespace

bool parse_fit(std::string_view text, Fit& fit) {
  if (text == "pad")
    fit = Fit::pad;
  else if (text == "crop")
    fit = Fit::crop;
  else
    return false;
  return true;
}

Screen import_photo(std::span<const uint8_t> file, const PhotoOptions& options) {
  Screen s;
  s.name = options.import.name;
  s.effect = options.import.effect;
  s.rows = options.import.rows.value_or(25);
  s.rect = options.place.value_or(Rect{1, 1, s.rows, kColumns});
  const int columns = s.rect.width(), rows = s.rect.height();
  FitGrid grid(columns, rows, s.rows, options.fit);
  decode_image(file,
               ImageRows{[&](PixelSize p) { return grid.wanted(p); }, [&](PixelSize p) { grid.begin(p); },
                         [&](const uint8_t* rgba) { grid.row(rgba); }});
  const std::vector<gunichar> chosen = chafa_glyphs(grid, columns, rows);
  s.cells.reserve(chosen.size());
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      const Glyph& glyph = glyph_of_unicode(chosen[static_cast<size_t>(y) * columns + x]);
      const Quarters q = quarters_of(grid, x, y);
      // Chafa's glyph, unless another fits clearly better in the VGA's colours (chafa chose
      // with a palette of its own, and the background has only half the colours).
      const Fitted chafas = fit_colours(glyph, q);
      Fitted best = chafas;
      const Glyph* best_glyph = &glyph;
      for (const Glyph& other : kGlyphs) {
        if (&other == &glyph) continue;
        const Fitted f = fit_colours(other, q);
        if (f.error < best.error && f.error < chafas.error * kChafaPreference &&
            chafas.error - f.error > kErrorFloor) {
          best = f;
          best_glyph = &other;
        }
      }
      s.cells.push_back(plain_cell(best_glyph->code, best.fg, best.bg));
    }
  }
  check_screen(s);
  return s;
}

}  // namespace scrnlib
