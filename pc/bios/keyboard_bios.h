// The keyboard BIOS (INT 16h): words out of the buffer the keyboard's interrupt fills.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/bios/bios_data.h"

namespace pc {

class KeyboardBios {
 public:
  explicit KeyboardBios(BiosDataArea& bda) : bda_(bda) {}

  // AH=01h: whether a key waits.
  bool key_waiting() const { return bda_.word(bda::kKeyboardHead) != bda_.word(bda::kKeyboardTail); }
  // AH=01h then 00h: the next key word, if one waits.
  std::optional<uint16_t> read_key() {
    uint16_t head = bda_.word(bda::kKeyboardHead);
    if (head == bda_.word(bda::kKeyboardTail)) return std::nullopt;
    uint16_t word = bda_.word(head);
    head = static_cast<uint16_t>(head + 2);
    if (head >= bda::kKeyboardBufferEnd) head = bda::kKeyboardBuffer;
    bda_.set_word(bda::kKeyboardHead, head);
    return word;
  }

 private:
  BiosDataArea& bda_;
};

}  // namespace pc
