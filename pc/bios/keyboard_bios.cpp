#include "pc/bios/keyboard_bios.h"

namespace pc {

std::optional<uint16_t> KeyboardBios::read_key() {
  uint16_t head = bda_.word(bda::kKeyboardHead);
  if (head == bda_.word(bda::kKeyboardTail)) return std::nullopt;
  uint16_t word = bda_.word(head);
  head = static_cast<uint16_t>(head + 2);
  if (head >= bda::kKeyboardBufferEnd) head = bda::kKeyboardBuffer;
  bda_.set_word(bda::kKeyboardHead, head);
  return word;
}

}  // namespace pc
