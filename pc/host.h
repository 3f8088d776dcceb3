// The one narrow interface between the emulated PC and whatever shows its screen.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/chips/adapter.h"

namespace pc {

class Pc;

// What the display shows at one refresh: rows x 80 cells, each character | attribute << 8.
struct Frame {
  int rows = 25;
  int columns = 80;
  std::vector<uint16_t> cells;
  int cursor_row = 0;  // 0-based
  int cursor_column = 0;
  bool cursor_visible = true;
  bool blink_on = true;  // phase of the blink attribute: true while blinking cells are shown
  const AdapterProfile* adapter = nullptr;
  uint64_t serial = 0;  // counts presented frames
};

class Frontend {
 public:
  virtual ~Frontend() = default;
  // A refresh at which something changed.
  virtual void present(const Frame& frame) = 0;
  // Realtime pacing: the PC has nothing to do for up to wall_ns of wall time. Sleep, read
  // input (deliver keys with Pc::key_press) and return; returning early is fine.
  virtual void idle(Pc& pc, int64_t wall_ns) = 0;
  // The clock re-anchored after a stall (suspend, slow host): repaint everything next time.
  virtual void resumed() {}
};

}  // namespace pc
