// What the terminal is, found out before ncurses takes it over.
#pragma once

#include <string>
#include <string_view>

namespace frontends::tty {

// What the terminal can show, best first.
enum class ColourMode {
  direct,    // 24-bit colour numbers (a direct-colour terminfo entry)
  xterm256,  // the xterm 256-colour palette
  ansi16,    // the 16 ANSI colours
  ansi8,     // 8 colours; bright foregrounds through bold
  none,      // attributes only
};

struct TerminalTraits {
  bool known = false;        // the terminfo database has the type
  bool addressable = false;  // it can move its cursor
  int colours = 0;           // 0: none
  bool direct = false;       // colour numbers are 24-bit RGB
};

// Looks the type up in the terminfo database (no output, no change to the terminal).
TerminalTraits describe_terminal(const std::string& type);

// The direct-colour variant of a type ("xterm-256color" -> "xterm-direct"), or "".
std::string direct_variant(std::string_view type);
// True when the environment says the terminal takes 24-bit colour.
bool wants_truecolour(std::string_view colorterm, std::string_view type);
ColourMode colour_mode_for(const TerminalTraits& traits);

// Asks the terminal (DECRQM) whether it knows synchronized output (private mode 2026). A
// device-attributes query goes with it, which every VT-style terminal answers, so that the
// wait ends as soon as the terminal has spoken; it is bounded by timeout_ms otherwise.
bool query_synchronized_output(int in_fd, int out_fd, int timeout_ms);

}  // namespace frontends::tty
