// The terminal frontend in a real terminal: the test program in tmux, keys sent with
// send-keys, the screen read back with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frontends/terminal/cell_look.h"
#include "pc/cp437.h"
#include "tests/terminal/tmux_session.h"

namespace {

using terminal_test::TmuxSession;

#ifdef TERMINAL_DEMO_BIN
const std::string kDemo = TERMINAL_DEMO_BIN;
#else
const std::string kDemo;
#endif

// The demo with a clean environment: a UTF-8 locale and tmux's own terminal type unless told.
std::string demo_command(const std::string& env = "", const std::string& args = "") {
  return "env -u COLORTERM -u NO_COLOR LC_ALL=C.UTF-8 TERM=tmux-256color " + env + " " +
         terminal_test::quoted(kDemo) + " " + args;
}

// The demo under a shell that reports how it ended and how it left the terminal.
std::string reporting(const std::string& command) {
  return command +
         "; echo \"EXIT $?\"; stty -a | grep -q -- ' -echo ' && echo ECHO-OFF || echo ECHO-ON; sleep 60";
}

// The demo under a shell with job control, so that it can be stopped and brought back with
// fg: the shell reports the stop and how it left the terminal, waits for a line, then reports
// the end.
std::string job_control(const std::string& command) {
  const std::string script =
      "set -m; " + command +
      "; echo \"STOPPED $?\"; stty -a | grep -q -- ' -echo ' && echo ECHO-OFF || echo ECHO-ON;"
      " read go; fg; echo \"EXIT $?\"; sleep 60";
  return "bash -c " + terminal_test::quoted(script);
}

// The number that follows the first occurrence of `label`.
std::optional<int> number_after(const std::string& s, const std::string& label) {
  size_t at = s.find(label);
  if (at == std::string::npos) return std::nullopt;
  size_t begin = at + label.size(), end = s.find_first_not_of("0123456789", begin);
  if (end == begin) return std::nullopt;
  return std::stoi(s.substr(begin, end - begin));
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = terminal_test::no_terminal_reason(); !why.empty()) GTEST_SKIP() << why;
    if (kDemo.empty() || !std::filesystem::exists(kDemo)) GTEST_SKIP() << "terminal_demo was not built";
  }
  static bool picture_shown(const std::string& s) {
    return s.find("terminal demo: adapter") != std::string::npos;
  }
  static int demo_pid(const TmuxSession& t) { return number_after(t.screen(), "pid ").value_or(-1); }
  // The terminal as the shell should have it back.
  static void expect_restored(const TmuxSession& t) {
    EXPECT_EQ(t.format("#{alternate_on}"), "0") << "still on the alternate screen";
    EXPECT_EQ(t.format("#{cursor_flag}"), "1") << "cursor left hidden";
    EXPECT_NE(t.screen().find("ECHO-ON"), std::string::npos) << t.screen();
  }
};

TEST_F(TerminalTest, KeysBecomeTheirBiosWords) {
  TmuxSession t(demo_command(), 80, 25);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.wait_for(picture_shown)) << t.screen();
  struct Case {
    std::vector<std::string> keys;
    const char* shown;  // the word and its name as the demo writes them
  };
  const Case cases[] = {
      {{"Enter"}, "1C0D Enter"},
      {{"Escape"}, "011B Esc"},
      {{"Up"}, "4800 Up"},
      {{"Down"}, "5000 Down"},
      {{"Left"}, "4B00 Left"},
      {{"Right"}, "4D00 Right"},
      {{"PPage"}, "4900 PgUp"},
      {{"NPage"}, "5100 PgDn"},
      {{"Home"}, "4700 Home"},
      {{"End"}, "4F00 End"},
      {{"IC"}, "5200 Insert"},
      {{"DC"}, "5300 Delete"},
      {{"BSpace"}, "0E08 Backspace"},
      {{"Tab"}, "0F09 Tab"},
      {{"a"}, "1E61 a"},
      {{"Z"}, "2C5A Z"},
      {{"Space"}, "3920 Space"},
      {{"F1"}, "3B00 F1"},
      {{"F5"}, "3F00 F5"},
      {{"F10"}, "4400 F10"},
      {{"F11"}, "8500 F11"},
      {{"F12"}, "4400 F10"},  // the F10 alternative
      {{"C-a"}, "1E01"},
      {{"M-x"}, "2D00"},          // Alt-x, not Esc and x
      {{"C-Up", "b"}, "3062 b"},  // a sequence the card has no key for is dropped, not Esc
  };
  int count = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys.front());
    t.keys(c.keys);
    ++count;
    std::string want = "Last key: #" + std::to_string(count) + " " + c.shown;
    EXPECT_TRUE(t.wait_for_text(want)) << "want \"" << want << "\"\n" << t.screen();
    // Resynchronise on what the demo counted, so one missing key fails one case only.
    count = number_after(t.screen(), "Last key: #").value_or(0);
  }
}

// The demo draws code n at row 3 + n / 32, column 1 + n % 32.
std::u32string glyph_rows(const std::vector<std::string>& lines) {
  std::u32string out;
  for (int row = 2; row < 10 && row < static_cast<int>(lines.size()); ++row) {
    const std::string& line = lines[static_cast<size_t>(row)];
    size_t pos = 0;
    for (int col = 0; col < 32 && pos < line.size(); ++col) {
      auto cp = pc::next_utf8(line, pos);
      if (!cp) break;
      out += *cp;
    }
  }
  return out;
}

TEST_F(TerminalTest, AllCp437GlyphsAppearOneCellEach) {
  // "C" names no locale, so a UTF-8 one is taken; the stand-ins only when asked for.
  struct Case {
    const char* locale;
    const char* args;
    bool unicode;
  } cases[] = {{"C.UTF-8", "", true}, {"C", "", true}, {"C.UTF-8", "--ascii", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.args);
    TmuxSession t(demo_command(std::string("LC_ALL=") + c.locale, c.args), 80, 25);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_for(picture_shown)) << t.screen();
    std::u32string want;
    for (int code = 0; code < 256; ++code)
      want += frontends::terminal::glyph_for(static_cast<uint8_t>(code), c.unicode);
    std::u32string got = glyph_rows(t.lines());
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i], want[i]) << "code " << i;
    }
    // The swatches after the glyphs start in column 41: no glyph took two cells.
    std::u32string row3;
    const std::string line = t.lines().at(2);
    for (size_t pos = 0; pos < line.size();) {
      auto cp = pc::next_utf8(line, pos);
      if (!cp) break;
      row3 += *cp;
    }
    EXPECT_EQ(row3.find(U"0123456789ABCDEF"), 40u);
  }
}

TEST_F(TerminalTest, ColoursFollowWhatTheTerminalTakes) {
  const bool have_direct = terminal_test::run({"infocmp", "tmux-direct"}).status == 0;
  struct Case {
    const char* name;
    std::string env;
    std::vector<std::string> present;  // in the swatch rows' escapes
    std::vector<std::string> absent;
    std::string args = "";
    bool needs_direct = false;
  } cases[] = {
      {"256 colours", "", {"38;5;124m4", "38;5;130m6", "38;5;231mF", "48;5;19m"}, {"38;2;"}},
      {"true colour",
       "COLORTERM=truecolor",
       {"38;2;170;0;0m4", "38;2;170;85;0m6", "48;2;0;0;170m"},
       {"38;5;"},
       "",
       true},
      {"8 colours", "TERM=screen", {"33m6", "1m"}, {"38;5;", "38;2;"}},
      {"grey adapter", "", {"38;5;233m1", "38;5;255mE"}, {"38;5;124m"}, "--adapter=vga-grey"},
      {"no colour", "NO_COLOR=1", {"7m", "4m"}, {"38;", "48;"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_direct && !have_direct) continue;  // the tmux-direct terminfo entry is not installed
    TmuxSession t(demo_command(c.env, c.args), 80, 25);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_for(picture_shown)) << t.screen();
    std::string s = t.screen(true);
    for (const auto& p : c.present) {
      EXPECT_NE(s.find(p), std::string::npos) << p;
    }
    for (const auto& a : c.absent) {
      EXPECT_EQ(s.find(a), std::string::npos) << a;
    }
  }
}

TEST_F(TerminalTest, TooSmallShowsTheSizeNeededAndRecovers) {
  TmuxSession t(demo_command("", "--name=qmr92"), 70, 20);
  ASSERT_TRUE(t.started());
  EXPECT_TRUE(t.wait_for_text("qmr92 needs a terminal of 80 × 25;")) << t.screen();
  EXPECT_TRUE(t.wait_for_text("this one is 70 × 20 — enlarge the window.")) << t.screen();
  EXPECT_FALSE(picture_shown(t.screen()));

  t.resize(80, 25);
  EXPECT_TRUE(t.wait_for([](const std::string& s) {
    return picture_shown(s) && s.find("== last row 25 ==") != std::string::npos;
  })) << t.screen();

  // One row short: the picture stays, with a hint over the last line.
  t.resize(80, 24);
  EXPECT_TRUE(t.wait_for([](const std::string& s) {
    return picture_shown(s) && s.find("Row 25 is below the window") != std::string::npos;
  })) << t.screen();

  // Keys still reach the PC while the notice is up.
  t.resize(60, 10);
  EXPECT_TRUE(t.wait_for_text("this one is 60 × 10")) << t.screen();
  t.keys({"x"});
  t.resize(80, 25);
  EXPECT_TRUE(t.wait_for_text("2D78 x")) << t.screen();
}

TEST_F(TerminalTest, FiftyRowsWhenTheTerminalHasThem) {
  TmuxSession t(demo_command("", "--rows=50"), 80, 50);
  ASSERT_TRUE(t.started());
  EXPECT_TRUE(t.wait_for_text("== last row 50 ==")) << t.screen();
  t.resize(80, 30);
  EXPECT_TRUE(t.wait_for_text("needs a terminal of 80 × 50")) << t.screen();
}

TEST_F(TerminalTest, TerminalIsRestoredOnEveryWayOut) {
  struct Case {
    const char* name;
    int signal;     // 0: the demo's own quit key
    int exit_code;  // as the shell reports it; -1: any but 0 (a sanitizer may take a crash over)
  } cases[] = {
      {"quit", 0, 0},           {"SIGINT", SIGINT, 130},  {"SIGHUP", SIGHUP, 129}, {"SIGTERM", SIGTERM, 143},
      {"SIGSEGV", SIGSEGV, -1}, {"SIGABRT", SIGABRT, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TmuxSession t(reporting(demo_command()), 80, 25);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_for(picture_shown)) << t.screen();
    ASSERT_EQ(t.format("#{alternate_on}"), "1");
    if (c.signal == 0) {
      t.keys({"Q"});
    } else {
      int pid = demo_pid(t);
      ASSERT_GT(pid, 0) << t.screen();
      kill(pid, c.signal);
    }
    ASSERT_TRUE(t.wait_for_text("ECHO-")) << t.screen();
    std::optional<int> code = number_after(t.screen(), "EXIT ");
    ASSERT_TRUE(code.has_value()) << t.screen();
    if (c.exit_code >= 0) {
      EXPECT_EQ(*code, c.exit_code);
    } else {
      EXPECT_NE(*code, 0);
    }
    expect_restored(t);
  }
}

TEST_F(TerminalTest, CtrlZRestoresSilencesAndRepaintsOnReturn) {
  TmuxSession t(job_control(demo_command()), 80, 25);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.wait_for(picture_shown)) << t.screen();
  t.keys({"C-z"});
  ASSERT_TRUE(t.wait_for_text("STOPPED 148")) << t.screen();
  ASSERT_TRUE(t.wait_for_text("ECHO-")) << t.screen();
  expect_restored(t);

  t.keys({"go", "Enter"});
  EXPECT_TRUE(t.wait_for_text("Suspended 1, resumed 1")) << t.screen();
  EXPECT_TRUE(picture_shown(t.screen())) << "not repainted: " << t.screen();
  EXPECT_EQ(t.format("#{alternate_on}"), "1");
  t.keys({"Q"});
  EXPECT_TRUE(t.wait_for_text("EXIT 0")) << t.screen();
}

TEST_F(TerminalTest, SecondCtrlZStopsEvenWhileTheProgramIsBusy) {
  TmuxSession t(job_control(demo_command()), 80, 25);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.wait_for(picture_shown)) << t.screen();
  t.keys({"S"});  // the demo stops listening for 3 s
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  t.keys({"C-z"});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  t.keys({"C-z"});
  ASSERT_TRUE(t.wait_for_text("STOPPED 148")) << t.screen();
  ASSERT_TRUE(t.wait_for_text("ECHO-")) << t.screen();
  expect_restored(t);

  t.keys({"go", "Enter"});
  EXPECT_TRUE(t.wait_for(picture_shown)) << "not taken back: " << t.screen();
  EXPECT_EQ(t.format("#{alternate_on}"), "1");
  t.keys({"Q"});
  EXPECT_TRUE(t.wait_for_text("EXIT 0")) << t.screen();
}

}  // namespace
