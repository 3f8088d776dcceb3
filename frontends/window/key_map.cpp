/*
 * Splits host input between two paths that must not overlap. Keys without text go by keycode to a
 * name and from there to one word, while typed text is decoded character by character into a list
 * of words. Neither path keeps state between calls.
 */
#include "frontends/window/key_map.h"

#include "pc/cp437.h"
#include "pc/keys.h"

namespace frontends::window {

std::optional<uint16_t> key_word_of(SDL_Keycode key) {
  const char* name = nullptr;
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: name = "Enter"; break;
    case SDLK_ESCAPE: name = "Esc"; break;
    case SDLK_TAB: name = "Tab"; break;
    case SDLK_BACKSPACE: name = "Backspace"; break;
    case SDLK_UP: name = "Up"; break;
    case SDLK_DOWN: name = "Down"; break;
    case SDLK_LEFT: name = "Left"; break;
    case SDLK_RIGHT: name = "Right"; break;
    case SDLK_PAGEUP: name = "PgUp"; break;
    case SDLK_PAGEDOWN: name = "PgDn"; break;
    case SDLK_HOME: name = "Home"; break;
    case SDLK_END: name = "End"; break;
    case SDLK_INSERT: name = "Insert"; break;
    case SDLK_DELETE: name = "Delete"; break;
    case SDLK_F1: name = "F1"; break;
    case SDLK_F2: name = "F2"; break;
    case SDLK_F3: name = "F3"; break;
    case SDLK_F4: name = "F4"; break;
    case SDLK_F5: name = "F5"; break;
    case SDLK_F6: name = "F6"; break;
    case SDLK_F7: name = "F7"; break;
    case SDLK_F8: name = "F8"; break;
    case SDLK_F9: name = "F9"; break;
    case SDLK_F10: name = "F10"; break;
    case SDLK_F11: name = "F11"; break;
    case SDLK_F12: name = "F12"; break;
    // Letters, digits and space land here: they come again as text, and a word from both paths
    // would enter them twice.
    default: return std::nullopt;
  }
  return pc::key_word(name);
}

std::vector<uint16_t> key_words_of_text(std::string_view utf8) {
  std::vector<uint16_t> words;
  size_t pos = 0;
  while (pos < utf8.size()) {
    auto cp = pc::next_utf8(utf8, pos);
    if (!cp) {
      // Stepping on here makes sure the loop ends, whatever the failed decode did with pos.
      ++pos;  // skip a malformed byte
      continue;
    }
    if (*cp >= 0x20 && *cp <= 0x7E) {
      words.push_back(pc::ascii_key_word(static_cast<unsigned char>(*cp)));
    } else if (*cp >= 0x80) {
      // For example, é (U+00E9) is 0x82 in code page 437 and gives the word 0x0082. A zero code is
      // dropped like an unmapped character.
      if (auto code = pc::unicode_to_cp437(*cp); code && *code != 0) words.push_back(*code);
    }
  }
  return words;
}

}  // namespace frontends::window
