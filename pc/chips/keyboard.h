// The keyboard controller, 8042-like: a key's word (scan code << 8 | ASCII, as the PC's
// keyboard BIOS forms it) waits in the output buffer until the keyboard interrupt reads it.
// The buffer holds one key; a key arriving before the last was read overwrites it, as the
// chip's does.
#pragma once

#include <cstdint>

namespace pc {

class Keyboard {
 public:
  // A key from the keyboard: into the output buffer, which raises IRQ 1.
  void receive(uint16_t word) {
    data_ = word;
    output_full_ = true;
  }
  bool output_full() const { return output_full_; }
  // Port 60h: the waiting word; the buffer is empty after it.
  uint16_t read_data() {
    output_full_ = false;
    return data_;
  }

 private:
  uint16_t data_ = 0;
  bool output_full_ = false;
};

}  // namespace pc
