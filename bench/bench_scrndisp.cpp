// The screen module: host cost of finding and drawing a screen, and each effect's host cost
// and emulated duration on a full 25-row screen.
//
// BM_DisplayScreen/<entry>: DisplayScreen of a full-screen image with effect 0 from a library
// of 20 entries (entry 1 or 20 wanted), VGA, fast pacing: lookup, read, decode and draw.
// BM_Effect/<effect>/<profile>: ShowPackedImage of a full-screen image with that effect on the
// profile's PC (0 the 386 with VGA, 1 the 8088 with CGA, 2 fast); the counter emulated_ms is
// the emulated time the effect takes, calibration excluded (the module measures once a run).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SCRNDISP/screen_display.h"
#include "pc/pc.h"
#include "runtime/console.h"
#include "toolkit/dos_files.h"
#include "toolkit/timing.h"
#include "toolkit/video.h"

namespace {

namespace fs = std::filesystem;

// A full screen of varied cells, packed with runs where neighbours repeat.
std::vector<uint16_t> FullScreenImage(int seed) {
  std::vector<uint16_t> image{0x0101, 0x5019};  // rows 1-25, columns 1-80
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; c += 4) {
      image.push_back(static_cast<uint16_t>(0x07 | 3 << 8));  // a run of four
      image.push_back(static_cast<uint16_t>((0xB0 + (r + c + seed) % 3) | (0x10 + (r * 3 + c) % 0x6F) << 8));
    }
  return image;
}

struct Machine {
  explicit Machine(const std::string& profile, const std::string& adapter, fs::path dir = ".")
      : pc(Config(profile, adapter, dir)),
        video(pc),
        timing(pc),
        dos(pc),
        console(pc, ""),
        screen(pc, video, timing, dos, console) {
    video.MonitorType();
  }
  static pc::PcConfig Config(const std::string& profile, const std::string& adapter, fs::path dir) {
    pc::PcConfig c;
    c.machine = *pc::find_machine_profile(profile);
    c.adapter = *pc::find_adapter(adapter);
    c.pacing = pc::Pacing::fast;
    c.time_of_day_ns = 0;
    c.dir = std::move(dir);
    return c;
  }
  pc::Pc pc;
  toolkit::Video video;
  toolkit::Timing timing;
  toolkit::DosFiles dos;
  runtime::Console console;
  scrndisp::ScreenDisplay screen;
};

void PutWord(std::string& out, uint16_t w) {
  out += static_cast<char>(w & 0xFF);
  out += static_cast<char>(w >> 8);
}

// A library of full-screen entries named SCREEN1, SCREEN2 ..., effect 0, 25 rows.
std::string Library(int entries) {
  std::string out = "QMRLIB\x01";
  PutWord(out, static_cast<uint16_t>(entries));
  PutWord(out, 0x1A);
  out.append(10, '\0');
  std::vector<std::vector<uint16_t>> images;
  uint16_t next = static_cast<uint16_t>(7 * (entries + 1));
  for (int i = 1; i <= entries; ++i) {
    images.push_back(FullScreenImage(i));
    PutWord(out, next);
    PutWord(out, static_cast<uint16_t>(images.back().size()));
    PutWord(out, 25 << 8);
    std::string name = "SCREEN" + std::to_string(i);
    name.resize(8, '\0');
    out += name;
    next = static_cast<uint16_t>(next + images.back().size());
  }
  for (const auto& image : images)
    for (uint16_t w : image) PutWord(out, w);
  return out;
}

void BM_DisplayScreen(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "bench_scrndisp_XXXXXX").string();
  fs::path dir = mkdtemp(pattern.data());
  std::ofstream(dir / "Qmr.Cpt", std::ios::binary) << Library(20);
  Machine m("386", "vga", dir);
  std::string name = "Screen" + std::to_string(state.range(0));
  int16_t code = 0;
  for (auto _ : state) {
    m.screen.DisplayScreen("qmr.cpt", name, code);
    benchmark::DoNotOptimize(code);
  }
  if (code != 0) state.SkipWithError("screen not drawn");
  fs::remove_all(dir);
}
BENCHMARK(BM_DisplayScreen)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

const char* const kProfiles[][2] = {{"386", "vga"}, {"8088", "cga"}, {"fast", "vga"}};

void BM_Effect(benchmark::State& state) {
  const int16_t effect = static_cast<int16_t>(state.range(0));
  const auto* profile = kProfiles[state.range(1)];
  Machine m(profile[0], profile[1]);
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
  state.SetLabel(std::string(profile[0]) + "/" + profile[1]);
}
BENCHMARK(BM_Effect)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 11, 1), {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

void BM_SlideInScreen(benchmark::State& state) {
  const auto* profile = kProfiles[state.range(0)];
  Machine m(profile[0], profile[1]);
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
  state.SetLabel(std::string(profile[0]) + "/" + profile[1]);
}
BENCHMARK(BM_SlideInScreen)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
