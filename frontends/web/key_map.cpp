/*
 * Turns one key event into at most one keyboard word: fixed cases first, then the name table, then
 * a single typed character. The first match wins, so the order of the tests matters. Nothing is
 * kept between calls.
 */
#include "frontends/web/key_map.h"

#include <array>

#include "pc/cp437.h"
#include "pc/keys.h"

namespace frontends::web {

namespace {

struct Named {
  std::string_view key;   // KeyboardEvent.key
  std::string_view name;  // pc::key_word name
};

constexpr std::array<Named, 24> kNamed = {{
    {"Enter", "Enter"},
    {"Escape", "Esc"},
    {"Esc", "Esc"},
    {"Tab", "Tab"},
    {"Backspace", "Backspace"},
    {"ArrowUp", "Up"},
    {"ArrowDown", "Down"},
    {"ArrowLeft", "Left"},
    {"ArrowRight", "Right"},
    {"PageUp", "PgUp"},
    {"PageDown", "PgDn"},
    {"Home", "Home"},
    {"End", "End"},
    {"Insert", "Insert"},
    {"Delete", "Delete"},
    {"F1", "F1"},
    {"F2", "F2"},
    {"F3", "F3"},
    {"F4", "F4"},
    {"F5", "F5"},
    {"F6", "F6"},
    {"F7", "F7"},
    {"F8", "F8"},
    {"F9", "F9"},
}};

}  // namespace

std::optional<uint16_t> key_word_of(std::string_view key, std::string_view code, bool ctrl, bool alt,
                                    bool meta) {
  // Shift is not a parameter because key already holds the shifted character, such as A or !.
  if (ctrl || alt || meta) return std::nullopt;
  if (key == "F10" || key == "F12") return pc::kKeyF10;
  if (code == "NumpadEnter") return pc::kKeyEnter;
  for (const auto& k : kNamed)
    if (k.key == key) return pc::key_word(k.name);
  // A key that types one character: ASCII with its US scan code, other code page 437
  // characters as Alt+keypad entry gives them (scan code 0).
  size_t pos = 0;
  auto cp = pc::next_utf8(key, pos);
  // Names missing from the table end here: F11 decodes to F with pos at 1 of 3, so it is not
  // mistaken for a typed F.
  if (!cp || pos != key.size()) return std::nullopt;
  if (*cp >= 0x20 && *cp <= 0x7E) return pc::ascii_key_word(static_cast<unsigned char>(*cp));
  if (*cp >= 0x80)
    if (auto c = pc::unicode_to_cp437(*cp); c && *c != 0) return *c;
  return std::nullopt;
}

}  // namespace frontends::web
