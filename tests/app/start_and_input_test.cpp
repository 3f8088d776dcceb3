// Faults at the edges of a run, as a whole process: inputs past their bounds, a card that
// cannot start (with a recording asked for), an exception that escapes; and the pieces that
// answer them (the bounded reader, the escaping of outside text, the one handler).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "QMR92/card.h"
#include "app/internal_error.h"
#include "app/options.h"
#include "pc/printable.h"
#include "pc/read_bounded.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::names_in;
using test_support::read_file;

using Outcome = test_support::ProcessOutcome;

// A program with the arguments in cwd, no terminal, standard error kept outside cwd.
Outcome run_in(const fs::path& cwd, const std::string& program, const std::vector<std::string>& args) {
  // Relative names in the arguments, such as --script=big.script, are meant to resolve against
  // cwd, so the tests pass bare file names and look for the same bare names in the messages.
  test_support::ProcessOptions options;
  options.cwd = cwd;
  return test_support::run_process(program, args, options);
}

// Counts newline characters, not pieces of text: a message without its final newline counts as 0,
// so a check for 1 also demands that the line is ended.
size_t lines_of(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The tests only copy this file or read it for comparison. Each run works on a copy in a temporary
// folder.
const fs::path kShipped = fs::path(QMR92_RUN_DIR) / "Qmr.Qmr";

// --- Bounded inputs ----------------------------------------------------------------------------

TEST(BoundedInputs, AScriptPastItsBoundIsAUsageErrorReadNoFurther) {
  test_support::TempDir d("qmr92_faults");
  fs::copy_file(kShipped, d / "Qmr.Qmr");
  const std::string shipped = read_file(kShipped);
  // One byte over the bound and without any newline, so only the byte bound can refuse it.
  d.write("big.script", std::string((1u << 20) + 1, '#'));
  std::string many;
  // 100,001 lines of two bytes are 200,002 bytes, far below 1 MiB, so here only the line bound can
  // refuse the script.
  for (int i = 0; i < 100'001; ++i) many += "#\n";
  d.write("many.script", many);
  // At the bounds the script is taken: 1 MiB exactly, 100,000 lines exactly.
  std::string whole = "0 quit\n";
  // "0 quit\n" takes 7 bytes and the closing newline 1, so 1,048,568 '#' bring the total to
  // exactly 1,048,576.
  whole += std::string((1u << 20) - whole.size() - 1, '#') + "\n";
  d.write("whole.script", whole);
  std::string lines = "0 quit\n";
  // Counts from 1 because "0 quit" is already the first line: 1 + 99,999 makes exactly 100,000.
  for (int i = 1; i < 100'000; ++i) lines += "#\n";
  d.write("lines.script", lines);
  // An empty says marks a script that is taken; for those only the status, the folder and the
  // library are checked, not standard error.
  struct Case {
    const char* script;
    int status;
    const char* says;
  } cases[] = {
      {"/dev/zero", 2, "/dev/zero: the script is over 1 MiB; nothing of it was used"},
      {"big.script", 2, "big.script: the script is over 1 MiB"},
      {"many.script", 2, "many.script: the script is over 100000 lines"},
      {"whole.script", 0, ""},
      {"lines.script", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // /dev/zero never ends, so its case comes back only if the reading stops at the bound instead
    // of looking for the end of the input.
    Outcome o = run_in(d.path(), QMR92_BIN, {"--display=headless", std::string("--script=") + c.script});
    EXPECT_EQ(o.status, c.status) << o.err;
    if (*c.says) {
      EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
      EXPECT_EQ(lines_of(o.err), 1u) << o.err;
    }
    // Checked for taken and refused scripts alike: however the run ends, no working copy stays
    // behind and the library keeps its bytes.
    EXPECT_FALSE(d.exists("Qmr.Cpt"));
    EXPECT_EQ(read_file(d / "Qmr.Qmr"), shipped);
  }
  // 70,000 characters are over the limit of 65,536. The --wav output is asked for so that its
  // absence below shows the refusal leaves no file.
  Outcome play = run_in(d.path(), QMR92_BIN, {"--play=" + std::string(70'000, 'C'), "--wav=x.wav"});
  EXPECT_EQ(play.status, 2) << play.err;
  EXPECT_NE(play.err.find("--play: a music string is at most 65536 characters"), std::string::npos)
      << play.err;
  EXPECT_FALSE(d.exists("x.wav"));
}

TEST(BoundedInputs, ALibraryLargerThanTheFormatCanAddressIsRefusedBeforeTheCopy) {
  // The smallest size that is refused, and 3 GiB, which no longer fits a signed 32-bit number. The
  // shift is done in uintmax_t because 3 << 30 would overflow an int.
  for (uintmax_t size : {uintmax_t{qmr92::kLargestLibraryBytes} + 1, uintmax_t{3} << 30}) {
    SCOPED_TRACE(size);
    test_support::TempDir d("qmr92_faults");
    fs::copy_file(kShipped, d / "Qmr.Qmr");
    fs::resize_file(d / "Qmr.Qmr", size);  // sparse past the shipped bytes
    Outcome o = run_in(d.path(), QMR92_BIN, {"--display=headless", "--audio=none"});
    EXPECT_EQ(o.status, 5) << o.err;
    // The whole of standard error is compared, and the number is spelled out instead of being
    // taken from kLargestLibraryBytes, so a message with a different limit fails here.
    EXPECT_EQ(o.err, "qmr92: Qmr.Qmr is over 131075 bytes, more than a screen library holds\n");
    EXPECT_EQ(names_in(d.path()), std::vector<std::string>{"Qmr.Qmr"});
    // The size alone is compared, which avoids reading 3 GiB back; a library that was cut or
    // rewritten shorter would show.
    EXPECT_EQ(fs::file_size(d / "Qmr.Qmr"), size);
  }
}

TEST(BoundedInputs, TheReaderStopsAtItsBounds) {
  test_support::TempDir d("qmr92_faults");
  // 8 bytes in 4 lines, so byte bounds of 8 and 7 and line bounds of 4 and 3 fall on either side
  // of the limit.
  d.write("four", std::string("a\nb\nc\nd\n"));
  // Three newlines and then a "d" without one. The unfinished line counts as a fourth, so a bound
  // of 3 lines must refuse it.
  d.write("three-and-a-bit", std::string("a\nb\nc\nd"));
  fs::create_directory(d / "folder");
  // Nothing ever writes to this FIFO. An ordinary blocking open for reading would wait forever, so
  // the reader has to turn it away without such a wait.
  ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    // In order: the noun used in messages, the byte bound, the line bound (0 sets none, as the
    // first case with its 4 lines shows), and whether only a regular file will do.
    host::ReadLimits limits;
    const char* says;  // "" taken
  } cases[] = {
      {"four", {"script", 8, 0, false}, ""},
      {"four", {"script", 7, 0, false}, "four: the script is over 7 bytes; nothing of it was used"},
      {"four", {"script", 1024, 4, false}, ""},
      {"four", {"script", 1024, 3, false}, "four: the script is over 3 lines"},
      {"three-and-a-bit", {"script", 1024, 3, false}, "three-and-a-bit: the script is over 3 lines"},
      {"folder", {"card file", 1024, 0, false}, "folder: the card file is a folder, not a file"},
      {"fifo", {"card file", 1024, 0, true}, "fifo: the card file is not a regular file"},
      {"missing", {"script", 1024, 0, false}, "missing: cannot read the script: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.limits.max_bytes));
    auto got = host::read_bounded((d / c.name).string(), c.limits);
    // Text that is taken must come back whole, byte for byte, including a file that exactly fills
    // its bound.
    if (*c.says == '\0') {
      ASSERT_TRUE(got.ok()) << got.error();
      EXPECT_EQ(*got, read_file(d / c.name));
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_NE(got.error().find(c.says), std::string::npos) << got.error();
    }
  }
  // Whole units are named by the unit: 1,048,576 is 1 MiB and 65,536 is 64 KiB. 1000 is no whole
  // number of KiB and stays in bytes.
  EXPECT_EQ(host::byte_count_text(1u << 20), "1 MiB");
  EXPECT_EQ(host::byte_count_text(64u << 10), "64 KiB");
  EXPECT_EQ(host::byte_count_text(1000), "1000 bytes");
}

// --- A card that cannot start ------------------------------------------------------------------

TEST(StartFailures, ARecordedRunSaysWhyWithItsStatusAndLeavesNoRecording) {
  // prepare is a plain function pointer, so the lambdas in the table must not capture anything. It
  // fills the empty folder before the run; says is the beginning of the expected message, not
  // always all of it.
  struct Case {
    const char* label;
    void (*prepare)(const fs::path& dir);
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {"wrong password",
       [](const fs::path& d) { fs::copy_file(kShipped, d / "Qmr.Qmr"); },
       {"--password=wrong"},
       5,
       "qmr92: Qmr.Qmr is damaged, or the password is wrong (--password, QMR92_PASSWORD)\n"},
      {"missing library",
       [](const fs::path&) {},
       {},
       4,
       "qmr92: no screen library Qmr.Qmr in the current folder"},
      {"empty library",
       [](const fs::path& d) { std::ofstream(d / "Qmr.Qmr").flush(); },
       {},
       5,
       "qmr92: Qmr.Qmr is damaged, or the password is wrong"},
      {"a Qmr.Cpt folder",
       [](const fs::path& d) {
         fs::copy_file(kShipped, d / "Qmr.Qmr");
         // The folder is spelled differently from Qmr.Cpt on purpose: the clash must be found
         // whatever the case of the letters, and the message must repeat the name as it stands on
         // disk.
         fs::create_directory(d / "QMR.cpt");
       },
       {},
       5,
       "qmr92: a folder QMR.cpt in the current folder blocks the working copy; remove it\n"},
  };
  for (const Case& c : cases) {
    for (const char* recording : {"x.mp4", "x.cast"}) {
      SCOPED_TRACE(std::string(c.label) + ", " + recording);
      test_support::TempDir d("qmr92_faults");
      c.prepare(d.path());
      // Taken after prepare and before the run, so the comparison below catches a leftover
      // recording or working copy as well as a file that went missing.
      const std::vector<std::string> before = names_in(d.path());
      std::vector<std::string> args = c.args;
      // The third character picks the option: 'm' in x.mp4 gives --video, 'c' in x.cast gives
      // --cast.
      args.push_back(std::string(recording[2] == 'm' ? "--video=" : "--cast=") + recording);
      Outcome o = run_in(d.path(), QMR92_BIN, args);
      EXPECT_EQ(o.status, c.status) << o.err;
      // rfind with position 0 can match only at the start, so this tests for a prefix; nothing may
      // come before the message.
      EXPECT_EQ(o.err.rfind(c.says, 0), 0u) << o.err;
      EXPECT_EQ(lines_of(o.err), 1u) << o.err;
      // 80 columns and the newline. This counts bytes, which equals columns only while the message
      // is plain ASCII.
      EXPECT_LE(o.err.size(), 81u) << o.err;
      EXPECT_EQ(names_in(d.path()), before) << "no recording, no working copy";
      // Leaves out the cases with a missing or an empty library, where there are no shipped bytes
      // to compare.
      if (fs::exists(d / "Qmr.Qmr") && fs::file_size(d / "Qmr.Qmr") > 0) {
        EXPECT_EQ(read_file(d / "Qmr.Qmr"), read_file(kShipped));
      }
    }
  }
}

// The folder holds no library throughout. The first run therefore ends with 4, while the other two
// must end with 3: the command tail and the adapter are reported ahead of the missing library.
TEST(StartFailures, AHeadlessRunEndsAtTheBoxWhateverTheScriptWouldPress) {
  test_support::TempDir d("qmr92_faults");
  d.write("keys.script", std::string("1 key Enter\n2 key Enter\n"));
  Outcome missing = run_in(d.path(), QMR92_BIN, {"--display=headless", "--script=keys.script"});
  EXPECT_EQ(missing.status, 4) << missing.err;
  EXPECT_EQ(lines_of(missing.err), 1u) << missing.err;
  // The run must end because of its own failure, not because the script ran out while something
  // still waited for a key.
  EXPECT_EQ(missing.err.find("the script has no more actions"), std::string::npos) << missing.err;
  // The switch is given in lower case and reported as /B, so its case must not matter.
  Outcome refused = run_in(d.path(), QMR92_BIN, {"--display=headless", "--script=keys.script", "/b"});
  EXPECT_EQ(refused.status, 3) << refused.err;
  EXPECT_EQ(refused.err, "qmr92: the card refuses to run: /B is in the command tail\n");
  Outcome mono = run_in(d.path(), QMR92_BIN, {"--display=headless", "--script=keys.script", "--adapter=mda"});
  EXPECT_EQ(mono.status, 3) << mono.err;
  EXPECT_EQ(mono.err, "qmr92: needs a colour display; --adapter=mda is a monochrome one\n");
  EXPECT_EQ(names_in(d.path()), std::vector<std::string>{"keys.script"});
}

// --- The one handler ---------------------------------------------------------------------------

TEST(InternalErrors, EveryEscapingExceptionIsOneLineAndSeventy) {
  // The second case carries a newline and an escape character in its text. Both must come out
  // escaped, or the message would break into two lines and send a control sequence to the
  // terminal.
  struct Case {
    const char* label;
    void (*fault)();
    const char* says;
  } cases[] = {
      {"bad_alloc", [] { throw std::bad_alloc(); }, "prog: internal error: out of memory\n"},
      {"runtime_error", [] { throw std::runtime_error("bad\nthing\x1b[2J"); },
       "prog: internal error: bad\\x0Athing\\x1B[2J\n"},
      {"not an exception", [] { throw 42; }, "prog: internal error: an unknown exception\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The handler runs inside the test process, so its standard error is captured here. The
    // capture has to be ended by GetCapturedStderr before the next pass starts another.
    testing::internal::CaptureStderr();
    int status = app::end_internal_errors("prog", [&] {
      c.fault();
      // Not reached, as each fault throws; it gives the lambda the int result that a run has.
      return 0;
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.says);
    EXPECT_EQ(status, 70);
  }
  // Without an exception the status of the run passes through unchanged.
  EXPECT_EQ(app::end_internal_errors("prog", [] { return 6; }), 6);
}

// --- Outside text in messages ------------------------------------------------------------------

TEST(Printable, ControlsAndInvisibleMarksAreEscapedTheRestKept) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"line\nend\ttab\x7f", "line\\x0Aend\\x09tab\\x7F"},
      {"\x1b[31mred", "\\x1B[31mred"},
      {"fdp.\u202Etxt", "fdp.\\u202Etxt"},                                 // right-to-left override
      {"a\u200Bb\u2066c\u2069\uFEFF", "a\\u200Bb\\u2066c\\u2069\\uFEFF"},  // zero width, isolates, BOM
      {"c1 \u0085 \u009B", "c1 \\u0085 \\u009B"},
      {"\xff\xc3(", "\\xFF\\xC3("},  // not UTF-8
      {"\xc0\xaf", "\\xC0\\xAF"},    // overlong
      {"Frohe Feste \u20ac 80 \u00d7 25 \u2591", "Frohe Feste \u20ac 80 \u00d7 25 \u2591"},
  };
  for (const Case& c : cases) EXPECT_EQ(host::printable(c.in), c.out) << c.out;
}

// --- Messages fit a line -----------------------------------------------------------------------

// Columns of a line of UTF-8 text: one a character.
size_t columns(const std::string& line) {
  // UTF-8 continuation bytes have the form 10xxxxxx, and leaving them out counts each character
  // once: the euro sign, E2 82 AC, is one column. Wide or combining characters would be
  // miscounted.
  return static_cast<size_t>(
      std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

TEST(Messages, EveryMessageOverBadInputsFitsEightyColumns) {
  test_support::TempDir d("qmr92_faults");
  fs::copy_file(kShipped, d / "Qmr.Qmr");
  // The first line is valid and the second is not, so the expected "bad.script:2:" also checks
  // that lines are counted from 1.
  d.write("bad.script", std::string("1 key Enter\n2 jump over the moon\n"));
  d.write("time.script", std::string("1x key Enter\n"));
  d.write("not.lib", std::string("no library"));
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* says;  // the line holds this
  } cases[] = {
      {QMR92_BIN, {"--max-time=0"}, "qmr92: --max-time: must be a number of seconds above 0"},
      {QMR92_BIN, {"--max-time=-5"}, "qmr92: --max-time: must be a number of seconds above 0"},
      {QMR92_BIN, {"--max-time=inf"}, "qmr92: --max-time: must be a number of seconds above 0"},
      {QMR92_BIN, {"--max-time=3s"}, "qmr92: --max-time: \"3s\" is not a number of seconds"},
      {QMR92_BIN, {"--volume=300"}, "--volume"},
      {QMR92_BIN, {"--adapter=zz"}, "zz"},
      {QMR92_BIN, {"--clock=slow"}, "--clock"},
      {QMR92_BIN, {"--machine=486"}, "--machine"},
      {QMR92_BIN, {"--time-of-day=25:00:00"}, "--time-of-day"},
      {QMR92_BIN, {"--frobnicate"}, "frobnicate"},
      {QMR92_BIN, {"--greeting=" + std::string(61, 'x')}, "61 characters"},
      {QMR92_BIN, {"--video-size=12x7"}, "--video-size"},
      {QMR92_BIN, {"--video=x.mp4", "--display=window"}, "--video"},
      {QMR92_BIN, {"--script=bad.script"}, "bad.script:2:"},
      {QMR92_BIN, {"--script=time.script"}, "time.script:1:"},
      {QMR92_BIN, {"--script=nothere"}, "nothere"},
      {QMR92_BIN, {"--script=/dev/zero"}, "/dev/zero"},
      {QMR92_BIN, {}, "no terminal"},
      {QMR92_BIN, {"--display=x\u202Ey"}, "x\\u202Ey"},
      {QMR92_BIN, {"--trace=/nonexistent/t.jsonl", "--display=headless", "--max-time=1"}, "t.jsonl"},
      {QMR92_BIN, {"--wav=/nonexistent/w.wav", "--display=headless", "--max-time=1"}, "w.wav"},
      {QMR92_BIN, {"--display=headless", "--max-time=1", "--password=x"}, "password"},
      {SCRNLIB_BIN, {"list", "nothere.lib"}, "nothere.lib"},
      {SCRNLIB_BIN, {"list", "not.lib"}, "not.lib"},
      {SCRNLIB_BIN, {"extract", "Qmr.Qmr", "NoSuch", "-o", "x.png"}, "NoSuch"},
      {SCRNLIB_BIN, {"frobnicate"}, "subcommand"},
      {SCRNLIB_BIN,
       {"show", "Qmr.Qmr", "Menu", "--display=headless", "--script=bad.script"},
       "bad.script:2:"},
      {SCRNLIB_BIN, {"import", "x\u202E.ans", "-o", "y.scr"}, "\"x\\u202E\""},
  };
  for (const Case& c : cases) {
    std::string label = fs::path(c.program).filename().string();
    for (const auto& a : c.args) label += " " + a;
    SCOPED_TRACE(label);
    // All cases share one folder, so a case that left a file behind or changed one could alter the
    // outcome of those after it.
    Outcome o = run_in(d.path(), c.program, c.args);
    // Only failure as such is required here, since the table mixes errors of two programs.
    EXPECT_NE(o.status, 0);
    EXPECT_FALSE(o.err.empty());
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    std::istringstream lines(o.err);
    // Each line is measured by itself, so a message may take several lines as long as none is over
    // 80 columns.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(columns(line), 80u) << line;
  }
  EXPECT_EQ(read_file(d / "Qmr.Qmr"), read_file(kShipped));
}

// The help of either program and of each of the tool's commands fits a terminal's width,
// with an entry too long for a line carried on under its own description.
TEST(Messages, TheHelpFitsEightyColumns) {
  test_support::TempDir d("qmr92_faults");
  struct Case {
    const char* program;
    std::vector<std::string> args;
  } cases[] = {{QMR92_BIN, {"--help"}},
               {SCRNLIB_BIN, {"--help"}},
               {SCRNLIB_BIN, {"list", "--help"}},
               {SCRNLIB_BIN, {"build", "--help"}},
               {SCRNLIB_BIN, {"extract", "--help"}},
               {SCRNLIB_BIN, {"import", "--help"}},
               {SCRNLIB_BIN, {"crypt", "--help"}},
               {SCRNLIB_BIN, {"show", "--help"}}};
  for (const Case& c : cases) {
    // front() needs an argument to be there; a case with an empty list must not be added to this
    // table.
    SCOPED_TRACE(fs::path(c.program).filename().string() + " " + c.args.front());
    const fs::path out_file = d / "out";
    test_support::ProcessOptions options;
    // The same file serves all cases, and O_TRUNC clears it so that a longer help text cannot
    // leave its tail under a shorter one.
    options.stdout_fd = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(options.stdout_fd, 0);
    const test_support::ProcessOutcome o = test_support::run_process(c.program, c.args, options);
    ::close(options.stdout_fd);
    EXPECT_EQ(o.status, 0) << o.err;
    const std::string help = read_file(out_file);
    // Without this an empty output would pass, as the loop below would have no line to measure.
    EXPECT_GT(lines_of(help), 3u) << help;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(columns(line), 80u) << line;
  }
  // The description starts at column 16, so the rest is indented by 16. Up to "five" the line has
  // 39 columns, and " six" would make it 43, over the 40 allowed.
  EXPECT_EQ(app::fit_lines("  --opt TEXT    one two three four five six seven eight", 40),
            "  --opt TEXT    one two three four five\n                six seven eight");
  // Text without a description column is carried on with an indent of 2. "Exit status: 0 done,"
  // has exactly 20 columns and still fits; "usage" would bring the second line to 22 and moves
  // down.
  EXPECT_EQ(app::fit_lines("Exit status: 0 done, 1 a failure, 2 usage", 20),
            "Exit status: 0 done,\n  1 a failure, 2\n  usage");
}

}  // namespace
