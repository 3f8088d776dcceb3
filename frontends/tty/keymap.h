// Keys as the terminal reports them (decoded through terminfo by ncurses) and the BIOS
// words the PC's keyboard interrupt would store for them.
#pragma once

#include <cstdint>
#include <optional>

namespace frontends::tty {

// Many terminals take F10 for their own menu bar; F12 is delivered as F10 instead.
inline constexpr const char* kF10Alternative = "F12";

// An ncurses key code (KEY_UP, KEY_F(10), ...), if the PC has such a key.
std::optional<uint16_t> word_for_key_code(int code);
// A typed character: Enter, Tab, Backspace, Esc, control characters, printable ASCII, and
// characters of code page 437 (as Alt with the keypad would type them).
std::optional<uint16_t> word_for_char(char32_t c);
// Alt with a letter (the terminal sends Esc and the letter).
std::optional<uint16_t> word_for_alt(char32_t c);

}  // namespace frontends::tty
