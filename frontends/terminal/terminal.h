// The PC's screen and keyboard in a character terminal, through ncursesw.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pc/host.h"
#include "pc/result.h"

namespace frontends::terminal {

struct TerminalOptions {
  std::string program = "qmr92";  // named in the notice of the size needed
  // Called with true before Ctrl-Z stops the process (silence the sound), with false after
  // it has been continued.
  std::function<void(bool suspended)> on_suspend;
  bool ascii = false;  // ASCII stand-ins for the PC's glyphs whatever the locale
};

// Runs on standard input and output, which must be the terminal. Ctrl-C stays SIGINT, and
// SIGINT, SIGTERM and SIGHUP are the program's to handle: install them before start(), or
// ncurses puts handlers of its own there. A crash signal restores the terminal and is
// raised again; Ctrl-Z restores it, stops, and repaints everything on return.
class TerminalFrontend final : public pc::Frontend {
 public:
  explicit TerminalFrontend(TerminalOptions options = {});
  ~TerminalFrontend() override;  // restore()
  TerminalFrontend(const TerminalFrontend&) = delete;
  TerminalFrontend& operator=(const TerminalFrontend&) = delete;

  // Takes the terminal over; else a one-line message why it cannot (not a terminal, a type
  // the terminfo database lacks or that cannot move its cursor, another one active).
  // Sets the process's LC_CTYPE from the environment, as ncursesw needs for Unicode (a
  // UTF-8 locale where the environment names none).
  host::Result<void> start();
  // Gives the terminal back as it was: curses mode ended, cursor shown, alternate screen left,
  // echo on. Safe to call again and on any path; later frames are ignored.
  void restore();
  bool active() const;

  // "mda" when the terminal cannot show colour (no colours, TERM=dumb, NO_COLOR set), so that
  // the card meets the monochrome adapter it refuses; otherwise "".
  static std::string preferred_adapter();

  void present(const pc::Frame& frame) override;
  void idle(pc::HostPort& port, int64_t wall_ns) override;
  void resumed() override;

 private:
  struct State;
  void take_signals();
  void read_keys(pc::HostPort& port);
  void paint();
  void paint_picture();
  void paint_notice();
  void place_cursor(bool show);
  void flush();

  TerminalOptions options_;
  std::unique_ptr<State> s_;
};

}  // namespace frontends::terminal
