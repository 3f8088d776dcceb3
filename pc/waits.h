// The waits of the card's code, told from its step boundaries and its polls. Two key polls
// that find the keyboard empty with no other step between them are a wait for a key. Two
// like polls of the card's own loops (TimerSeconds, ReadKey) that read the same are a wait
// that realtime pacing may sleep through: until the reading can change (the next tick for the
// clock, a key for the keyboard) the card shows nothing new.
#pragma once

#include <cstdint>
#include <limits>

namespace pc {

class Waits {
 public:
  enum class PollKind : uint8_t { clock, keyboard };

  // A step boundary of the card's code; a poll's own boundary does not end a wait.
  void boundary(bool poll) {
    ++serial_;
    if (!poll) quiet_ = false;
  }
  // A key came: what the card waited for is over.
  void key_came() {
    empty_key_polls_ = 0;
    quiet_ = false;
  }
  // The keyboard BIOS was asked for a key and had one or not.
  void key_read(bool found) {
    if (found) {
      empty_key_polls_ = 0;
      return;
    }
    empty_key_polls_ = last_empty_key_poll_ + 1 == serial_ ? empty_key_polls_ + 1 : 1;
    last_empty_key_poll_ = serial_;
  }
  // Two empty key polls in a row, and no key since.
  bool key_polls_found_none() const { return empty_key_polls_ >= 2; }

  // A poll of the card's own loops and what it read; outermost when the card's code made it
  // (not a routine within another). A clock that reads the same waits for the next tick.
  void poll(PollKind kind, uint32_t reading, bool outermost, int64_t next_tick_ns) {
    // A key waiting is no wait: the next poll takes it.
    quiet_ = outermost && last_poll_serial_ + 1 == serial_ && kind == last_poll_kind_ &&
             reading == last_poll_reading_ && !(kind == PollKind::keyboard && reading != 0);
    if (quiet_)
      quiet_until_ns_ = kind == PollKind::clock ? next_tick_ns : std::numeric_limits<int64_t>::max();
    last_poll_serial_ = serial_;
    last_poll_kind_ = kind;
    last_poll_reading_ = reading;
  }
  // In a wait that no other step has ended, and the emulated instant its reading can change.
  bool quiet() const { return quiet_; }
  int64_t quiet_until_ns() const { return quiet_until_ns_; }

 private:
  uint64_t serial_ = 0;               // counts the steps of the card's code
  uint64_t last_empty_key_poll_ = 0;  // the step of the last key poll that found none
  int empty_key_polls_ = 0;
  bool quiet_ = false;
  int64_t quiet_until_ns_ = 0;
  PollKind last_poll_kind_ = PollKind::clock;
  uint32_t last_poll_reading_ = 0;
  uint64_t last_poll_serial_ = 0;
};

}  // namespace pc
