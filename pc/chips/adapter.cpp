/*
 * Builds the table of display adapters and looks rows up in it. make_profiles joins each card's
 * identity and BIOS answers with one of four scan timings through scanned, and adapter_profiles
 * builds the result once, on first use. The lookups walk that one table: find_adapter hands out a
 * copy, while adapter_named and default_adapter point into it. Such pointers may be kept, as the
 * table does not change after it is built.
 */
#include "pc/chips/adapter.h"

#include <charconv>

namespace pc {

namespace {

constexpr uint8_t kMono = hw::kCrtcBaseLowMono;
constexpr uint8_t kColour = hw::kCrtcBaseLowColour;

// The scan timings, one set a kind of display: line rate, lines a frame, active lines, the
// part of a line in horizontal retrace, frames a half cycle of the blink attribute.
struct Scan {
  // Divided by lines_per_frame this gives the refresh rate, and its inverse is the length of one
  // line: 18432 Hz makes a line of about 54.25 microseconds.
  double line_rate_hz;
  int lines_per_frame;
  // Lines from this number up to lines_per_frame are the vertical retrace: 350 of 370 leaves 20
  // lines.
  int active_lines;
  // CrtStatus puts the retrace at the end of the line, so 0.24 means the first 76 percent of it is
  // displayed.
  double hretrace_fraction;
  int blink_frames;
};
constexpr Scan kMdaScan{18432, 370, 350, 0.24, 16};  // MDA, Hercules, EGA mono: 50 Hz
constexpr Scan kCgaScan{15700, 262, 200, 0.22, 8};   // CGA, EGA on a 200-line display: 60 Hz
constexpr Scan kEgaScan{21850, 364, 350, 0.20, 16};  // EGA on an enhanced display: 60 Hz
constexpr Scan kVgaScan{31469, 449, 400, 0.20, 16};  // VGA and MCGA text: 70 Hz

// Takes the profile by value, writes the five timing fields over whatever it held and returns it,
// so a row in make_profiles names only its scan and its own facts.
AdapterProfile scanned(const Scan& scan, AdapterProfile a) {
  a.line_rate_hz = scan.line_rate_hz;
  a.lines_per_frame = scan.lines_per_frame;
  a.active_lines = scan.active_lines;
  a.hretrace_fraction = scan.hretrace_fraction;
  a.blink_frames = scan.blink_frames;
  return a;
}

// Fields left out are false or 0: no 3BAh vertical sync bit, no 1Ah answer, no 12h/BL=10h
// answer.
std::vector<AdapterProfile> make_profiles() {
  using K = DisplayKind;
  using M = MonitorCode;
  // Designated initialisers must follow the order in which AdapterProfile declares its fields, so
  // moving a field there means moving it in these rows too. Each row needs a name and a monitor
  // code of its own, since the lookups stop at the first match.
  return {
      scanned(kMdaScan,
              {
                  .monitor_code = M::mda,
                  .name = "mda",
                  .description = "IBM Monochrome Display Adapter",
                  .crtc_base_low = kMono,
                  .rows_allowed = {25},
                  .kind = K::mono_ttl,
              }),
      scanned(kMdaScan,
              {
                  .monitor_code = M::hercules,
                  .name = "hercules",
                  .description = "Hercules Graphics Card (monochrome)",
                  .crtc_base_low = kMono,
                  .status_bit7_toggles = true,
                  .rows_allowed = {25},
                  .kind = K::mono_ttl,
              }),
      scanned(kCgaScan,
              {
                  .monitor_code = M::cga,
                  .name = "cga",
                  .description = "IBM Color Graphics Adapter",
                  .crtc_base_low = kColour,
                  .rows_allowed = {25},
                  .kind = K::colour,
              }),
      scanned(kMdaScan,
              {
                  .monitor_code = M::ega_mono,
                  .name = "ega-mono",
                  .description = "EGA with a monochrome display",
                  .crtc_base_low = kMono,
                  .has_ega_info = true,
                  .ega_bh = 1,
                  .ega_cl = 0x0B,
                  .rows_allowed = {25, 43},
                  .kind = K::mono_ttl,
              }),
      scanned(kEgaScan,
              {
                  .monitor_code = M::ega,
                  .name = "ega",
                  .description = "EGA with an Enhanced Color Display",
                  .crtc_base_low = kColour,
                  .has_ega_info = true,
                  .ega_cl = 0x09,
                  .rows_allowed = {25, 43},
                  .kind = K::colour,
              }),
      scanned(kVgaScan,
              {
                  .monitor_code = M::vga_mono,
                  .name = "vga-mono",
                  .description = "VGA in monochrome mode (CRTC at 3B4h)",
                  .crtc_base_low = kMono,
                  .has_display_combination = true,
                  .active_display_code = 0x07,
                  .has_ega_info = true,
                  .ega_bh = 1,
                  .ega_cl = 0x09,
                  .rows_allowed = {25, 43, 50},
                  .kind = K::mono_ttl,
              }),
      scanned(kVgaScan,
              {
                  .monitor_code = M::vga,
                  .name = "vga",
                  .description = "VGA with an analog colour display",
                  .crtc_base_low = kColour,
                  .has_display_combination = true,
                  .active_display_code = 0x08,
                  .has_ega_info = true,
                  .ega_cl = 0x09,
                  .rows_allowed = {25, 43, 50},
                  .kind = K::colour,
              }),
      scanned(kVgaScan,
              {
                  .monitor_code = M::mcga_mono,
                  .name = "mcga-mono",
                  .description = "MCGA with an analog monochrome display",
                  .crtc_base_low = kColour,
                  .has_display_combination = true,
                  .active_display_code = 0x0B,
                  .rows_allowed = {25},
                  .kind = K::grey,
              }),
      scanned(kVgaScan,
              {
                  .monitor_code = M::mcga,
                  .name = "mcga",
                  .description = "MCGA with an analog colour display",
                  .crtc_base_low = kColour,
                  .has_display_combination = true,
                  .active_display_code = 0x0C,
                  .rows_allowed = {25},
                  .kind = K::colour,
              }),
      scanned(kCgaScan,
              {
                  .monitor_code = M::ega_cd,
                  .name = "ega-cd",
                  .description = "EGA with a 200-line Color Display",
                  .crtc_base_low = kColour,
                  .has_ega_info = true,
                  .ega_cl = 0x06,
                  .rows_allowed = {25},
                  .kind = K::colour,
              }),
      scanned(kVgaScan,
              {
                  .monitor_code = M::vga_grey,
                  .name = "vga-grey",
                  .description = "VGA with an analog monochrome display (CRTC at 3D4h)",
                  .crtc_base_low = kColour,
                  .has_display_combination = true,
                  .active_display_code = 0x07,
                  .has_ega_info = true,
                  .ega_cl = 0x09,
                  .rows_allowed = {25, 43, 50},
                  .kind = K::grey,
              }),
  };
}

}  // namespace

// A local static, built once even if threads race to the first call. adapter_named and
// default_adapter rely on the vector staying put, so rows must not be added later.
const std::vector<AdapterProfile>& adapter_profiles() {
  static const std::vector<AdapterProfile> profiles = make_profiles();
  return profiles;
}

// A text that is a number throughout is looked up by code, any other by name: "7" and "vga" both
// give the vga row, while "7x" is compared as a name and finds nothing. Empty text and a number
// too large for an int also fall back to the name comparison.
std::optional<AdapterProfile> find_adapter(std::string_view name_or_code) {
  int code = 0;
  auto [ptr, ec] = std::from_chars(name_or_code.data(), name_or_code.data() + name_or_code.size(), code);
  // from_chars stops at the first character it cannot use, so ptr must have reached the end as
  // well.
  bool numeric = ec == std::errc() && ptr == name_or_code.data() + name_or_code.size();
  for (const auto& a : adapter_profiles())
    if (numeric ? code_of(a.monitor_code) == code : a.name == name_or_code) return a;
  return std::nullopt;
}

// Exact and case-sensitive; unlike find_adapter it takes no code.
const AdapterProfile* adapter_named(std::string_view name) {
  for (const auto& a : adapter_profiles())
    if (a.name == name) return &a;
  return nullptr;
}

// The lookup's result is dereferenced at once, so make_profiles must keep a row named vga.
const AdapterProfile& default_adapter() {
  static const AdapterProfile& vga = *adapter_named("vga");
  return vga;
}

}  // namespace pc
