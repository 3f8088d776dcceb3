// The rasteriser's cost per frame: a full 80x25 screen at 720x400, a 50-row one, and the
// font load a frontend pays once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "frontends/raster/png_file.h"
#include "frontends/raster/raster.h"

namespace {

using frontends::raster::Image;
using frontends::raster::Rasteriser;

// Fills the character byte with i * 13 and the attribute byte with i * 7, each modulo 256, so
// neighbouring cells differ in both. Cell 20 gives 260 and 140, which wrap to 0x04 and 0x8C and
// make 0x8C04.
std::vector<uint16_t> busy_cells(int rows) {
  std::vector<uint16_t> cells(static_cast<size_t>(rows) * 80);
  for (size_t i = 0; i < cells.size(); ++i)
    cells[i] = static_cast<uint16_t>((i * 13 & 0xFF) | ((i * 7) & 0xFF) << 8);
  return cells;
}

void BM_RenderFrame(benchmark::State& state) {
  Rasteriser raster;
  if (!raster.ok()) {
    state.SkipWithError(raster.error().c_str());
    return;
  }
  pc::Frame frame;
  frame.rows = static_cast<int>(state.range(0));
  frame.cells = busy_cells(frame.rows);
  Image img;
  for (auto _ : state) {
    // Alternates the blink phase, so the time covers both phases in turn.
    frame.blink_on = !frame.blink_on;
    raster.render(frame, img);
    benchmark::DoNotOptimize(img.pixels.data());
  }
  // Counts cells, 2000 a frame at 25 rows and 4000 at 50, so the two sizes compare by rate.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frame.cells.size()));
}
BENCHMARK(BM_RenderFrame)->Arg(25)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_LoadFont(benchmark::State& state) {
  for (auto _ : state) {
    // Constructed inside the loop, as the construction is what is being timed.
    Rasteriser raster;
    benchmark::DoNotOptimize(raster.ok());
  }
}
BENCHMARK(BM_LoadFont)->Unit(benchmark::kMicrosecond);

void BM_WritePng(benchmark::State& state) {
  Rasteriser raster;
  Image img;
  raster.render_cells(busy_cells(25), 25, 80, pc::DisplayKind::colour, true, img);
  // The process id keeps benchmark runs going on at once from writing the same file.
  std::string path = "/tmp/bench_raster_" + std::to_string(::getpid()) + ".png";
  for (auto _ : state) {
    if (auto written = frontends::raster::write_png(img, path, false); !written) {
      state.SkipWithError(written.error().c_str());
      break;
    }
  }
  // Also reached after a failed write, because the loop breaks instead of returning.
  std::remove(path.c_str());
}
BENCHMARK(BM_WritePng)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
