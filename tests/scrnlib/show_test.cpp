// scrnlib extract to PNG and scrnlib show, run as the real tool in a temporary directory.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "QMR92/password.h"
#include "frontends/raster/png_file.h"
#include "frontends/raster/raster.h"
#include "support.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tools/scrnlib/cipher.h"
#include "tools/scrnlib/library.h"

namespace scrnlib {
namespace {

namespace fs = std::filesystem;
using scrnlib_test::pattern_screen;

using Outcome = test_support::ShellOutcome;

// Every line of a file.
std::vector<std::string> lines_of(const std::string& text) {
  // A newline at the end of the text adds no empty line, so a size of 1 means exactly one line of
  // output.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each test gets a fresh directory with its own library, and runs the tool there as a separate
// process. The tests judge it from outside: by exit status, error output, trace, screen dumps and
// the files it leaves.
class Show : public testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<test_support::TempDir>("scrnlib_show");
    dir_ = temp_->path();
    // Handed to the tool as TMPDIR. Nothing else writes here, so anything found in it after a run
    // was left by the tool.
    fs::create_directories(dir_ / "tmp");
    // The card's library, enciphered with its password, as the build ships it.
    screens_ = {pattern_screen("Bells", {1, 1, 25, 80}, 25, 3),
                pattern_screen("Card", {3, 10, 12, 40}, 25, 0),
                pattern_screen("Tall", {1, 1, 43, 80}, 43, 5)};
    library_ = write_library(screens_);
    // library_ is kept in its enciphered form, byte for byte what goes into the file, so that
    // ExpectNothingLeft can compare the two directly.
    crypt_buffer(library_, qmr92::kDefaultPassword);
    // The stream is a temporary: it is flushed and closed at the end of the statement, before any
    // run opens the file.
    std::ofstream(dir_ / "Qmr.Qmr", std::ios::binary)
        .write(reinterpret_cast<const char*>(library_.data()), static_cast<std::streamsize>(library_.size()));
  }
  void TearDown() override { temp_.reset(); }

  // Runs the tool in the directory with its own temporary directory and no password from the
  // test's environment.
  Outcome run(const std::string& args) {
    // The shell parses `args`, so a test can quote a name to keep a blank in it, as in 'CARD '.
    return test_support::run_shell(
        "env -u QMR92_PASSWORD TMPDIR='" + (dir_ / "tmp").string() + "' '" SCRNLIB_BIN "' " + args, dir_);
  }
  Outcome show(const std::string& args) {
    return run("show Qmr.Qmr " + args + " --display=headless --audio=none");
  }

  void put(const std::string& name, const std::string& content) { std::ofstream(dir_ / name) << content; }
  // A file that cannot be opened reads as an empty string, so a missing trace or dump shows up as
  // a failed comparison in the test.
  std::string get(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The trace's events, each shortened to what the test looks at.
  std::vector<std::string> events(const std::string& trace) const {
    std::vector<std::string> out;
    for (const std::string& line : lines_of(get(trace))) {
      // Whatever stands before the event field is cut off, so expected lines need not give it. A
      // line without an event is kept whole and so turns up as a mismatch.
      const size_t at = line.find("\"event\"");
      out.push_back(at == std::string::npos ? line : line.substr(at));
    }
    return out;
  }

  // What every run must leave: the library as it was and no working copy anywhere.
  void ExpectNothingLeft() {
    const std::string now = get("Qmr.Qmr");
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not two whole
    // libraries.
    EXPECT_TRUE(std::vector<uint8_t>(now.begin(), now.end()) == library_) << "the library changed";
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp")) << "a temporary directory is left";
    EXPECT_FALSE(fs::exists(dir_ / "Qmr.Cpt"));
  }

  // Cells of rows top..bottom, columns left..right of a dump.
  std::vector<Cell> dumped(const std::string& dump, const Rect& r) const {
    const std::string bytes = get(dump);
    std::vector<Cell> cells;
    for (int row = r.top; row <= r.bottom; ++row) {
      for (int col = r.left; col <= r.right; ++col) {
        // A dump holds 80 cells to a row, two bytes each, character first and then attribute: row
        // 3, column 10 is at (2 * 80 + 9) * 2 = 338.
        const size_t at = static_cast<size_t>(((row - 1) * 80 + (col - 1)) * 2);
        // A short or missing dump gives fewer cells than asked for, which fails the comparison
        // instead of reading past the end.
        if (at + 1 >= bytes.size()) return cells;
        cells.push_back(make_cell(static_cast<uint8_t>(bytes[at]), static_cast<uint8_t>(bytes[at + 1])));
      }
    }
    return cells;
  }
  std::string dumped_text(const std::string& dump, int row) const {
    std::string text;
    for (Cell c : dumped(dump, {row, 1, row, 80})) text += static_cast<char>(cell_char(c));
    // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the text comes
    // out empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  std::unique_ptr<test_support::TempDir> temp_;
  fs::path dir_;
  std::vector<Screen> screens_;
  std::vector<uint8_t> library_;
};

TEST_F(Show, ExtractsAScreenAsTheVgaShowsItOnAClearedScreen) {
  frontends::raster::Rasteriser raster;
  ASSERT_TRUE(raster.ok()) << raster.error();
  for (const Screen& s : screens_) {
    SCOPED_TRACE(s.name);
    Outcome r = run("extract Qmr.Qmr " + s.name + " -o " + s.name + ".png");
    ASSERT_EQ(r.status, 0) << r.err;
    frontends::raster::Image want;
    // The expected picture is drawn here from the screen itself, not from the library, so the
    // comparison covers reading and deciphering as well as the PNG.
    raster.render_cells(full_screen(s), s.rows, 80, pc::DisplayKind::colour, true, want);
    auto got = frontends::raster::read_png((dir_ / (s.name + ".png")).string());
    ASSERT_TRUE(got.ok()) << got.error();
    // 80 columns of 9 pixels, and 16 lines to a row: 400 high for 25 rows, 688 for 43.
    EXPECT_EQ(got->width, 720);
    EXPECT_EQ(got->height, s.rows * 16);
    EXPECT_TRUE(got->pixels == want.pixels);
  }

  // The failure must be told in a single line that names the path.
  Outcome r = run("extract Qmr.Qmr Card -o no/such/dir/x.png");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
  EXPECT_NE(r.err.find("no/such/dir/x.png"), std::string::npos) << r.err;
  EXPECT_EQ(run("extract Qmr.Qmr Nobody -o Nobody.png").status, 1);
  EXPECT_FALSE(fs::exists(dir_ / "Nobody.png"));
}

TEST_F(Show, DrawsEachScreenWithItsEffectAndWaitsForAKey) {
  // Each key ends the wait on one name, and each dump falls between two keys: at 1.5 the message
  // for the missing name is up, at 2.5 Card is, and Esc at 3 ends the show before Tall.
  put("keys.script",
      "1 key Space\n"
      "1.5 dump missing.bin\n"
      "2 key Space\n"
      "2.5 dump card.bin\n"
      "3 key Esc\n");
  // Lower case and a trailing blank must still find Bells and Card, while the trace repeats the
  // names as typed. A name not found is reported but neither stops the show nor changes its
  // status.
  Outcome r = show("bells nobody 'CARD ' Tall --script keys.script --trace t.jsonl");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "scrnlib: nobody is not in the library.\n");
  const std::vector<std::string> want = {
      R"("event":"file","op":"copy","name":"Qmr.Cpt","ok":true})",
      R"("event":"file","op":"decipher","name":"Qmr.Cpt","ok":true})",
      R"("event":"screen","name":"bells","code":0,"effect":3,"rows":25})",
      R"("event":"key","key":"Space"})",
      R"("event":"screen","name":"nobody","code":1})",
      R"("event":"key","key":"Space"})",
      R"("event":"screen","name":"CARD ","code":0,"effect":0,"rows":25})",
      R"("event":"key","key":"Esc"})",  // Tall is never shown
      R"("event":"file","op":"delete","name":"Qmr.Cpt","ok":true})",
      R"("event":"exit","status":0})",
  };
  // The order matters as much as the content: the working copy is made and deciphered before the
  // first screen, and deleted before the exit.
  EXPECT_EQ(events("t.jsonl"), want);
  // Where the card prints it: on the cleared screen's first row.
  EXPECT_EQ(dumped_text("missing.bin", 1), "nobody is not in the library.");
  const Screen& card = screens_[1];
  // Card covers rows 3 to 12 and columns 10 to 40, so 310 cells are compared and the rest of the
  // screen is not looked at.
  EXPECT_EQ(dumped("card.bin", card.rect), card.cells);
  ExpectNothingLeft();
}

TEST_F(Show, WithoutInputAHeadlessShowGoesThroughEveryScreen) {
  // A CGA shows 25 rows only: the 43-row screen is refused as the card refuses it.
  Outcome r = show("Tall Card Bells --adapter=cga --trace t.jsonl");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "scrnlib: Tall cannot be displayed on this monitor.\n");
  std::vector<std::string> shown;
  for (const std::string& e : events("t.jsonl")) {
    // rfind from position 0 is a test for a prefix. The line is cut before its code, leaving names
    // and order only; the refused Tall has an event like the others.
    if (e.rfind(R"("event":"screen")", 0) == 0) shown.push_back(e.substr(0, e.find(",\"code\"")));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{R"("event":"screen","name":"Tall")",
                                             R"("event":"screen","name":"Card")",
                                             R"("event":"screen","name":"Bells")"}));
  ExpectNothingLeft();
}

TEST_F(Show, NoClearDrawsOverTheScreenBefore) {
  // The key at 1 moves on from Bells to Card, so the dump at 2 catches Card with what is left of
  // Bells round it.
  put("over.script", "1 key Space\n2 dump over.bin\n");
  ASSERT_EQ(show("Bells Card --no-clear --script over.script").status, 0);
  const Rect full{1, 1, 25, 80};
  std::vector<Cell> want = screens_[0].cells;
  const Screen& card = screens_[1];
  for (int r = 0; r < card.rect.height(); ++r) {
    for (int c = 0; c < card.rect.width(); ++c) {
      // Puts the card's cells over the full screen of Bells. Its first cell, row 3, column 10,
      // lands at index 2 * 80 + 9 = 169.
      want[static_cast<size_t>((card.rect.top - 1 + r) * 80 + card.rect.left - 1 + c)] =
          card.cells[static_cast<size_t>(r * card.rect.width() + c)];
    }
  }
  EXPECT_EQ(dumped("over.bin", full), want);
  ExpectNothingLeft();
}

struct Ending {
  const char* name;
  const char* args;   // after the names
  const char* shell;  // how the run is ended from outside, or ""
  // An end by signal counts as 128 plus the signal's number: 130 for INT (2), 143 for TERM (15).
  // USR1 is 10 on Linux, hence 138.
  int status;
};

class ShowEnds : public Show, public testing::WithParamInterface<Ending> {};

TEST_P(ShowEnds, LikeTheCardAndLeavesNothingBehind) {
  const Ending& e = GetParam();
  put("quit.script", "0.5 quit\n");
  // The key lies 600 seconds ahead, so a run with this script is ended by its time limit or by the
  // signal, not by the script.
  put("wait.script", "600 key Esc\n");
  Outcome r;
  if (*e.shell) {
    // Once the first screen is up, the signal; the run is paced in real time meanwhile.
    const std::string cmd =
        "cd '" + dir_.string() + "' && { env -u QMR92_PASSWORD TMPDIR='" + (dir_ / "tmp").string() +
        "' '" SCRNLIB_BIN "' show Qmr.Qmr Bells Card --display=headless --audio=none " + e.args +
        " --trace t.jsonl </dev/null 2>err.txt & p=$!; for i in $(seq 100); do "
        "grep -q screen t.jsonl 2>/dev/null && break; sleep 0.1; done; " +
        e.shell + " $p; wait $p; }";
    // The shell polls the trace up to 100 times, 0.1 seconds apart, before it sends the signal.
    // env replaces itself with the tool, so $p is the tool's own process, and `wait $p` makes its
    // status that of the whole command.
    const int rc = std::system(cmd.c_str());
    // -1 stands for a shell that did not exit normally; no row of the table expects it. Error
    // output comes from the file it was redirected to.
    r = {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, "", get("err.txt")};
  } else {
    r = show(std::string("Bells Card ") + e.args + " --trace t.jsonl");
  }
  EXPECT_EQ(r.status, e.status) << r.err;
  const std::vector<std::string> got = events("t.jsonl");
  // Guards the index below, where size() - 2 would wrap round on a shorter trace.
  ASSERT_GE(got.size(), 2u);
  // Whatever ends the run, deleting the working copy comes just before the exit event, and that
  // event carries the same status the process returns.
  EXPECT_EQ(got[got.size() - 2], R"("event":"file","op":"delete","name":"Qmr.Cpt","ok":true})");
  EXPECT_EQ(got.back(), R"("event":"exit","status":)" + std::to_string(e.status) + "}");
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShowEnds,
    testing::Values(Ending{"Quit", "--script quit.script", "", 0},
                    Ending{"MaxTime", "--script wait.script --max-time 0.5", "", 0},
                    Ending{"Interrupt", "--script wait.script --clock=realtime", "kill -INT", 130},
                    Ending{"Terminate", "--script wait.script --clock=realtime", "kill -TERM", 143},
                    Ending{"Quit_signal", "--script wait.script --clock=realtime", "kill -QUIT", 131},
                    Ending{"BrokenPipe", "--script wait.script --clock=realtime", "kill -PIPE", 141},
                    Ending{"User1", "--script wait.script --clock=realtime", "kill -USR1", 138}),
    [](const testing::TestParamInfo<Ending>& p) { return std::string(p.param.name); });

TEST_F(Show, ACrashLeavesNoTemporaryDirectory) {
  put("wait.script", "600 key Esc\n");
  const std::string cmd =
      "cd '" + dir_.string() + "' && { env -u QMR92_PASSWORD TMPDIR='" + (dir_ / "tmp").string() +
      "' '" SCRNLIB_BIN
      "' show Qmr.Qmr Bells Card --display=headless --audio=none"
      " --script wait.script --clock=realtime --trace t.jsonl </dev/null 2>err.txt & p=$!;"
      " for i in $(seq 100); do grep -q screen t.jsonl 2>/dev/null && break; sleep 0.1; done;"
      " kill -SEGV $p; wait $p; }";
  const int rc = std::system(cmd.c_str());
  // The shell reports a process killed by a signal as 128 plus its number. Only this status and
  // the files left behind are checked here, not the trace.
  EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 128 + SIGSEGV);
  ExpectNothingLeft();
}

TEST_F(Show, AWrongPasswordIsRefusedBeforeAnythingRuns) {
  Outcome r = show("Bells --password Wrong-One --trace t.jsonl");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("not a screen library, or not with this password"), std::string::npos) << r.err;
  // The message may say that the password does not fit, but must not repeat it.
  EXPECT_EQ(r.err.find("Wrong-One"), std::string::npos) << r.err;
  // With no trace file written, the refusal came before the show had started.
  EXPECT_FALSE(fs::exists(dir_ / "t.jsonl"));
  ExpectNothingLeft();
}

}  // namespace
}  // namespace scrnlib
