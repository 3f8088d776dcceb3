// Emulated time: nanoseconds since power-on, held to the wall clock in realtime pacing.
#pragma once

#include <chrono>
#include <cstdint>

namespace pc {

enum class Pacing { fast, realtime };

inline constexpr int64_t kNsPerSecond = 1'000'000'000;
inline constexpr int64_t kNsPerDay = 86'400 * kNsPerSecond;
// The PIT runs at 1193182 Hz and the BIOS counts one tick per 65536 of its cycles.
inline constexpr int64_t kPitHz = 1'193'182;
inline constexpr int64_t kTicksPerDay = 0x1800B0;

__extension__ using Int128 = __int128;

// Tick number (since midnight of power-on day, not wrapped) at an absolute time of day.
inline int64_t ticks_at(int64_t time_of_day_ns) {
  return static_cast<int64_t>(static_cast<Int128>(time_of_day_ns) * kPitHz /
                              (static_cast<Int128>(65536) * kNsPerSecond));
}
// First instant (ns since midnight of power-on day) at which tick number n has begun.
inline int64_t tick_start_ns(int64_t n) {
  Int128 num = static_cast<Int128>(n) * 65536 * kNsPerSecond;
  return static_cast<int64_t>((num + kPitHz - 1) / kPitHz);
}

// The host's wall clock as realtime pacing sees it; tests put a clock of their own in.
class WallSource {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  virtual time_point now() const = 0;
  // The PC has nothing to do for this long and no frontend to sleep in.
  virtual void sleep_for(std::chrono::nanoseconds ns) = 0;

 protected:
  ~WallSource() = default;
};
// The host's steady clock and a real sleep.
WallSource& host_wall_clock();

class Clock {
 public:
  using WallClock = std::chrono::steady_clock;

  explicit Clock(Pacing pacing, int64_t time_of_day_at_power_on_ns, WallSource& wall = host_wall_clock())
      : pacing_(pacing), tod0_ns_(time_of_day_at_power_on_ns), wall_(&wall) {
    anchor();
  }

  int64_t now_ns() const { return now_ns_; }
  // Emulated time of day in ns since midnight of the power-on day (not wrapped at midnight).
  int64_t time_of_day_ns() const { return tod0_ns_ + now_ns_; }
  int64_t time_of_day_at_power_on_ns() const { return tod0_ns_; }
  Pacing pacing() const { return pacing_; }

  void advance(int64_t ns) { now_ns_ += ns; }

  // Realtime pacing: how far emulated time runs ahead of the wall clock (negative: behind).
  int64_t ahead_ns() const {
    auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(wall_->now() - wall_anchor_);
    return (now_ns_ - emu_anchor_) - wall.count();
  }
  // Make the present emulated instant correspond to the present wall-clock instant.
  void anchor() {
    emu_anchor_ = now_ns_;
    wall_anchor_ = wall_->now();
  }
  WallClock::time_point wall_now() const { return wall_->now(); }
  WallSource& wall() const { return *wall_; }
  // Wall-clock instant that corresponds to an emulated instant (realtime pacing).
  WallClock::time_point wall_time_of(int64_t emu_ns) const {
    return wall_anchor_ + std::chrono::nanoseconds(emu_ns - emu_anchor_);
  }

 private:
  Pacing pacing_;
  int64_t tod0_ns_;
  int64_t now_ns_ = 0;
  int64_t emu_anchor_ = 0;
  WallSource* wall_;
  WallClock::time_point wall_anchor_;
};

}  // namespace pc
