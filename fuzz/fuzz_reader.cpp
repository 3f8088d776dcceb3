// libFuzzer target: the card's own reader. DisplayScreen over arbitrary library bytes, on the
// adapter and machine the first byte picks, for the first entries' names and a missing one;
// whatever effect an entry names runs. The picture then slides back in as the divider does.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SCRNDISP/screen_display.h"
#include "pc/pc.h"
#include "runtime/console.h"
#include "tests/support/temp_dir.h"
#include "toolkit/dos_files.h"
#include "toolkit/timing.h"
#include "toolkit/video.h"

namespace {

// Under TMPDIR, removed with the library in it when the process ends.
const std::string& card_dir() {
  static const test_support::TempDir dir("fuzz-reader");
  static const std::string path = dir.path().string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto& adapters = pc::adapter_profiles();
  const auto& machines = pc::machine_profiles();
  pc::PcConfig config;
  config.adapter = adapters[data[0] % adapters.size()];
  config.machine = machines[(data[0] / adapters.size()) % machines.size()];
  config.dir = card_dir();
  config.time_of_day_ns = 0;
  config.max_time_ns = 20 * pc::kNsPerSecond;  // a slow effect on a slow machine ends here
  const uint8_t* library = data + 1;
  const size_t length = size - 1;
  {
    std::FILE* f = std::fopen((card_dir() + "/qmr.cpt").c_str(), "wb");
    if (!f) std::abort();
    if (length) std::fwrite(library, 1, length, f);
    std::fclose(f);
  }
  pc::Pc machine(config);
  toolkit::Video video(machine);
  toolkit::Timing timing(machine);
  toolkit::DosFiles dos(machine);
  runtime::Console console(machine, "");
  scrndisp::ScreenDisplay screens(machine, video, timing, dos, console);
  try {
    video.MonitorType();
    for (size_t i = 1; i <= 3; ++i) {
      const size_t at = 13 + 14 * i;
      if (at + 8 > length) break;
      std::string name(reinterpret_cast<const char*>(library + at), 8);
      int16_t code = 0;
      screens.DisplayScreen("qmr.cpt", name, code);
      if (code < -1 || code > 2) std::abort();
    }
    int16_t code = 0;
    screens.DisplayScreen("qmr.cpt", "NoSuch", code);
    std::vector<uint16_t> image(2001);
    video.ScreenToArray(1, 1, 25, 80, std::span<uint16_t>(image).subspan(1));
    screens.SlideInScreen(image, 1);
  } catch (const pc::RunEnded&) {
  }
  if (machine.dos().open_handles() != 0) std::abort();  // every path closes the library
  return 0;
}
