// A fresh fast PC with the toolkit's objects and the console, and helpers for screens.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "runtime/console.h"
#include "toolkit/timing.h"
#include "toolkit/video.h"

namespace toolkit_test {

using Cells = std::vector<uint16_t>;

inline uint16_t Cell(int ch, int attr) { return static_cast<uint16_t>((ch & 0xFF) | (attr & 0xFF) << 8); }
inline int Ch(uint16_t cell) { return cell & 0xFF; }
inline int Attr(uint16_t cell) { return cell >> 8; }
inline uint16_t Blanked(uint16_t cell) { return static_cast<uint16_t>(0x20 | (cell & 0xFF00)); }
inline uint16_t& At(Cells& v, int r, int c) { return v[static_cast<size_t>((r - 1) * 80 + c - 1)]; }
inline uint16_t At(const Cells& v, int r, int c) { return v[static_cast<size_t>((r - 1) * 80 + c - 1)]; }

// Every cell tells where it was: character by column, attribute by row and column.
inline Cells Pattern() {
  Cells v(25 * 80);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) At(v, r, c) = Cell(0x21 + (c - 1) % 90 + (r % 2) * 0x60, r * 9 + c);
  return v;
}

inline std::string Text(const Cells& v, int r, int c1, int c2) {
  std::string s;
  for (int c = c1; c <= c2; ++c) s += static_cast<char>(Ch(At(v, r, c)));
  return s;
}

inline ::testing::AssertionResult SameScreen(const Cells& actual, const Cells& expected) {
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << "screen sizes " << actual.size() << " and " << expected.size();
  for (size_t i = 0; i < actual.size(); ++i)
    if (actual[i] != expected[i])
      return ::testing::AssertionFailure()
             << (::testing::Message() << "row " << i / 80 + 1 << ", column " << i % 80 + 1 << ": 0x"
                                      << std::hex << actual[i] << " instead of 0x" << expected[i]);
  return ::testing::AssertionSuccess();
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
