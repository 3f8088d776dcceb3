/*
 * Maps terminal input to 16-bit BIOS key words, with the scan code in the high byte and the
 * character in the low byte. Three stateless lookups cover ncurses key codes, typed characters and
 * letters with Alt, and the caller picks one by how the input arrived. An empty result means that
 * no PC key matches.
 */
#include "frontends/tty/keymap.h"

#define NCURSES_NOMACROS
#include <curses.h>

#include "pc/cp437.h"
#include "pc/keys.h"

namespace frontends::tty {

namespace {

// The lookup is dereferenced unchecked, so the name must be one that pc::key_word knows.
uint16_t named(const char* name) { return *pc::key_word(name); }

uint16_t scan_of(char letter) { return pc::ascii_key_word(static_cast<unsigned char>(letter)) & 0xFF00; }

}  // namespace

std::optional<uint16_t> word_for_key_code(int code) {
  switch (code) {
    case KEY_UP: return named("Up");
    case KEY_DOWN: return named("Down");
    case KEY_LEFT: return named("Left");
    case KEY_RIGHT: return named("Right");
    case KEY_PPAGE:
    case KEY_A3: return named("PgUp");
    case KEY_NPAGE:
    case KEY_C3: return named("PgDn");
    case KEY_HOME:
    case KEY_A1: return named("Home");
    case KEY_END:
    case KEY_C1: return named("End");
    case KEY_IC: return named("Insert");
    case KEY_DC: return named("Delete");
    case KEY_BACKSPACE: return named("Backspace");
    case KEY_ENTER: return named("Enter");
    case KEY_BTAB: return uint16_t{0x0F00};  // Shift-Tab
    default: break;
  }
  // Scan codes run on from 0x3B with a zero character byte: KEY_F(3) gives 0x3D00.
  if (code >= KEY_F(1) && code <= KEY_F(10)) return static_cast<uint16_t>((0x3B + code - KEY_F(1)) << 8);
  if (code == KEY_F(11)) return named("F11");
  if (code == KEY_F(12)) return pc::kKeyF10;
  // Terminals of the xterm family report Shift-F1..F12 as F13..F24.
  if (code >= KEY_F(13) && code <= KEY_F(22)) return static_cast<uint16_t>((0x54 + code - KEY_F(13)) << 8);
  // The run from 0x54 ends at 0x5D for F22; these two lie outside it.
  if (code == KEY_F(23)) return uint16_t{0x8700};
  if (code == KEY_F(24)) return uint16_t{0x8800};
  return std::nullopt;
}

std::optional<uint16_t> word_for_char(char32_t c) {
  switch (c) {
    case U'\r':
    case U'\n': return pc::kKeyEnter;
    case U'\t': return named("Tab");
    case 0x08:
    case 0x7F: return named("Backspace");
    case 0x1B: return pc::kKeyEsc;
    case 0x00: return uint16_t{0x0300};  // Ctrl-@
    case 0x1C: return uint16_t{0x2B1C};  // Ctrl-backslash
    case 0x1D: return uint16_t{0x1B1D};  // Ctrl-]
    case 0x1E: return uint16_t{0x071E};  // Ctrl-^
    case 0x1F: return uint16_t{0x0C1F};  // Ctrl-_
    default: break;
  }
  // Must follow the switch, which has already taken Tab, Enter and Backspace out of this range.
  // Ctrl-C arrives as 3 and becomes the scan code of 'c' with 3 in the low byte.
  if (c >= 0x01 && c <= 0x1A) return static_cast<uint16_t>(scan_of(static_cast<char>('a' + c - 1)) | c);
  if (c >= 0x20 && c <= 0x7E) return pc::ascii_key_word(static_cast<unsigned char>(c));
  // These characters carry scan code zero.
  if (auto code = pc::unicode_to_cp437(c); code && *code >= 0x80) return uint16_t{*code};
  return std::nullopt;
}

std::optional<uint16_t> word_for_alt(char32_t c) {
  // Folding case gives Alt the same word with or without Shift.
  if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
  if (c >= U'a' && c <= U'z') return scan_of(static_cast<char>(c));
  return std::nullopt;
}

}  // namespace frontends::tty
