// A fresh fast PC with the toolkit's objects and the console, and helpers for screens.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "runtime/console.h"
#include "tests/support/screen.h"
#include "toolkit/timing.h"
#include "toolkit/video.h"

namespace toolkit_test {

using namespace test_support;

// Every cell tells where it was: character by column, attribute by row and column.
inline Cells Pattern() {
  Cells v(25 * 80);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) At(v, r, c) = Cell(0x21 + (c - 1) % 90 + (r % 2) * 0x60, r * 9 + c);
  return v;
}

inline pc::PcConfig Config(const std::string& adapter = "vga", const std::string& machine = "fast",
                           int64_t time_of_day_ns = 0) {
  pc::PcConfig c;
  c.adapter = *pc::find_adapter(adapter);
  c.machine = *pc::find_machine_profile(machine);
  c.time_of_day_ns = time_of_day_ns;
  return c;
}

// The adapter detected, as the card does first of all.
struct Machine {
  explicit Machine(const std::string& adapter = "vga", const std::string& machine = "fast",
                   int64_t time_of_day_ns = 0)
      : pc(Config(adapter, machine, time_of_day_ns)), video(pc), timing(pc), console(pc, "") {
    video.MonitorType();
  }
  // Puts cells on the screen behind the toolkit's back (no retrace waits, no port reads).
  void Show(const Cells& cells) {
    for (size_t i = 0; i < cells.size(); ++i)
      pc.vram_write16(pc.display_base() + static_cast<uint32_t>(i) * 2, cells[i]);
  }
  Cells Screen() const { return pc.visible_cells(); }

  pc::Pc pc;
  toolkit::Video video;
  toolkit::Timing timing;
  runtime::Console console;
};

}  // namespace toolkit_test
