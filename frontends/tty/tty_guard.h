// The terminal's way back from signal handlers: a crash restores it with write(2) and
// tcsetattr(3) only, Ctrl-Z is handed to the main loop. This is the frontend's only
// process-wide state: a signal handler can reach nothing else, and there is one terminal.
#pragma once

#include <termios.h>

#include <string_view>

namespace frontends::tty::tty_guard {

// Installs the handlers (before ncurses starts, so that it leaves SIGTSTP to us). shell_mode
// is the terminal's mode as the shell had it.
void arm(int fd, const termios& shell_mode);
// What puts the screen back (end of synchronized update, plain attributes, cursor shown,
// keypad mode and alternate screen left); at most 255 bytes are kept.
void set_leave_sequence(std::string_view bytes);
void set_program_mode(const termios& mode);
// Puts the previous handlers back.
void disarm();
bool armed();

// Ctrl-Z came in and waits for the main loop to stop the process (clears the request).
bool take_stop_request();
// The process was continued after a stop (clears the flag).
bool take_continued();
// A second Ctrl-Z, while the first still waited, stopped the process from the handler; the
// main loop must take the terminal over again (clears the flag).
bool take_stopped_in_handler();
// Stops the process as the default SIGTSTP action does; returns once it is continued.
void stop_now();

}  // namespace frontends::tty::tty_guard
