#include "toolkit/timing.h"

namespace toolkit {

// The loops below only read the tick count and count; nothing else can be observed while
// they run, so each is computed in one step from the time of the next tick.

int64_t Timing::wait_for_tick_change() {
  return pc_.spin_until(pc_.next_tick_ns(), pc_.profile().loop_iteration_ns);
}

uint32_t Timing::CalibrateDelay() {
  pc::Call call(pc_);
  working_counter_ = 0;
  wait_for_tick_change();  // align with the start of a tick
  working_counter_ = static_cast<uint32_t>(wait_for_tick_change());
  return working_counter_;
}

void Timing::CalibratedDelay(int16_t n, uint32_t count) {
  pc::Call call(pc_);
  if (n <= 0) return;
  int64_t passes = static_cast<int64_t>(n) * (count / 44 + 1);
  int64_t per_pass = pc_.profile().loop_iteration_ns;
  pc_.spin_until(pc_.now_ns() + passes * per_pass, per_pass);
  working_counter_ = 0xFFFFFFFF;  // the loop leaves the counter negative
}

void Timing::WaitTicks(int16_t n) {
  pc::Call call(pc_);
  for (int16_t i = 0; i < n; ++i) wait_for_tick_change();
}

void Timing::ClearKeyBuffer() {
  pc::Call call(pc_);
  pc_.bda().set_word(pc::bda::kKeyboardHead, pc::bda::kKeyboardBuffer);
  pc_.bda().set_word(pc::bda::kKeyboardTail, pc::bda::kKeyboardBuffer);
}

}  // namespace toolkit
