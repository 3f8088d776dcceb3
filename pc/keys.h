// Key names of scripts and frontends and the BIOS words the keyboard interrupt stores.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// "Enter", "Esc", "Tab", "Backspace", "Space", "Up", "Down", "Left", "Right", "PgUp",
// "PgDn", "Home", "End", "Insert", "Delete", "F1".."F12", or one printable character.
std::optional<uint16_t> key_word(std::string_view name);
// The name of a key word, for the trace ("F10", "Enter", "a", or "0x1C0D" when unnamed).
std::string key_name(uint16_t word);
// The BIOS word of a printable ASCII character (scan code of the US layout).
uint16_t ascii_key_word(unsigned char c);

inline constexpr uint16_t kKeyF10 = 0x4400;
inline constexpr uint16_t kKeyEnter = 0x1C0D;
inline constexpr uint16_t kKeyEsc = 0x011B;

}  // namespace pc
