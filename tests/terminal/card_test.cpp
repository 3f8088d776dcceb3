// The card itself in a real terminal (qmr92 --display=terminal in tmux), on a small
// fixture library whose screens carry their names.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "QMR92/password.h"
#include "tests/support/temp_dir.h"
#include "tests/terminal/tmux_session.h"
#include "tools/scrnlib/cipher.h"
#include "tools/scrnlib/library.h"

namespace {

using terminal_test::TmuxSession;

// The order decides only the colours, which fixture_library hands out in turn.
const char* const kScreens[] = {"Menu",     "Read",     "ThisCard", "WANTED",   "lastone",  "divider",
                                "Cmas1992", "qmrcover", "XBells2",  "XMAS0016", "XMas2",    "Flower",
                                "XMAS",     "Xcard2a",  "Xcard2b",  "Angel-01", "E-Star2",  "Santa1",
                                "Santa2",   "Xmas0006", "XMAS10",   "XMAS0018", "XMAS0007", "XMAS0013",
                                "XMAS90",   "qmr2",     "qmrend2"};

// Each screen a colour of its own with "[name]" in its third row; the ones the card draws
// over another cover a rectangle only.
std::vector<uint8_t> fixture_library() {
  std::vector<scrnlib::Screen> screens;
  int i = 0;
  for (const char* name : kScreens) {
    scrnlib::Screen s;
    s.name = name;
    s.effect = 0;
    std::string n = name;
    // The three partial screens cover rows 3 to 8 and columns 20 to 60, that is 6 rows of 41
    // cells; what was drawn before stays visible around them.
    s.rect = (n == "Cmas1992" || n == "E-Star2" || n == "WANTED") ? scrnlib::Rect{3, 20, 8, 60}
                                                                  : scrnlib::Rect{1, 1, 25, 80};
    // White on backgrounds 1 to 7 in turn: the first screen gets 1Fh, the seventh 7Fh, the eighth
    // 1Fh again. Staying below 80h keeps the blink bit clear.
    uint8_t attr = static_cast<uint8_t>(0x10 * (i++ % 7 + 1) + 0x0F);
    s.cells.assign(static_cast<size_t>(s.rect.height() * s.rect.width()), scrnlib::make_cell(' ', attr));
    std::string label = "[" + n + "]";
    // A full screen skips two rows and a partial one, whose rect already begins on row 3, skips
    // none, so both labels land on row 3 of the display. The offset of 2 puts them in column 3 or
    // column 22.
    size_t row = s.rect.top == 1 ? 2 : 0;
    for (size_t k = 0; k < label.size(); ++k)
      s.cells[row * static_cast<size_t>(s.rect.width()) + 2 + k] =
          scrnlib::make_cell(static_cast<uint8_t>(label[k]), attr);
    screens.push_back(s);
  }
  auto bytes = scrnlib::write_library(screens);
  // Works on the buffer in place: what is returned is the library enciphered with the default
  // password.
  scrnlib::crypt_buffer(bytes, qmr92::kDefaultPassword);
  return bytes;
}

// Each test gets a directory with its own library and starts the card there through command(),
// inside a tmux session. Tests steer it with keys or signals and judge it by the text on the
// screen, waiting for each state before the next step because card and test run side by side.
class CardInTerminal : public ::testing::Test {
 protected:
  // A skip leaves temp_ null and dir_ empty; TearDown still runs, and resetting a null pointer
  // does nothing.
  void SetUp() override {
    if (std::string why = terminal_test::no_terminal_reason(); !why.empty()) GTEST_SKIP() << why;
    if (!std::filesystem::exists(QMR92_BIN)) GTEST_SKIP() << "qmr92 was not built";
    temp_ = std::make_unique<test_support::TempDir>("qmr92-terminal-card");
    dir_ = temp_->path();
    auto bytes = fixture_library();
    std::ofstream(dir_ / "Qmr.Qmr", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void TearDown() override { temp_.reset(); }

  // The card under a shell that reports how it ended and how it left the terminal; the
  // card's own process id goes to a file. env replaces the locale and terminal type.
  std::string command(const std::string& env = "LC_ALL=C.UTF-8 TERM=tmux-256color",
                      const std::string& args = "") const {
    // The shell writes its own pid and then execs env, which execs the card, so the number in the
    // file is the card's. The -u options keep the caller's locale and colour settings out; the
    // assignments in env come after them and may set the same variables again.
    std::string d = dir_.string();
    std::string card = "echo $$ > " + terminal_test::quoted(d + "/pid") +
                       "; exec env -u COLORTERM -u NO_COLOR -u LANG -u LC_ALL -u LC_CTYPE " + env + " " +
                       terminal_test::quoted(QMR92_BIN) +
                       " --display=terminal --audio=none --dir=" + terminal_test::quoted(d) + " " + args;
    // Runs on after the card: prints its status, then whether the terminal echoes, then sleeps so
    // that the session stays open to be read. The blanks around -echo keep grep from matching
    // settings such as -echonl.
    return "sh -c " + terminal_test::quoted(card) +
           "; echo \"EXIT $?\"; stty -a | grep -q -- ' -echo ' && echo ECHO-OFF || echo ECHO-ON; sleep 60";
  }
  // Gives -1 when there is no file. Callers must check for a positive number before they call
  // kill, which takes -1 to mean every process it may signal.
  int card_pid() const {
    std::ifstream in(dir_ / "pid");
    int pid = -1;
    in >> pid;
    return pid;
  }
  // The show needs this file while it runs, and it must be gone however the card ends.
  bool working_copy_left() const {
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (e.path().filename() == "Qmr.Cpt") return true;
    return false;
  }
  // Asks for two of the items, so that a menu only partly drawn does not count.
  static bool menu_shown(const std::string& s) {
    return s.find("Read This First") != std::string::npos && s.find("Exit To DOS") != std::string::npos;
  }
  // True when the menu's highlight bar (white on green, 2Fh) is on the item.
  static bool highlighted(const TmuxSession& t, const std::string& item) {
    // Takes the screen with its colour sequences. The last background set before the item is the
    // one it is drawn on; the eight characters compared include the closing m, so a longer colour
    // number cannot pass.
    std::string s = t.screen(true);
    size_t at = s.find(item);
    if (at == std::string::npos) return false;
    size_t bg = s.rfind("48;5;", at);
    return bg != std::string::npos && s.compare(bg, 8, "48;5;34m") == 0;
  }
  // Looks every 20 ms for up to 10 seconds, since the card repaints in its own time after a key,
  // and returns false when the bar never arrives.
  static bool bar_on(const TmuxSession& t, const std::string& item) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (menu_shown(t.screen()) && highlighted(t, item)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // The caller must already have waited for "ECHO-": the shell prints that line after the exit
  // status, and without the wait it could be missing from the screen read here.
  static void expect_restored(const TmuxSession& t) {
    EXPECT_EQ(t.format("#{alternate_on}"), "0") << "still on the alternate screen";
    EXPECT_EQ(t.format("#{cursor_flag}"), "1") << "cursor left hidden";
    EXPECT_NE(t.screen().find("ECHO-ON"), std::string::npos) << t.screen();
  }
  // The bar must be on the first item at the start; three steps down reach the greeting, the
  // fourth. Returns once the menu has gone from the screen.
  void start_show(const TmuxSession& t) const {
    ASSERT_TRUE(bar_on(t, "Read This First")) << t.screen();
    t.keys({"Down", "Down", "Down"});
    ASSERT_TRUE(bar_on(t, "Run The Holiday Greeting For 1992")) << t.screen();
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for([](const std::string& s) { return !menu_shown(s); })) << t.screen();
  }

  std::unique_ptr<test_support::TempDir> temp_;
  std::filesystem::path dir_;
};

TEST_F(CardInTerminal, MenuPagesAndTheWayOut) {
  TmuxSession t(command(), 80, 25);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.wait_for(menu_shown)) << t.screen();
  EXPECT_TRUE(t.wait_for_text("[Menu]")) << t.screen();
  EXPECT_TRUE(bar_on(t, "Read This First")) << t.screen(true);
  t.keys({"Down"});
  EXPECT_TRUE(bar_on(t, "About This Greeting Card")) << t.screen(true);
  t.keys({"Up"});
  EXPECT_TRUE(bar_on(t, "Read This First")) << t.screen(true);

  t.keys({"Enter"});
  // Waits for the prompt as well as the picture, so that the key sent next does not come before
  // the card asks for it.
  EXPECT_TRUE(t.wait_for([](const std::string& s) {
    return s.find("[Read]") != std::string::npos && s.find("Press Any Key To Continue") != std::string::npos;
  })) << t.screen();
  t.keys({"Space"});
  EXPECT_TRUE(bar_on(t, "About This Greeting Card")) << "the menu comes back on the next item\n"
                                                     << t.screen(true);

  t.keys({"Escape"});
  EXPECT_TRUE(t.wait_for_text("[lastone]")) << t.screen();
  ASSERT_TRUE(t.wait_for_text("EXIT 0")) << t.screen();
  // EXIT comes first and the echo report after it, so this second wait is needed before
  // expect_restored.
  ASSERT_TRUE(t.wait_for_text("ECHO-")) << t.screen();
  expect_restored(t);
  EXPECT_FALSE(working_copy_left());
}

// A recording beside the terminal display: the same frames go to both.
TEST_F(CardInTerminal, ACastBesideTheTerminal) {
  std::string cast = (dir_ / "card.cast").string();
  // The path is quoted here for the inner shell; command() quotes the whole line once more for the
  // outer one.
  TmuxSession t(command("LC_ALL=C.UTF-8 TERM=tmux-256color", "--cast=" + terminal_test::quoted(cast)), 80,
                25);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(bar_on(t, "Read This First")) << t.screen();
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for_text("Press Any Key To Continue")) << t.screen();
  t.keys({"Space"});
  ASSERT_TRUE(bar_on(t, "About This Greeting Card")) << t.screen(true);
  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_for_text("EXIT 0")) << t.screen();
  // Opened only after EXIT 0, when the card has finished writing the recording.
  std::ifstream in(cast);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  EXPECT_EQ(s.rfind("{\"version\": 2, \"width\": 80, \"height\": 25", 0), 0u) << s.substr(0, 200);
  // Each label has one attribute throughout, so no colour change should split it in the recording
  // and a plain search can find it.
  for (const char* label : {"[Menu]", "[Read]", "[lastone]"})
    EXPECT_NE(s.find(label), std::string::npos) << label;
}

TEST_F(CardInTerminal, F10AndItsAlternativeLeaveTheShowForTheMenu) {
  TmuxSession t(command(), 80, 25);
  ASSERT_TRUE(t.started());
  for (const char* key : {"F10", "F12"}) {
    SCOPED_TRACE(key);
    start_show(t);
    // start_show returns as soon as the menu is gone; the pause lets the show get under way before
    // the key.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    t.keys({key});
    EXPECT_TRUE(bar_on(t, "Run The Holiday Greeting For 1992")) << t.screen(true);
    // Back from the fourth item to the first, where start_show expects the bar in the next round.
    t.keys({"Up", "Up", "Up"});
  }
  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_for_text("EXIT 0")) << t.screen();
  EXPECT_FALSE(working_copy_left());
}

TEST_F(CardInTerminal, SignalsDuringTheShowRestoreAndClean) {
  struct Case {
    int signal;
    // What the shell reports: 128 plus the signal's number, so SIGHUP (1) gives 129 and SIGTERM
    // (15) gives 143.
    int exit_code;
  } cases[] = {{SIGHUP, 129}, {SIGINT, 130}, {SIGQUIT, 131}, {SIGTERM, 143}, {SIGPIPE, 141}, {SIGUSR1, 138}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    TmuxSession t(command(), 80, 25);
    ASSERT_TRUE(t.started());
    start_show(t);
    // Without this, the check at the end of the round would also pass if the copy had never been
    // made.
    ASSERT_TRUE(working_copy_left());
    int pid = card_pid();
    ASSERT_GT(pid, 0);
    kill(pid, c.signal);
    ASSERT_TRUE(t.wait_for_text("EXIT " + std::to_string(c.exit_code))) << t.screen();
    ASSERT_TRUE(t.wait_for_text("ECHO-")) << t.screen();
    expect_restored(t);
    EXPECT_FALSE(working_copy_left());
  }
}

// Stopped from outside and brought back by the shell's fg, the card takes its keys again one
// by one: an arrow moves the bar at once, with nothing echoed over the picture. Meanwhile the
// shell puts back its own mode (stty sane), as an interactive one does.
TEST_F(CardInTerminal, StoppedFromOutsideAndContinuedByFgItTakesItsKeysAgain) {
  // Cuts off the tail that command() adds and puts another in its place. set -m turns on job
  // control, which a bash script lacks by default and fg needs. `read go` holds the shell until
  // the test types a line.
  std::string script = "set -m; " + command().substr(0, command().find("; echo \"EXIT")) +
                       "; s=$?; stty sane; echo; echo \"STOPPED $s\"; read go; fg; echo \"EXIT $?\"; sleep 60";
  TmuxSession t("bash -c " + terminal_test::quoted(script), 80, 25);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(bar_on(t, "Read This First")) << t.screen();
  int pid = card_pid();
  ASSERT_GT(pid, 0);
  kill(pid, SIGSTOP);
  // 128 plus 19, the number of SIGSTOP on common Linux systems: the shell has seen the job stop,
  // not end.
  ASSERT_TRUE(t.wait_for_text("STOPPED 147")) << t.screen();
  t.keys({"go", "Enter"});
  ASSERT_TRUE(t.wait_for(menu_shown)) << "repainted after fg\n" << t.screen();
  t.keys({"Down"});
  EXPECT_TRUE(bar_on(t, "About This Greeting Card")) << "the arrow taken at once\n" << t.screen(true);
  // A terminal that echoes shows the Escape at the head of an arrow key's sequence as ^[.
  EXPECT_EQ(t.screen().find("^["), std::string::npos) << "echoed\n" << t.screen();
  t.keys({"Escape"});
  EXPECT_TRUE(t.wait_for_text("EXIT 0")) << t.screen();
  EXPECT_FALSE(working_copy_left());
}

TEST_F(CardInTerminal, At80x24ThePressAKeyLineIsReadWhileTheCardWaits) {
  TmuxSession t(command(), 80, 24);
  ASSERT_TRUE(t.started());
  // Holds when the label is on the screen and the first line end after the prompt is also the last
  // character of the text, which puts the prompt on the bottom row.
  auto waiting_on = [&t](const std::string& label) {
    return t.wait_for([&label](const std::string& s) {
      // The line is the terminal's last, and the picture above it stays in place.
      size_t last = s.rfind("Press Any Key To Continue");
      return s.find(label) != std::string::npos && last != std::string::npos &&
             s.find('\n', last) == s.size() - 1;
    });
  };
  ASSERT_TRUE(bar_on(t, "Read This First")) << t.screen();
  // The bar moves on by one item after each page, so Enter alone opens the next one.
  for (const char* page : {"[Read]", "[ThisCard]", "[WANTED]"}) {
    t.keys({"Enter"});
    EXPECT_TRUE(waiting_on(page)) << page << "\n" << t.screen();
    // Row 3 still holds the label at offset 2, so the picture has not scrolled. [WANTED] covers
    // only columns 20 to 60, and at that place the menu's own label shows through.
    EXPECT_EQ(t.lines().at(2).find(page == std::string("[WANTED]") ? "[Menu]" : page), 2u) << t.screen();
    t.keys({"Space"});
    ASSERT_TRUE(t.wait_for(menu_shown)) << t.screen();
  }
  t.keys({"Enter"});  // the greeting: its title screen waits for a key
  EXPECT_TRUE(waiting_on("[Cmas1992]")) << t.screen();
  t.keys({"Space"});
  EXPECT_TRUE(t.wait_for([](const std::string& s) { return s.find("Press Any Key") == std::string::npos; }))
      << "the picture's own last rows come back\n"
      << t.screen();
  t.keys({"F10"});
  EXPECT_TRUE(bar_on(t, "Run The Holiday Greeting For 1992")) << t.screen(true);
  t.keys({"Escape"});
  EXPECT_TRUE(t.wait_for_text("EXIT 0")) << t.screen();
}

TEST_F(CardInTerminal, WithoutALocaleTheShippedMenuIsDrawnInBlocks) {
  // Replaces the fixture that SetUp wrote, whose screens hold only blanks and labels and so could
  // not show whether block characters are drawn.
  std::filesystem::copy_file(std::filesystem::path(QMR92_RUN_DIR) / "Qmr.Qmr", dir_ / "Qmr.Qmr",
                             std::filesystem::copy_options::overwrite_existing);
  struct Case {
    const char* env;
    const char* args;
    bool blocks;
  } cases[] = {
      {"TERM=tmux-256color", "", true},  // LANG, LC_ALL and LC_CTYPE unset
      {"LANG=C TERM=tmux-256color", "", true},
      {"LC_ALL=POSIX TERM=tmux-256color", "", true},
      {"LC_ALL=C.UTF-8 TERM=tmux-256color", "--ascii", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.env) + " " + c.args);
    TmuxSession t(command(c.env, c.args), 80, 25);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_for(menu_shown)) << t.screen();
    std::string s = t.screen();
    bool blocks = false;
    // One of the half, full or shaded blocks is enough; the double frame is checked on its own
    // below.
    for (const char* glyph : {"\u2580", "\u2584", "\u2588", "\u2591"})
      blocks |= s.find(glyph) != std::string::npos;
    EXPECT_EQ(blocks, c.blocks) << s;
    EXPECT_EQ(s.find("\u2550") != std::string::npos, c.blocks) << "the menu's double frame\n" << s;
    t.keys({"Escape"});
    EXPECT_TRUE(t.wait_for_text("EXIT 0")) << t.screen();
  }
}

TEST_F(CardInTerminal, ATerminalThatCannotMoveItsCursorIsStatusSeven) {
  // Naming an adapter makes no difference: the terminal type alone decides.
  for (const char* args : {"", "--adapter=vga"}) {
    SCOPED_TRACE(args);
    TmuxSession t(command("LC_ALL=C.UTF-8 TERM=dumb", args), 80, 25);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_for_text("EXIT 7")) << t.screen();
    EXPECT_TRUE(t.wait_for_text("qmr92: the terminal type \"dumb\" cannot move its cursor")) << t.screen();
    EXPECT_FALSE(working_copy_left());
  }
}

TEST_F(CardInTerminal, NoColourIsTheMonochromeDisplayTheCardRefusesUnlessTold) {
  // NO_COLOR gets through because command() places env after its own -u NO_COLOR.
  TmuxSession refused(command("LC_ALL=C.UTF-8 TERM=tmux-256color NO_COLOR=1"), 80, 25);
  ASSERT_TRUE(refused.started());
  EXPECT_TRUE(refused.wait_for_text("Sorry, You Must Have A Color Monitor")) << refused.screen();
  refused.keys({"Space"});
  EXPECT_TRUE(refused.wait_for_text("EXIT 3")) << refused.screen();
  // The box went with the alternate screen: the reason stays on the terminal after it.
  EXPECT_NE(refused.screen().find("qmr92: needs a colour display; NO_COLOR is set; --adapter=vga overrides"),
            std::string::npos)
      << refused.screen();

  // The same environment as before; only the adapter option differs, and the menu appears.
  TmuxSession told(command("LC_ALL=C.UTF-8 TERM=tmux-256color NO_COLOR=1", "--adapter=vga"), 80, 25);
  ASSERT_TRUE(told.started());
  EXPECT_TRUE(told.wait_for(menu_shown)) << told.screen();
  told.keys({"Escape"});
  EXPECT_TRUE(told.wait_for_text("EXIT 0")) << told.screen();
}

TEST_F(CardInTerminal, SmallWindowShowsTheSizeNeededThenTheCard) {
  // Too small both ways. A window of 80 by 24 is still accepted, as an earlier test shows; this
  // one gets the message until it is resized, and then the same running card goes on to its menu.
  TmuxSession t(command(), 70, 20);
  ASSERT_TRUE(t.started());
  EXPECT_TRUE(t.wait_for_text("qmr92 needs a terminal of 80 × 25;")) << t.screen();
  t.resize(80, 25);
  EXPECT_TRUE(t.wait_for(menu_shown)) << t.screen();
  t.keys({"Escape"});
  EXPECT_TRUE(t.wait_for_text("EXIT 0")) << t.screen();
}

}  // namespace
