// The frontend against a terminal played by the test on a pseudo-terminal: the query for
// synchronized output, what the terminal type allows, and the bytes of a whole run.
#include "frontends/tty/probe.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "frontends/terminal/terminal.h"

namespace {

using namespace frontends::terminal;
using namespace frontends::tty;

// Reads from fd until `until` appears or the time is up; returns what came.
std::string read_until(int fd, const std::string& until, int timeout_ms) {
  // Each call starts with an empty string, so a marker that came in with an earlier call's bytes
  // is not seen again. Bytes read after the marker are returned too.
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The search covers everything collected so far, so a marker split between two reads is still
  // found.
  while (got.find(until) == std::string::npos) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check, which alone decides when
    // to give up.
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    // End of file or an error, such as the one Linux reports once the other side is closed, ends
    // the wait early with what has come.
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// Owns both ends of a pseudo-terminal of 25 lines by 80 columns. If none can be made, both
// descriptors stay at -1 and the saved errno lets the test give the reason when it skips.
struct Pty {
  int master = -1, slave = -1;
  int error = 0;
  Pty() {
    winsize ws{25, 80, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
      error = errno;
      master = slave = -1;
    }
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
};

TEST(Probe, SynchronizedOutputIsWhatTheTerminalAnswers) {
  // In a mode report the digit after the semicolon is the state: 1 is set, 2 is reset and 0 not
  // recognised, so 1 and 2 both mean support. A terminal that sends only its device attributes, or
  // nothing at all, counts as having none.
  struct Case {
    const char* what;
    std::string reply;
    bool want;
  } cases[] = {
      {"mode known, reset", "\x1b[?2026;2$y\x1b[?62;22c", true},
      {"mode known, set", "\x1b[?2026;1$y\x1b[?62c", true},
      {"mode not recognised", "\x1b[?2026;0$y\x1b[?1;2c", false},
      {"only device attributes", "\x1b[?1;2c", false},
      {"silence", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    if (pty.master < 0) GTEST_SKIP() << "no pseudo-terminal can be made: " << std::strerror(pty.error);
    std::string query;
    // The query waits for an answer, so the terminal's side has to run in a thread of its own.
    std::thread terminal([&] {
      query = read_until(pty.master, "\x1b[c", 1000);
      if (!c.reply.empty()) {
        ASSERT_EQ(write(pty.master, c.reply.data(), c.reply.size()), static_cast<ssize_t>(c.reply.size()));
      }
    });
    bool got = query_synchronized_output(pty.slave, pty.slave, 300);
    // The thread writes to query, so it must be joined before the string is read.
    terminal.join();
    // The mode is asked first and the device attributes second. Terminals commonly answer the
    // second even if they ignore the first, so its reply shows that no mode report is still to
    // come.
    EXPECT_EQ(query, "\x1b[?2026$p\x1b[c");
    EXPECT_EQ(got, c.want);
  }
}

TEST(Probe, TerminalTypes) {
  // The part after the first name gives way to "-direct". An empty result means there is nothing
  // to switch to, as for a type that is already direct.
  EXPECT_EQ(direct_variant("xterm-256color"), "xterm-direct");
  EXPECT_EQ(direct_variant("tmux-256color"), "tmux-direct");
  EXPECT_EQ(direct_variant("xterm"), "xterm-direct");
  EXPECT_EQ(direct_variant("xterm-direct"), "");
  EXPECT_EQ(direct_variant(""), "");
  EXPECT_TRUE(wants_truecolour("truecolor", "xterm-256color"));
  EXPECT_TRUE(wants_truecolour("24bit", "xterm-256color"));
  EXPECT_TRUE(wants_truecolour("", "xterm-direct"));
  EXPECT_FALSE(wants_truecolour("", "xterm-256color"));
  EXPECT_FALSE(wants_truecolour("yes", "xterm-256color"));

  // The results rest on the terminfo entries of these types: xterm has 8 colours, vt100 has none,
  // and dumb cannot place the cursor.
  struct Case {
    const char* type;
    bool known, addressable;
    ColourMode mode;
  } cases[] = {
      {"xterm-256color", true, true, ColourMode::xterm256},
      {"xterm", true, true, ColourMode::ansi8},
      {"vt100", true, true, ColourMode::none},
      {"dumb", true, false, ColourMode::none},
      {"no-such-terminal-type", false, false, ColourMode::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    TerminalTraits t = describe_terminal(c.type);
    EXPECT_EQ(t.known, c.known);
    EXPECT_EQ(t.addressable, c.addressable);
    EXPECT_EQ(colour_mode_for(t), c.mode);
  }
}

// Changes environment variables for one scope and puts them back at its end.
class Environment {
 public:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // The old value is copied before setenv can invalidate the pointer, and nullopt keeps "was
    // unset" apart from "was empty".
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~Environment() {
    // Undone in reverse, so a variable set twice ends with the value it had before the first
    // change.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Probe, ColourlessTerminalsAskForTheMonochromeAdapter) {
  // NO_COLOR counts only when it is not empty. An empty result means no preference, while an unset
  // TERM is treated like a terminal without colours.
  struct Case {
    const char* term;
    const char* no_color;
    const char* want;
  } cases[] = {
      {"xterm-256color", nullptr, ""}, {"xterm-256color", "1", "mda"}, {"xterm-256color", "", ""},
      {"dumb", nullptr, "mda"},        {"vt100", nullptr, "mda"},      {nullptr, nullptr, "mda"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.term ? c.term : "(unset)") +
                 " NO_COLOR=" + (c.no_color ? c.no_color : "(unset)"));
    Environment env;
    env.set("TERM", c.term);
    env.set("NO_COLOR", c.no_color);
    EXPECT_EQ(TerminalFrontend::preferred_adapter(), c.want);
  }
}

TEST(Probe, StartRefusesWhatIsNotATerminal) {
  // The test's own standard input and output are not the terminal display's (ctest runs
  // them without one); where they are, this case says nothing.
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) GTEST_SKIP() << "running on a terminal";
  TerminalFrontend terminal;
  auto started = terminal.start();
  EXPECT_FALSE(started.ok());
  EXPECT_NE(started.error().find("terminal"), std::string::npos) << started.error();
  EXPECT_FALSE(terminal.active());
  terminal.restore();  // harmless when never started
}

#ifdef TERMINAL_DEMO_BIN
// The demo on a pseudo-terminal that says it knows synchronized output.
TEST(Probe, FramesAreSynchronizedUpdatesAndTheEndPutsTheTerminalBack) {
  if (!std::filesystem::exists(TERMINAL_DEMO_BIN)) GTEST_SKIP() << "terminal_demo was not built";
  Pty pty;
  if (pty.master < 0) GTEST_SKIP() << "no pseudo-terminal can be made: " << std::strerror(pty.error);
  pid_t pid = fork();
  if (pid == 0) {
    // Only a session leader without a controlling terminal can take one, so the new session must
    // come before TIOCSCTTY.
    setsid();
    ioctl(pty.slave, TIOCSCTTY, 0);
    dup2(pty.slave, 0);
    dup2(pty.slave, 1);
    dup2(pty.slave, 2);
    // The type and locale are fixed and the colour variables removed, so that the run does not
    // depend on the environment of whoever starts the tests.
    setenv("TERM", "tmux-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("COLORTERM");
    unsetenv("NO_COLOR");
    execl(TERMINAL_DEMO_BIN, TERMINAL_DEMO_BIN, static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit ends the child without running the exit handlers it
    // shares with the test process.
    _exit(127);
  }
  // With the parent's copy closed, the demo's side holds the last slave descriptors, and reading
  // the master ends when it exits. The -1 keeps the destructor from closing the number again.
  close(pty.slave);
  pty.slave = -1;
  // The steps follow the demo's own order: it asks its question, gets the reply, draws, and only
  // then is sent the key that ends it.
  std::string out = read_until(pty.master, "\x1b[c", 3000);
  ASSERT_NE(out.find("\x1b[?2026$p"), std::string::npos);
  std::string reply = "\x1b[?2026;2$y\x1b[?62c";
  ASSERT_EQ(write(pty.master, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
  out += read_until(pty.master, "terminal demo", 3000);
  out += read_until(pty.master, "\x1b[?2026l", 3000);
  // The capital matters, as the demo ends on word 0x1051 and not on a small q.
  ASSERT_EQ(write(pty.master, "Q", 1), 1);
  out += read_until(pty.master, "\x1b[?1049l", 3000);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // Every frame is one bracketed update, never nested, never left open.
  size_t first = out.find("\x1b[?2026h");
  ASSERT_NE(first, std::string::npos);
  size_t title = out.find("terminal demo");
  ASSERT_NE(title, std::string::npos);
  EXPECT_LT(first, title);
  int depth = 0;
  // Both markers are 8 bytes long. The depth goes to 1 at each start and back to 0 at each end,
  // and at the title it must be 1.
  for (size_t pos = first; pos < out.size(); ++pos) {
    if (out.compare(pos, 8, "\x1b[?2026h") == 0) {
      EXPECT_EQ(++depth, 1) << "nested at " << pos;
    }
    if (out.compare(pos, 8, "\x1b[?2026l") == 0) {
      EXPECT_EQ(--depth, 0) << "unopened end at " << pos;
    }
    if (pos == title) {
      EXPECT_EQ(depth, 1) << "the picture went out outside an update";
    }
  }
  EXPECT_EQ(depth, 0);
  // The way out: the alternate screen left, and the cursor shown if it was ever hidden.
  size_t end = out.rfind("\x1b[?2026l");
  // Searched from the last end of an update, so leaving the alternate screen has to come after the
  // final frame.
  EXPECT_NE(out.find("\x1b[?1049l", end), std::string::npos);
  size_t hidden = out.rfind("\x1b[?25l");
  // A cursor that was never hidden needs no showing; otherwise a show must follow the last hide.
  if (hidden != std::string::npos) {
    EXPECT_NE(out.find("\x1b[?25h", hidden), std::string::npos);
  }
}
#endif

}  // namespace
