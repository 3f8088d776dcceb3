#include "pc/machine_profile.h"

namespace pc {

const std::vector<MachineProfile>& machine_profiles() {
  // 386: a 1992 mid-range 386DX-25 with a 16-bit VGA card. The delay loop is chosen so
  // that one calibrated unit (count \ 44 + 1 iterations) is about 1.25 ms.
  // 8088: a 4.77 MHz PC/XT with an 8-bit card, about eight times slower throughout.
  // fast: drawing costs next to nothing; the polling loops keep a coarse step so that a
  // wait of a minute stays cheap on the host, and a port read keeps the ISA bus's 1 us
  // (the Hercules detection counts on it).
  static const std::vector<MachineProfile> profiles = {
      {.name = "386",
       .description = "386DX-25 with VGA (1992 mid-range)",
       .call_ns = 25'000,
       .vram_access_ns = 1'500,
       .port_read_ns = 1'000,
       .bda_read_ns = 300,
       .bios_call_ns = 20'000,
       .dos_call_ns = 250'000,
       .dos_byte_ns = 200,
       .loop_iteration_ns = 600,
       .key_poll_ns = 60'000,
       .clock_read_ns = 120'000,
       .string_op_ns = 5'000},
      {.name = "8088",
       .description = "8088 at 4.77 MHz with CGA (1983 PC/XT)",
       .call_ns = 200'000,
       .vram_access_ns = 9'000,
       .port_read_ns = 4'000,
       .bda_read_ns = 2'500,
       .bios_call_ns = 150'000,
       .dos_call_ns = 2'000'000,
       .dos_byte_ns = 1'500,
       .loop_iteration_ns = 5'000,
       .key_poll_ns = 450'000,
       .clock_read_ns = 900'000,
       .string_op_ns = 40'000},
      {.name = "fast",
       .description = "a machine with no speed of its own (polls stay coarse)",
       .call_ns = 100,
       .vram_access_ns = 10,
       .port_read_ns = 1'000,
       .bda_read_ns = 10,
       .bios_call_ns = 100,
       .dos_call_ns = 1'000,
       .dos_byte_ns = 1,
       .loop_iteration_ns = 10,
       .key_poll_ns = 50'000,
       .clock_read_ns = 100'000,
       .string_op_ns = 10},
  };
  return profiles;
}

std::vector<std::string> machine_names() {
  std::vector<std::string> names;
  for (const auto& p : machine_profiles()) names.push_back(p.name);
  return names;
}

std::optional<MachineProfile> find_machine_profile(std::string_view name) {
  for (const auto& p : machine_profiles())
    if (p.name == name) return p;
  return std::nullopt;
}

}  // namespace pc
