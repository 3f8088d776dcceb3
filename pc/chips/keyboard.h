// The keyboard and its interrupt: function-key traps, and the BIOS buffer the rest fills.
#pragma once

#include <array>
#include <cstdint>

#include "pc/bios/bios_data.h"

namespace pc {

class Keyboard {
 public:
  explicit Keyboard(BiosDataArea& bda) : bda_(bda) {}

  // A key word (scan code << 8 | ASCII, ASCII 0 for extended keys) as the interrupt takes
  // it: a trapped function key sets its trap flag; otherwise the word enters the buffer,
  // unless the buffer is full. False when the key was lost.
  bool press(uint16_t word);

  void set_trap(int key_number, bool on);  // 1..10 = F1..F10
  bool trap_on(int key_number) const;
  bool take_trap(int key_number);  // clears and returns the trap flag
  bool any_trap_pending() const { return traps_pending_ != 0; }

  // The empty buffer, head and tail at its start.
  void reset_buffer();

 private:
  static bool valid(int key_number) { return key_number >= 1 && key_number <= 10; }

  BiosDataArea& bda_;
  std::array<bool, 11> trap_on_{};
  std::array<bool, 11> trap_pending_{};
  int traps_pending_ = 0;
};

}  // namespace pc
