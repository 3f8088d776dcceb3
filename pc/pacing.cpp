#include "pc/pacing.h"

#include <algorithm>

namespace pc {

namespace {

constexpr int64_t kSleepThresholdNs = 8'000'000;  // sleep once this far ahead: ~100 wake-ups a second
constexpr int64_t kStallNs = 250'000'000;         // this far behind: re-anchor, do not race
constexpr int64_t kInputPollNs = 20'000'000;      // input is read at least this often (wall time)
constexpr int64_t kQuietMaxNs = 100'000'000;      // the longest sleep through a wait of the card
constexpr int64_t kRaceNs = 1'000'000;            // woken this long before a wait's end, to race through it
constexpr int64_t kMinSleepNs = 2'000'000;        // shorter sleeps through a wait are not worth a wake-up

}  // namespace

void Pacer::pace() {
  auto wall = clock_.wall_now();
  int64_t ahead = clock_.ahead_ns();
  if (ahead < -kStallNs) {
    clock_.anchor();
    machine_.resumed();
    return;
  }
  // The card only waits: nothing shown can change before quiet_until(), so sleep until just
  // before its wall instant, though the PC falls behind meanwhile, and race through the rest
  // of the wait after; sleep again only once caught up. A key wakes the sleep and is taken
  // at once, the PC being behind.
  if (machine_.card_waits() && ahead >= 0) {
    auto wake = std::min(clock_.wall_time_of(machine_.quiet_until()) - std::chrono::nanoseconds(kRaceNs),
                         wall + std::chrono::nanoseconds(kQuietMaxNs));
    while (wake - wall > std::chrono::nanoseconds(kMinSleepNs) && machine_.card_waits()) {
      sleep_wall(std::chrono::duration_cast<std::chrono::nanoseconds>(wake - wall).count());
      if (machine_.end_pending()) return;
      wall = clock_.wall_now();
    }
    ahead = clock_.ahead_ns();
  }
  if (ahead <= kSleepThresholdNs && machine_.has_frontend() &&
      wall - last_input_look_ >= std::chrono::nanoseconds(kInputPollNs)) {
    // Behind the wall clock there is no sleep in which to read input: look without waiting.
    last_input_look_ = wall;
    machine_.idle(0);
  }
  while (ahead > kSleepThresholdNs) {
    sleep_wall(ahead);
    if (machine_.end_pending()) return;
    ahead = clock_.ahead_ns();
  }
}

void Pacer::sleep_wall(int64_t ns) {
  machine_.idle(ns);
  last_input_look_ = clock_.wall_now();
}

}  // namespace pc
