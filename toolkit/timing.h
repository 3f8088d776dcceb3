// Pauses measured against the BIOS timer tick, and emptying the keyboard type-ahead.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace toolkit {

class Timing {
 public:
  explicit Timing(pc::Pc& pc) : pc_(pc) {}

  // Iterations of the counting loop that fit into one timer tick (measured over one tick).
  uint32_t CalibrateDelay();
  // n units of 1/44 tick: n times (count \ 44 + 1) passes of the delay loop.
  void CalibratedDelay(int16_t n, uint32_t count);
  // Ends at the n-th tick boundary after the call.
  void WaitTicks(int16_t n);
  void ClearKeyBuffer();

 private:
  // A loop that reads the low byte of the tick count until it changes.
  int64_t wait_for_tick_change();

  pc::Pc& pc_;
  uint32_t working_counter_ = 0;
};

}  // namespace toolkit
