/*
 * Passes keys from the controller through a ring of words in the BIOS data area, first in, first
 * out; function keys with their trap on skip the ring and set a flag for take_trap. Head and tail
 * start as zero, outside the ring, so reset_buffer has to run before the first key.
 */
#include "pc/bios/keyboard_bios.h"

namespace pc {

namespace {
constexpr uint8_t kScanF1 = 0x3B;
constexpr uint8_t kScanF10 = 0x44;
}  // namespace

void KeyboardBios::reset_buffer() {
  bda_.set_word(bda::kKeyboardHead, bda::kKeyboardBuffer);
  bda_.set_word(bda::kKeyboardTail, bda::kKeyboardBuffer);
}

bool KeyboardBios::key_interrupt() {
  if (!keyboard_.output_full()) return false;
  uint16_t word = keyboard_.read_data();
  uint8_t scan = static_cast<uint8_t>(word >> 8);
  if ((word & 0xFF) == 0 && scan >= kScanF1 && scan <= kScanF10) {
    int n = scan - kScanF1 + 1;
    if (trap_on_[n]) {
      // Counts keys, not presses: a second F1 before take_trap merges with the first.
      if (!trap_pending_[n]) ++traps_pending_;
      trap_pending_[n] = true;
      return true;
    }
  }
  uint16_t tail = bda_.word(bda::kKeyboardTail);
  uint16_t next = static_cast<uint16_t>(tail + 2);
  if (next >= bda::kKeyboardBufferEnd) next = bda::kKeyboardBuffer;
  // Equal offsets mean empty, so the tail may not catch the head: the 16 words hold at most 15
  // keys.
  if (next == bda_.word(bda::kKeyboardHead)) return false;
  bda_.set_word(tail, word);
  bda_.set_word(bda::kKeyboardTail, next);
  return true;
}

std::optional<uint16_t> KeyboardBios::read_key() {
  uint16_t head = bda_.word(bda::kKeyboardHead);
  if (head == bda_.word(bda::kKeyboardTail)) return std::nullopt;
  uint16_t word = bda_.word(head);
  head = static_cast<uint16_t>(head + 2);
  if (head >= bda::kKeyboardBufferEnd) head = bda::kKeyboardBuffer;
  bda_.set_word(bda::kKeyboardHead, head);
  return word;
}

void KeyboardBios::set_trap(int key_number, bool on) {
  if (!valid(key_number)) return;
  trap_on_[key_number] = on;
  // Switching a trap off also discards its waiting press, keeping the count equal to the flags
  // set.
  if (!on && trap_pending_[key_number]) {
    trap_pending_[key_number] = false;
    --traps_pending_;
  }
}

bool KeyboardBios::trap_on(int key_number) const { return valid(key_number) && trap_on_[key_number]; }

bool KeyboardBios::take_trap(int key_number) {
  if (!valid(key_number) || !trap_pending_[key_number]) return false;
  trap_pending_[key_number] = false;
  --traps_pending_;
  return true;
}

}  // namespace pc
