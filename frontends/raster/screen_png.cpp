/*
 * Draws 80-column text cells with a Rasteriser made for the call and writes the picture as a PNG,
 * returning the first failure.
 */
#include "frontends/raster/screen_png.h"

#include "frontends/raster/png_file.h"
#include "frontends/raster/raster.h"

namespace frontends::raster {

host::Result<void> write_screen_png(const std::vector<uint16_t>& cells, int rows, const std::string& path,
                                    const std::string& font_path) {
  constexpr int kColumns = 80;
  // render_cells clamps to 1024 rows, so a taller screen is refused here, not cut short.
  if (rows <= 0 || rows > 1024 || cells.size() != static_cast<size_t>(rows) * kColumns)
    return host::fail("cannot write PNG " + path + ": " + std::to_string(cells.size()) + " cells do not make " +
                      std::to_string(rows) + " rows of 80");
  Rasteriser raster(font_path);
  // Without its font the Rasteriser would still draw, but with blank glyphs.
  if (!raster.ok()) return host::fail(raster.error());
  Image image;
  raster.render_cells(cells, rows, kColumns, pc::DisplayKind::colour, true, image);
  return write_png(image, path, false);
}

}  // namespace frontends::raster
