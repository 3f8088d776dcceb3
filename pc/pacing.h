// Realtime pacing: emulated time held to the wall clock, looked at every emulated
// millisecond. Ahead by more than 8 ms the machine sleeps in the frontend's idle, which reads
// input meanwhile; while the card only waits it sleeps through the wait and races after; more
// than 250 ms behind (a suspend, a slow host) the clock re-anchors instead of racing.
#pragma once

#include <cstdint>

#include "pc/clock.h"

namespace pc {

class Pacer {
 public:
  // Emulated time between two looks at the wall clock.
  static constexpr int64_t kStepNs = 1'000'000;

  // What pacing asks of the machine it paces.
  class Machine {
   public:
    // The card only waits (a wait of its own loops, a closed-form busy loop).
    virtual bool card_waits() const = 0;
    // The emulated instant before which nothing shown or heard can change unless a key comes.
    virtual int64_t quiet_until() const = 0;
    // An end of the run is asked for: pacing gives way to it.
    virtual bool end_pending() const = 0;
    virtual bool has_frontend() const = 0;
    // Sleeps ns of wall time in the frontend's idle (0: only a look at the input), or plainly
    // without a frontend.
    virtual void idle(int64_t ns) = 0;
    // The clock was re-anchored after a stall: everything is to be shown anew.
    virtual void resumed() = 0;

   protected:
    ~Machine() = default;
  };

  Pacer(Clock& clock, Machine& machine) : clock_(clock), machine_(machine) {}

  // One look at the wall clock, and the sleep it asks for.
  void pace();

 private:
  void sleep_wall(int64_t ns);

  Clock& clock_;
  Machine& machine_;
  WallSource::time_point last_input_look_{};  // the wall instant input was last looked at
};

}  // namespace pc
