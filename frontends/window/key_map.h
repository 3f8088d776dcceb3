// Host keys to the BIOS words the keyboard interrupt would store.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace frontends::window {

// A key press that produces no text (Enter, Esc, the cursor and function keys ...);
// nullopt for keys that arrive as text or that the PC keyboard would not pass on.
std::optional<uint16_t> key_word_of(SDL_Keycode key);
// The words of typed text (UTF-8): printable ASCII with its US scan code, other code page
// 437 characters as Alt+keypad entry gives them (scan code 0); the rest is dropped.
std::vector<uint16_t> key_words_of_text(std::string_view utf8);

}  // namespace frontends::window
