/*
 * Gives the terminal back when a signal crashes or stops the process. One static record holds what
 * the handlers need: arm() fills it and installs them, the setters add the leave sequence and the
 * program's mode, and disarm() puts the old handlers back. The setters must come after arm(),
 * which clears what they set. Signals for stop and continue mostly just raise flags, which the
 * main loop collects through the take functions.
 */
#include "frontends/tty/tty_guard.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace frontends::tty::tty_guard {

namespace {

constexpr std::array<int, 6> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

struct Guard {
  int fd = -1;
  char leave[256] = {};
  size_t leave_len = 0;
  termios shell_mode{};
  termios program_mode{};
  bool have_program_mode = false;
  struct sigaction old_crash[kCrashSignals.size()] = {};
  struct sigaction old_tstp {};
  struct sigaction old_cont {};
  bool own_stack = false;
};

// Static because a handler receives only the signal number. An fd of 0 or more means armed.
Guard guard;
volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t stopped_in_handler = 0;
// Room for the crash handler when the stack itself overflowed.
alignas(16) char alt_stack[64 * 1024];

// Uses only write(), which a signal handler may call; an error ends the attempt, so a dead
// terminal cannot hold up the crash.
void write_all(const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(guard.fd, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void put_terminal_back() {
  if (guard.fd < 0) return;
  write_all(guard.leave, guard.leave_len);
  tcsetattr(guard.fd, TCSANOW, &guard.shell_mode);
}

void on_crash(int sig) {
  int saved_errno = errno;
  put_terminal_back();
  // The previous action goes back first, or the raised signal would land in this handler again.
  for (size_t i = 0; i < kCrashSignals.size(); ++i)
    if (kCrashSignals[i] == sig) sigaction(sig, &guard.old_crash[i], nullptr);
  errno = saved_errno;
  // Delivered with the previous disposition as soon as this handler returns.
  raise(sig);
}

// The first Ctrl-Z only leaves a request. A second one, arriving before take_stop_request() has
// cleared it, stops the process right here.
void on_tstp(int) {
  if (!stop_requested) {
    stop_requested = 1;
    return;
  }
  // The main loop did not take the first one: stop from here, as safely as a handler can.
  int saved_errno = errno;
  put_terminal_back();
  struct sigaction dfl {
  }, mine{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &mine);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  // SIGTSTP is blocked while its own handler runs, so without this the raise would stay pending
  // and not stop here.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &mine, nullptr);
  // Reached once the process has been continued; the shell may have changed the mode meanwhile.
  if (guard.have_program_mode) tcsetattr(guard.fd, TCSANOW, &guard.program_mode);
  // The stop has taken place, so the request is dropped, or the main loop would stop a second
  // time.
  stop_requested = 0;
  stopped_in_handler = 1;
  errno = saved_errno;
}

void on_cont(int) { continued = 1; }

void install(int sig, void (*handler)(int), int flags, struct sigaction* old) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, old);
}

}  // namespace

void arm(int fd, const termios& shell_mode) {
  guard.fd = fd;
  guard.shell_mode = shell_mode;
  guard.leave_len = 0;
  guard.have_program_mode = false;
  stop_requested = 0;
  continued = 0;
  stopped_in_handler = 0;

  stack_t current{};
  // An alternate stack already in place is kept; own_stack records that disarm() has one to
  // remove.
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t ss{};
    ss.ss_sp = alt_stack;
    ss.ss_size = sizeof alt_stack;
    guard.own_stack = sigaltstack(&ss, nullptr) == 0;
  }
  for (size_t i = 0; i < kCrashSignals.size(); ++i)
    install(kCrashSignals[i], on_crash, SA_ONSTACK, &guard.old_crash[i]);
  install(SIGTSTP, on_tstp, SA_RESTART, &guard.old_tstp);
  install(SIGCONT, on_cont, SA_RESTART, &guard.old_cont);
}

void set_leave_sequence(std::string_view bytes) {
  // At most 255 bytes are kept and a longer sequence is cut. The length is stored last, once the
  // bytes are in place.
  size_t n = std::min(bytes.size(), sizeof guard.leave - 1);
  std::memcpy(guard.leave, bytes.data(), n);
  guard.leave_len = n;
}

void set_program_mode(const termios& mode) {
  guard.program_mode = mode;
  guard.have_program_mode = true;
}

void disarm() {
  // A repeated call does nothing, so it cannot reinstall outdated handlers.
  if (guard.fd < 0) return;
  for (size_t i = 0; i < kCrashSignals.size(); ++i) sigaction(kCrashSignals[i], &guard.old_crash[i], nullptr);
  sigaction(SIGTSTP, &guard.old_tstp, nullptr);
  sigaction(SIGCONT, &guard.old_cont, nullptr);
  if (guard.own_stack) {
    stack_t ss{};
    ss.ss_flags = SS_DISABLE;
    sigaltstack(&ss, nullptr);
    guard.own_stack = false;
  }
  guard.fd = -1;
}

bool armed() { return guard.fd >= 0; }

// Reading clears the flag, so several signals between two calls count as one request.
bool take_stop_request() {
  if (!stop_requested) return false;
  stop_requested = 0;
  return true;
}

bool take_continued() {
  if (!continued) return false;
  continued = 0;
  return true;
}

bool take_stopped_in_handler() {
  if (!stopped_in_handler) return false;
  stopped_in_handler = 0;
  return true;
}

// Stops under the default action and returns after the process is continued, with the handler back
// in place. It leaves the terminal alone, so the caller must give that back beforehand.
void stop_now() {
  struct sigaction dfl {
  }, mine{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &mine);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &mine, nullptr);
}

}  // namespace frontends::tty::tty_guard
