// Display adapter profiles: one row per monitor code, with what the detection reads from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/hardware.h"

namespace pc {

// What the toolkit's detection answers for each kind of display.
enum class MonitorCode : int16_t {
  none = 0,  // not detected yet
  mda = 1,
  hercules = 2,
  cga = 3,
  ega_mono = 4,
  ega = 5,
  vga_mono = 6,
  vga = 7,
  mcga_mono = 8,
  mcga = 9,
  ega_cd = 10,
  vga_grey = 11,
};
constexpr int16_t code_of(MonitorCode m) { return static_cast<int16_t>(m); }

enum class DisplayKind : uint8_t {
  colour,    // 16 colours
  mono_ttl,  // MDA-style: intensity, underline, reverse, blink
  grey,      // an analog monochrome monitor on a colour adapter: colours as shades of grey
};

struct AdapterProfile {
  MonitorCode monitor_code;  // what the toolkit's detection answers for this profile
  std::string name;
  std::string description;
  uint8_t crtc_base_low;                 // byte at 0040:0063: 0B4h (monochrome) or 0D4h (colour)
  bool status_bit7_toggles = false;      // 3BAh bit 7 (Hercules-type vertical sync indicator)
  bool has_display_combination = false;  // video BIOS 1Ah answers AL=1Ah
  uint8_t active_display_code = 0;       // BL from 1Ah
  bool has_ega_info = false;             // video BIOS 12h/BL=10h answers
  uint8_t ega_bh = 0;                    // 0 colour mode, 1 mono mode in effect
  uint8_t ega_cl = 0;                    // switch settings
  std::vector<int> rows_allowed;         // text row counts the BIOS can set
  DisplayKind kind;
  double line_rate_hz = 0;       // horizontal scan rate
  int lines_per_frame = 0;       // total scan lines of a frame, retrace included
  int active_lines = 0;          // lines with display enabled
  double hretrace_fraction = 0;  // part of each line with display enable off
  int blink_frames = 0;          // frames per half cycle of the blink attribute
  bool mono_memory() const { return crtc_base_low == hw::kCrtcBaseLowMono; }
  double refresh_hz() const { return line_rate_hz / lines_per_frame; }
  // One refresh: the period of the frames and of the blink and cursor phases.
  int64_t frame_ns() const { return static_cast<int64_t>(1e9 / refresh_hz()); }
};

const std::vector<AdapterProfile>& adapter_profiles();
// By name ("vga") or by monitor code ("7").
std::optional<AdapterProfile> find_adapter(std::string_view name_or_code);
// The profile of that name; nullptr when there is none.
const AdapterProfile* adapter_named(std::string_view name);
const AdapterProfile& default_adapter();  // "vga": VGA with a colour display

}  // namespace pc
