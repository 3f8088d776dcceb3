// A fresh fast PC with the toolkit objects and the screen module, and a recorder of the
// screen at every step boundary (that is, before every toolkit call).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SCRNDISP/library_format.h"
#include "SCRNDISP/screen_display.h"
#include "pc/pc.h"
#include "runtime/console.h"
#include "tests/support/screen.h"
#include "toolkit/dos_files.h"
#include "toolkit/timing.h"
#include "toolkit/video.h"

namespace scrndisp_test {

using namespace test_support;
using scrndisp::Effect;
using scrndisp::EffectNumber;

// Patterns whose every cell tells whose it is and where it came from: the old picture has
// characters 21h-70h, the new one 81h-D0h (by column); attributes vary with row and column.
inline uint16_t OldCell(int r, int c) { return Cell(0x20 + c, r * 7 + c * 3); }
inline uint16_t NewCell(int r, int c) { return Cell(0x80 + c, 0x40 + r * 5 + c); }

// rows x 80 cells of a pattern.
inline Cells Pattern(int rows, uint16_t (*cell)(int, int)) {
  Cells v(static_cast<size_t>(rows) * 80);
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= 80; ++c) v[static_cast<size_t>((r - 1) * 80 + c - 1)] = cell(r, c);
  return v;
}

// A packed image of the rectangle with run-length coding (runs of 2 or more, and every cell
// whose character is 07h, go through the escape).
inline std::vector<uint16_t> PackImage(int top, int left, int bottom, int right,
                                       const std::function<uint16_t(int, int)>& cell) {
  std::vector<uint16_t> cells;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) cells.push_back(cell(r, c));
  std::vector<uint16_t> out{static_cast<uint16_t>(top | left << 8),
                            static_cast<uint16_t>(bottom | right << 8)};
  for (size_t i = 0; i < cells.size();) {
    size_t run = 1;
    while (i + run < cells.size() && cells[i + run] == cells[i] && run < 256) ++run;
    if (run > 1 || (cells[i] & 0xFF) == 0x07) {
      out.push_back(static_cast<uint16_t>(0x07 | (run - 1) << 8));
    }
    out.push_back(cells[i]);
    i += run;
  }
  return out;
}

struct Frame {
  int64_t t_ns;
  uint32_t ticks;
  int rows;
  Cells cells;
};

class Rig {
 public:
  explicit Rig(const std::string& adapter = "vga", const std::string& machine = "fast",
               std::filesystem::path dir = ".")
      : pc(Config(adapter, machine, dir)),
        video(pc),
        timing(pc),
        dos(pc),
        console(pc, ""),
        screen(pc, video, timing, dos, console) {
    video.MonitorType();
  }

  Frame Snapshot() const {
    return {pc.now_ns(), pc.bda().dword(pc::bda::kTickCount), pc.text_rows(), pc.visible_cells()};
  }

  // Puts cells on rows 1 onward of the screen.
  void Show(const Cells& cells) {
    video.ScreenRestore(1, 1, static_cast<int16_t>(cells.size() / 80), 80, cells);
  }

  // Runs f and keeps the screen at every boundary within it, then once more at its end.
  // The recorder hook comes with the first recording, so that a rig that never records (a
  // benchmark) runs no hook.
  void Record(const std::function<void()>& f) {
    if (!recorder)
      recorder = pc.add_boundary_hook([this] {
        if (recording_) frames.push_back(Snapshot());
      });
    frames.clear();
    recording_ = true;
    f();
    recording_ = false;
    frames.push_back(Snapshot());
  }

  // The recorded frames with repeats of the same picture left out: one per change.
  std::vector<Frame> States() const {
    std::vector<Frame> out;
    for (const Frame& f : frames)
      if (out.empty() || out.back().cells != f.cells) out.push_back(f);
    return out;
  }

  // One calibrated pause unit in emulated ns, for a count from CalibrateDelay.
  int64_t UnitNs(uint32_t count) const {
    return static_cast<int64_t>(count / 44 + 1) * pc.profile().loop_iteration_ns;
  }

  static pc::PcConfig Config(const std::string& adapter, const std::string& machine,
                             const std::filesystem::path& dir) {
    pc::PcConfig c;
    c.adapter = *pc::find_adapter(adapter);
    c.machine = *pc::find_machine_profile(machine);
    c.pacing = pc::Pacing::fast;
    c.time_of_day_ns = 10 * pc::kNsPerSecond;
    c.dir = dir;
    return c;
  }

  pc::Pc pc;
  toolkit::Video video;
  toolkit::Timing timing;
  toolkit::DosFiles dos;
  runtime::Console console;
  scrndisp::ScreenDisplay screen;
  std::vector<Frame> frames;

 private:
  bool recording_ = false;
  std::optional<pc::BoundaryHook> recorder;
};

}  // namespace scrndisp_test
