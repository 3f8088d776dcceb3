// The screen module: host cost of finding and drawing a screen, and each effect's host cost
// and emulated duration on a full 25-row screen.
//
// BM_DisplayScreen/<entry>: DisplayScreen of a full-screen image with effect 0 from a library
// of 20 entries (entry 1 or 20 wanted), VGA, fast pacing: lookup, read, decode and draw.
// BM_Effect/<effect>/<profile>: ShowPackedImage of a full-screen image with that effect on the
// profile's PC (0 the 386 with VGA, 1 the 8088 with CGA, 2 fast); the counter emulated_ms is
// the emulated time the effect takes, calibration excluded (the module measures once a run).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tests/scrndisp/rig.h"
#include "tests/support/temp_dir.h"
#include "tools/scrnlib/library.h"

namespace {

using scrndisp_test::Rig;

// A full screen of varied cells, in runs of four alike.
uint16_t FullScreenCell(int seed, int r, int c) {
  c = (c - 1) / 4 * 4 + 1;
  return static_cast<uint16_t>((0xB0 + (r + c + seed) % 3) | (0x10 + (r * 3 + c) % 0x6F) << 8);
}
std::vector<uint16_t> FullScreenImage(int seed) {
  return scrndisp_test::PackImage(1, 1, 25, 80, [seed](int r, int c) { return FullScreenCell(seed, r, c); });
}

// A library of full-screen entries named SCREEN1, SCREEN2 ..., effect 0, 25 rows.
std::vector<uint8_t> Library(int entries) {
  std::vector<scrnlib::Screen> screens;
  for (int i = 1; i <= entries; ++i) {
    scrnlib::Screen s;
    s.name = "SCREEN" + std::to_string(i);
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) s.cells.push_back(FullScreenCell(i, r, c));
    screens.push_back(std::move(s));
  }
  return scrnlib::write_library(screens);
}

void BM_DisplayScreen(benchmark::State& state) {
  test_support::TempDir dir("bench_scrndisp");
  dir.write("Qmr.Cpt", Library(20));
  Rig m("vga", "386", dir.path());
  std::string name = "Screen" + std::to_string(state.range(0));
  int16_t code = 0;
  for (auto _ : state) {
    m.screen.DisplayScreen("qmr.cpt", name, code);
    benchmark::DoNotOptimize(code);
  }
  if (code != 0) state.SkipWithError("screen not drawn");
}
BENCHMARK(BM_DisplayScreen)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

const char* const kProfiles[][2] = {{"vga", "386"}, {"cga", "8088"}, {"vga", "fast"}};

void BM_Effect(benchmark::State& state) {
  const int16_t effect = static_cast<int16_t>(state.range(0));
  const auto* profile = kProfiles[state.range(1)];
  Rig m(profile[0], profile[1]);
  std::vector<uint16_t> first = FullScreenImage(1), second = FullScreenImage(2);
  // Calibrate the effect once, as the first screen of a run does.
  m.screen.ShowPackedImage(first, 0, effect);
  int64_t emulated_ns = 0;
  bool flip = false;
  for (auto _ : state) {
    int64_t t0 = m.pc.now_ns();
    m.screen.ShowPackedImage(flip ? first : second, 0, effect);
    emulated_ns += m.pc.now_ns() - t0;
    flip = !flip;
  }
  state.counters["emulated_ms"] =
      static_cast<double>(emulated_ns) / 1e6 / static_cast<double>(state.iterations());
  state.SetLabel(std::string(profile[1]) + "/" + profile[0]);
}
BENCHMARK(BM_Effect)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 11, 1), {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

void BM_SlideInScreen(benchmark::State& state) {
  const auto* profile = kProfiles[state.range(0)];
  Rig m(profile[0], profile[1]);
  std::vector<uint16_t> image(2001, 0x1FB1);
  m.screen.SlideInScreen(image, 1);
  int64_t emulated_ns = 0;
  for (auto _ : state) {
    int64_t t0 = m.pc.now_ns();
    m.screen.SlideInScreen(image, 1);
    emulated_ns += m.pc.now_ns() - t0;
  }
  state.counters["emulated_ms"] =
      static_cast<double>(emulated_ns) / 1e6 / static_cast<double>(state.iterations());
  state.SetLabel(std::string(profile[1]) + "/" + profile[0]);
}
BENCHMARK(BM_SlideInScreen)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
