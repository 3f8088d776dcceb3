// The CRT controller's status port: retrace timing derived from the adapter's scan rates.
#pragma once

#include <cstdint>

#include "pc/chips/adapter.h"

namespace pc {

class CrtStatus {
 public:
  explicit CrtStatus(const AdapterProfile& adapter);

  uint16_t port() const { return port_; }
  // The status byte read at emulated instant t_ns (0FFh from any other port).
  uint8_t read(uint16_t port, int64_t t_ns) const;
  // Nanoseconds from t_ns to the next edge of the horizontal or vertical retrace, at least 1:
  // the status cannot change before then.
  int64_t to_next_edge_ns(int64_t t_ns) const;

 private:
  struct Position {
    int line;
    double in_line_ns;
  };
  Position position_at(int64_t t_ns) const;

  const AdapterProfile& adapter_;
  uint16_t port_;
  double line_ns_, frame_ns_, hretrace_start_ns_;
};

}  // namespace pc
