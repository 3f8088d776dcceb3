/*
 * Finds out what a terminal can do, first from terminfo and then by asking the terminal itself.
 * The terminfo lookup fills a traits record from which the colour mode is chosen, and string rules
 * on the type name and environment tell whether a direct-colour entry is worth trying. The query
 * for synchronized output talks to the live terminal, so it changes the input mode for a short
 * while and puts it back.
 */
#include "frontends/tty/probe.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

// term.h defines a macro for every capability name; it stays in this file.
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace frontends::tty {

TerminalTraits describe_terminal(const std::string& type) {
  TerminalTraits t;
  // setupterm replaces the global cur_term, so the current one is kept and put back on both paths.
  TERMINAL* previous = cur_term;
  int err = 0;
  // With an error pointer given, setupterm returns on failure instead of ending the process.
  if (setupterm(type.c_str(), -1, &err) != OK) {
    set_curterm(previous);
    return t;
  }
  t.known = true;
  const char* cup = tigetstr("cup");
  // tigetstr returns null for an absent capability and -1 for a name that is not a string
  // capability.
  t.addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  // tigetnum reports a missing number as negative, which becomes 0 colours here.
  t.colours = std::max(tigetnum("colors"), 0);
  t.direct = tigetflag("RGB") > 0 || t.colours >= 0x1000000;
  TERMINAL* mine = cur_term;
  set_curterm(previous);
  // Freed only after cur_term points elsewhere.
  del_curterm(mine);
  return t;
}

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
  // Both conditions count: a type with the RGB flag but 256 colours gets xterm256.
  if (traits.direct && traits.colours >= 0x1000000) return ColourMode::direct;
  if (traits.colours >= 256) return ColourMode::xterm256;
  if (traits.colours >= 16) return ColourMode::ansi16;
  if (traits.colours >= 8) return ColourMode::ansi8;
  return ColourMode::none;
}

namespace {

// The answer to the device-attributes query: ESC [ ? digits and semicolons, then c.
bool has_device_attributes(const std::string& reply) {
  // The mode report opens with the same bytes, so every opening is tried. In ESC[?2026;2$y
  // ESC[?62c the first stops at '$' and the second reaches 'c'.
  for (size_t at = reply.find("\x1b[?"); at != std::string::npos; at = reply.find("\x1b[?", at + 1)) {
    size_t end = reply.find_first_not_of("0123456789;", at + 3);
    if (end != std::string::npos && reply[end] == 'c') return true;
  }
  return false;
}

}  // namespace

bool query_synchronized_output(int in_fd, int out_fd, int timeout_ms) {
  termios saved{};
  if (tcgetattr(in_fd, &saved) != 0) return false;
  termios quiet = saved;
  // Without canonical mode the reply can be read though no newline ends it; without echo it does
  // not show on the screen.
  quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  if (tcsetattr(in_fd, TCSANOW, &quiet) != 0) return false;

  // The mode question goes first, so its answer should already be in when the attributes reply
  // ends the wait.
  static constexpr char kQuery[] = "\x1b[?2026$p\x1b[c";
  bool supported = false;
  if (write(out_fd, kQuery, sizeof kQuery - 1) == static_cast<ssize_t>(sizeof kQuery - 1)) {
    std::string reply;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!has_device_attributes(reply) && reply.size() < 256) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{in_fd, POLLIN, 0};
      // A timeout or an interrupted poll goes back to the deadline check, which decides whether to
      // wait on.
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[64];
      ssize_t n = read(in_fd, buf, sizeof buf);
      if (n <= 0) break;
      reply.append(buf, static_cast<size_t>(n));
    }
    // The mode's report: ESC [ ? 2026 ; Ps $ y, Ps 1 set, 2 reset, 3 permanently set (known);
    // 0 not recognised, 4 permanently reset.
    static constexpr std::string_view kReport = "\x1b[?2026;";
    size_t at = reply.find(kReport);
    // Three more bytes must be there: the digit, '$' and 'y'.
    if (at != std::string::npos && at + kReport.size() + 3 <= reply.size() &&
        reply.compare(at + kReport.size() + 1, 2, "$y") == 0) {
      char ps = reply[at + kReport.size()];
      supported = ps == '1' || ps == '2' || ps == '3';
    }
  }
  tcsetattr(in_fd, TCSANOW, &saved);
  return supported;
}

}  // namespace frontends::tty
