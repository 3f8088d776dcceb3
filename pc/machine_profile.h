// What the card's work costs in emulated time on one class of PC.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct MachineProfile {
  std::string name;
  std::string description;
  int64_t call_ns;            // entering a toolkit or run-time routine from the card's code
  int64_t vram_access_ns;     // one cell (or byte) read or written in display memory
  int64_t port_read_ns;       // one IN from an I/O port
  int64_t bda_read_ns;        // one read of the BIOS data area
  int64_t bios_call_ns;       // one video or keyboard BIOS service
  int64_t dos_call_ns;        // one DOS service
  int64_t dos_byte_ns;        // per byte moved by a DOS read or write
  int64_t loop_iteration_ns;  // one pass of the toolkit's counting and delay loops
  int64_t key_poll_ns;        // one ReadKey (keyboard BIOS poll plus the string work)
  int64_t clock_read_ns;      // one TimerSeconds (DOS time of day plus the conversion)
  int64_t string_op_ns;       // building or comparing a short string in the card's code
};

// The profiles, default first.
const std::vector<MachineProfile>& machine_profiles();
std::optional<MachineProfile> find_machine_profile(std::string_view name);
std::vector<std::string> machine_names();  // in the same order

}  // namespace pc
