/*
 * Computes the CRT status byte from emulated time alone: position_at folds an instant into a line
 * and an offset within it, and read compares both with the adapter's limits. The adapter is held
 * by reference and must outlive the object.
 */
#include "pc/chips/crt_status.h"

#include <algorithm>
#include <cmath>

#include "pc/hardware.h"

namespace pc {

CrtStatus::CrtStatus(const AdapterProfile& adapter)
    : adapter_(adapter),
      port_(adapter.mono_memory() ? hw::kMonoStatusPort : hw::kColourStatusPort),
      line_ns_(1e9 / adapter.line_rate_hz),
      frame_ns_(line_ns_ * adapter.lines_per_frame),
      hretrace_start_ns_((1.0 - adapter.hretrace_fraction) * line_ns_) {}

CrtStatus::Position CrtStatus::position_at(int64_t t_ns) const {
  double in_frame = std::fmod(static_cast<double>(t_ns), frame_ns_);
  int line = static_cast<int>(in_frame / line_ns_);
  return {line, in_frame - line * line_ns_};
}

uint8_t CrtStatus::read(uint16_t port, int64_t t_ns) const {
  if (port != port_) return 0xFF;
  Position p = position_at(t_ns);
  bool vretrace = p.line >= adapter_.active_lines;
  bool hretrace = p.in_line_ns >= hretrace_start_ns_;
  if (adapter_.mono_memory()) {
    uint8_t v = hw::kStatusMonoIdleBits | (hretrace ? hw::kStatusRetrace : 0);
    // Only an adapter with status_bit7_toggles drops this bit, and only in vertical retrace.
    if (!adapter_.status_bit7_toggles || !vretrace) v |= hw::kStatusMonoVsync;
    return v;
  }
  return static_cast<uint8_t>(((hretrace || vretrace) ? hw::kStatusRetrace : 0) |
                              (vretrace ? hw::kStatusVerticalRetrace : 0));
}

int64_t CrtStatus::to_next_edge_ns(int64_t t_ns) const {
  Position p = position_at(t_ns);
  double to_edge =
      p.in_line_ns < hretrace_start_ns_ ? hretrace_start_ns_ - p.in_line_ns : line_ns_ - p.in_line_ns;
  // The vertical retrace starts and ends at line starts, so these edges cover it. Rounding up plus
  // 1 lands past the edge, not just short of it.
  return std::max<int64_t>(static_cast<int64_t>(std::ceil(to_edge)) + 1, 1);
}

}  // namespace pc
