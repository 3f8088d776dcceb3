// The keyboard BIOS: the keyboard interrupt (INT 09h), which takes each key from the
// controller into the buffer in the BIOS data area or into its function-key trap, and INT
// 16h, which takes the words out of that buffer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "pc/bios/bios_data.h"
#include "pc/chips/keyboard.h"

namespace pc {

class KeyboardBios {
 public:
  KeyboardBios(BiosDataArea& bda, Keyboard& keyboard) : bda_(bda), keyboard_(keyboard) {}

  // INT 09h, on IRQ 1: the controller's word. A trapped function key sets its trap flag;
  // otherwise the word enters the buffer, unless the buffer is full. False when the key was
  // lost (or none waited).
  bool key_interrupt();

  // The empty buffer, head and tail at its start.
  void reset_buffer();

  // AH=01h: whether a key waits.
  bool key_waiting() const { return bda_.word(bda::kKeyboardHead) != bda_.word(bda::kKeyboardTail); }
  // AH=01h then 00h: the next key word, if one waits.
  std::optional<uint16_t> read_key();

  // The function-key traps: 1..10 = F1..F10.
  void set_trap(int key_number, bool on);
  bool trap_on(int key_number) const;
  bool take_trap(int key_number);  // clears and returns the trap flag
  bool any_trap_pending() const { return traps_pending_ != 0; }

 private:
  static bool valid(int key_number) { return key_number >= 1 && key_number <= 10; }

  BiosDataArea& bda_;
  Keyboard& keyboard_;
  std::array<bool, 11> trap_on_{};
  std::array<bool, 11> trap_pending_{};
  int traps_pending_ = 0;
};

}  // namespace pc
