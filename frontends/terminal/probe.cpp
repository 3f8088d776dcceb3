/*
 * Finds out what a terminal can do: from its terminfo entry, from environment values passed in,
 * and by asking the terminal itself. The traits from describe_terminal feed colour_mode_for;
 * direct_variant only builds a name, which must be looked up in turn. The query reads the
 * terminal's input directly, so it has to run before ncurses starts reading keys.
 */
#include "frontends/terminal/probe.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <regex>

// term.h defines a macro for every capability name; it stays in this file.
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace frontends::terminal {

TerminalTraits describe_terminal(const std::string& type) {
  TerminalTraits t;
  // setupterm replaces cur_term, so the caller's is saved and put back on both paths.
  TERMINAL* previous = cur_term;
  int err = 0;
  // Given a place for the error code, setupterm returns on failure instead of printing a message
  // and exiting.
  if (setupterm(type.c_str(), -1, &err) != OK) {
    set_curterm(previous);
    return t;
  }
  t.known = true;
  const char* cup = tigetstr("cup");
  t.addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  t.colours = std::max(tigetnum("colors"), 0);
  t.direct = tigetflag("RGB") > 0 || t.colours >= 0x1000000;
  TERMINAL* mine = cur_term;
  set_curterm(previous);
  // Freed only after cur_term points elsewhere, so it never refers to a deleted entry.
  del_curterm(mine);
  return t;
}

// xterm-256color gives xterm-direct; a name without a colour suffix just gains -direct.
std::string direct_variant(std::string_view type) {
  if (type.empty() || type.ends_with("-direct")) return "";
  for (std::string_view suffix : {"-256color", "-88color", "-16color", "-color"}) {
    if (type.ends_with(suffix)) {
      type.remove_suffix(suffix.size());
      break;
    }
  }
  return std::string(type) + "-direct";
}

bool wants_truecolour(std::string_view colorterm, std::string_view type) {
  return colorterm == "truecolor" || colorterm == "24bit" || type.ends_with("-direct");
}

ColourMode colour_mode_for(const TerminalTraits& traits) {
  // The flag alone is not enough: a direct entry with 256 colours gets xterm256.
  if (traits.direct && traits.colours >= 0x1000000) return ColourMode::direct;
  if (traits.colours >= 256) return ColourMode::xterm256;
  if (traits.colours >= 16) return ColourMode::ansi16;
  if (traits.colours >= 8) return ColourMode::ansi8;
  return ColourMode::none;
}

bool query_synchronized_output(int in_fd, int out_fd, int timeout_ms) {
  termios saved{};
  if (tcgetattr(in_fd, &saved) != 0) return false;
  termios quiet = saved;
  // In canonical mode the reply would be held back until a newline, and echo would print it on the
  // screen.
  quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  if (tcsetattr(in_fd, TCSANOW, &quiet) != 0) return false;

  // The mode query is followed by a device attributes request, which terminals commonly answer:
  // its reply ends the wait early even where the mode query is ignored.
  static constexpr char kQuery[] = "\x1b[?2026$p\x1b[c";
  bool supported = false;
  if (write(out_fd, kQuery, sizeof kQuery - 1) == static_cast<ssize_t>(sizeof kQuery - 1)) {
    std::string reply;
    static const std::regex kDecrpm("\x1b\\[\\?2026;([0-4])\\$y");
    static const std::regex kDa1("\x1b\\[\\?[0-9;]*c");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!std::regex_search(reply, kDa1) && reply.size() < 256) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{in_fd, POLLIN, 0};
      // A timeout or an interrupting signal goes back to the deadline check, so the total wait
      // stays bounded.
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[64];
      ssize_t n = read(in_fd, buf, sizeof buf);
      if (n <= 0) break;
      reply.append(buf, static_cast<size_t>(n));
    }
    std::smatch m;
    // 1 set, 2 reset, 3 permanently set: the terminal knows the mode.
    if (std::regex_search(reply, m, kDecrpm)) supported = m[1] == "1" || m[1] == "2" || m[1] == "3";
  }
  tcsetattr(in_fd, TCSANOW, &saved);
  return supported;
}

}  // namespace frontends::terminal
