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
      {"386", "386DX-25 with VGA (1992 mid-range)", 25'000, 1'500, 1'000, 300, 20'000, 250'000,
       200, 600, 60'000, 120'000, 5'000},
      {"8088", "8088 at 4.77 MHz with CGA (1983 PC/XT)", 200'000, 9'000, 4'000, 2'500, 150'000,
       2'000'000, 1'500, 5'000, 450'000, 900'000, 40'000},
      {"fast", "a machine with no speed of its own (polls stay coarse)", 100, 10, 1'000, 10, 100,
       1'000, 1, 10, 50'000, 100'000, 10},
  };
  return profiles;
}

std::optional<MachineProfile> find_machine_profile(std::string_view name) {
  for (const auto& p : machine_profiles())
    if (p.name == name) return p;
  return std::nullopt;
}

}  // namespace pc
