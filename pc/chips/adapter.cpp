#include "pc/chips/adapter.h"

#include <charconv>

namespace pc {

namespace {

constexpr uint8_t kMono = 0xB4;
constexpr uint8_t kColour = 0xD4;

// Scan timings: MDA/Hercules 18.43 kHz, 370 lines (50 Hz); CGA and EGA on a 200-line display
// 15.70 kHz, 262 lines (60 Hz); EGA on an enhanced display 21.85 kHz, 364 lines (60 Hz);
// VGA and MCGA text 31.47 kHz, 449 lines (70 Hz).
std::vector<AdapterProfile> make_profiles() {
  using K = DisplayKind;
  return {
      {1, "mda", "IBM Monochrome Display Adapter", kMono, false, false, 0, false, 0, 0, {25},
       K::mono_ttl, 18432, 370, 350, 0.24, 16},
      {2, "hercules", "Hercules Graphics Card (monochrome)", kMono, true, false, 0, false, 0, 0,
       {25}, K::mono_ttl, 18432, 370, 350, 0.24, 16},
      {3, "cga", "IBM Color Graphics Adapter", kColour, false, false, 0, false, 0, 0, {25},
       K::colour, 15700, 262, 200, 0.22, 8},
      {4, "ega-mono", "EGA with a monochrome display", kMono, false, false, 0, true, 1, 0x0B,
       {25, 43}, K::mono_ttl, 18432, 370, 350, 0.24, 16},
      {5, "ega", "EGA with an Enhanced Color Display", kColour, false, false, 0, true, 0, 0x09,
       {25, 43}, K::colour, 21850, 364, 350, 0.20, 16},
      {6, "vga-mono", "VGA in monochrome mode (CRTC at 3B4h)", kMono, false, true, 0x07, true, 1,
       0x09, {25, 43, 50}, K::mono_ttl, 31469, 449, 400, 0.20, 16},
      {7, "vga", "VGA with an analog colour display", kColour, false, true, 0x08, true, 0, 0x09,
       {25, 43, 50}, K::colour, 31469, 449, 400, 0.20, 16},
      {8, "mcga-mono", "MCGA with an analog monochrome display", kColour, false, true, 0x0B,
       false, 0, 0, {25}, K::grey, 31469, 449, 400, 0.20, 16},
      {9, "mcga", "MCGA with an analog colour display", kColour, false, true, 0x0C, false, 0, 0,
       {25}, K::colour, 31469, 449, 400, 0.20, 16},
      {10, "ega-cd", "EGA with a 200-line Color Display", kColour, false, false, 0, true, 0, 0x06,
       {25}, K::colour, 15700, 262, 200, 0.22, 8},
      {11, "vga-grey", "VGA with an analog monochrome display (CRTC at 3D4h)", kColour, false,
       true, 0x07, true, 0, 0x09, {25, 43, 50}, K::grey, 31469, 449, 400, 0.20, 16},
  };
}

}  // namespace

const std::vector<AdapterProfile>& adapter_profiles() {
  static const std::vector<AdapterProfile> profiles = make_profiles();
  return profiles;
}

std::optional<AdapterProfile> find_adapter(std::string_view name_or_code) {
  int code = 0;
  auto [ptr, ec] = std::from_chars(name_or_code.data(), name_or_code.data() + name_or_code.size(), code);
  bool numeric = ec == std::errc() && ptr == name_or_code.data() + name_or_code.size();
  for (const auto& a : adapter_profiles())
    if (numeric ? a.monitor_code == code : a.name == name_or_code) return a;
  return std::nullopt;
}

const AdapterProfile& default_adapter() { return adapter_profiles()[6]; }

}  // namespace pc
