// The qmr92 program as a whole process: the command line, exit statuses, signals.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;

// A directory of its own for a test's card. Tests compare files() with a full list of names, so a
// leftover working copy or an unwanted output shows up as an extra entry.
struct Dir : test_support::TempDir {
  Dir() : TempDir("qmr92_app") {}
  void copy_library() const { fs::copy_file(fs::path(QMR92_RUN_DIR) / "Qmr.Qmr", path() / "Qmr.Qmr"); }
  void write(const std::string& name, const std::string& text) const { std::ofstream(path() / name) << text; }
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path())) out.push_back(e.path().filename().string());
    // Directory iteration has no fixed order. Sorting is by byte value, so "Qmr.Qmr" comes before
    // "bad.script" in the expected lists.
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Status 143 stands both for a process that SIGTERM ended and for one that exits with 143 by
// itself; the two are not told apart here.
struct Outcome {
  int status = -1;  // exit status, or 128 + signal
  std::string err;
};

// qmr92 started with the arguments, no terminal; finish() waits for it.
struct Started {
  pid_t pid = -1;
  fs::path err_file;
  // To be called once for a started process: it reaps the child and deletes the error file.
  // Standard error is read after the wait, when the child has written all of it.
  Outcome finish() const {
    int ws = 0;
    waitpid(pid, &ws, 0);
    Outcome o;
    o.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    std::ifstream in(err_file);
    std::stringstream ss;
    ss << in.rdbuf();
    o.err = ss.str();
    fs::remove(err_file);
    return o;
  }
};

// Starts the program without waiting, so that a test can run several at once or act on one while
// it runs. Standard output goes to /dev/null unless stdout_fd is given; that descriptor still
// belongs to the caller, who closes it.
Started start(const std::vector<std::string>& args, const fs::path& cwd = {}, int stdout_fd = -1) {
  static int n = 0;
  Started s;
  // The process id and the counter keep the error files of children that run at the same time
  // apart.
  s.err_file =
      fs::temp_directory_path() / ("qmr92_app_err_" + std::to_string(getpid()) + "_" + std::to_string(n++));
  s.pid = fork();
  if (s.pid == 0) {
    // _exit leaves out the exit handlers and buffered output that the child inherited from the
    // test process. 99 tells a failed chdir and 98 a failed exec from the statuses the tests
    // expect of the program.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(99);
    FILE* e = std::freopen(s.err_file.c_str(), "w", stderr);
    FILE* o = stdout_fd >= 0 ? (dup2(stdout_fd, 1) >= 0 ? stdout : nullptr)
                             : std::freopen("/dev/null", "w", stdout);
    // With input from /dev/null and output redirected as well, the program finds no terminal even
    // when the tests are run from one.
    FILE* i = std::freopen("/dev/null", "r", stdin);
    (void)e, (void)o, (void)i;
    // The array holds pointers into args, which stays alive up to execv, and has to end with a
    // null pointer.
    std::vector<char*> argv{const_cast<char*>(QMR92_BIN)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(QMR92_BIN, argv.data());
    _exit(98);
  }
  return s;
}

// Runs qmr92 with the arguments, no terminal; signal (if any) is sent after delay.
Outcome run(const std::vector<std::string>& args, int signal_no = 0, double delay_s = 0,
            const fs::path& cwd = {}) {
  Started s = start(args, cwd);
  // The signal goes out before finish() reaps the child, so the process id cannot have passed to
  // another process yet.
  if (signal_no) {
    std::this_thread::sleep_for(std::chrono::duration<double>(delay_s));
    kill(s.pid, signal_no);
  }
  return s.finish();
}

// One bad option a case, with the text that the message must contain. The script case expects
// ":2:" because its second line holds the unknown word; the euro sign is character 13 after the 12
// of "Frohe Feste ".
TEST(CommandLine, UsageErrorsSayWhatIsWrongAndWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* names;
  };
  Dir d;
  d.copy_library();
  d.write("bad.script", "1 key Enter\n2 jump\n");
  std::string trace = (d.path() / "t.jsonl").string();
  for (const Case& c :
       {Case{{"--adapter=zz"}, "zz"}, Case{{"--clock=slow"}, "--clock"}, Case{{"--volume=300"}, "--volume"},
        Case{{"--time-of-day=25:00:00"}, "--time-of-day"},
        Case{{"--script=" + (d.path() / "bad.script").string()}, ":2:"}, Case{{"--machine=486"}, "--machine"},
        Case{{"--max-time=-3"}, "--max-time"}, Case{{"--frobnicate"}, "frobnicate"},
        Case{{"--greeting="}, "--greeting: 0 characters"},
        Case{{"--greeting=" + std::string(61, 'x')}, "61 characters"},
        Case{{"--greeting=Frohe Feste \u20ac 1992"}, "character 13, \"\u20ac\" (U+20AC)"},
        Case{{"--greeting=tab\there"}, "character 4"}, Case{{"--display=x\n\x1b[2J"}, "x\\x0A\\x1B[2J"}}) {
    std::vector<std::string> args = c.args;
    // The directory and the trace are valid in all cases, so the refusal comes from the case's own
    // option. A trace file created before the refusal would appear in the file list below.
    args.push_back("--dir=" + d.path().string());
    args.push_back("--trace=" + trace);
    Outcome o = run(args);
    EXPECT_EQ(o.status, 2) << c.names;
    EXPECT_NE(o.err.find(c.names), std::string::npos) << o.err;
    // One newline means one line of message. The display case puts a newline and an escape byte
    // into its value, and they must come back written out as \x0A and \x1B.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(d.files(), (std::vector<std::string>{"Qmr.Qmr", "bad.script"})) << c.names;
  }
}

TEST(CommandLine, TheTailIsWhatIsNotOursAndSlashBRefuses) {
  Dir d;
  d.copy_library();
  d.write("s", "1 key Enter\n60 key Esc\n");
  std::string script = "--script=" + (d.path() / "s").string();
  // Status 3 is the card's refusal when its tail contains /b. The next run puts the text in the
  // middle of a word and after "--", where it must still be found.
  EXPECT_EQ(run({"--dir=" + d.path().string(), "--display=headless", script, "/b"}).status, 3);
  EXPECT_EQ(run({"--dir=" + d.path().string(), "--display=headless", script, "--", "x/bx"}).status, 3);
  // An option of ours is not the tail: the card runs (Enter opens "Read This First", the run
  // then ends at the time limit, an end asked for).
  fs::create_directories(d.path() / "out");
  // The trace path contains "/bells", and so "/b": if the option leaked into the tail, the card
  // would refuse with 3. The script's Esc comes at 60 s, well after the limit of 5 s.
  Outcome o = run({"--dir=" + d.path().string(), "--display=headless", script,
                   "--trace=" + (d.path() / "out" / "bells.jsonl").string(), "--max-time=5"});
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(fs::exists(d.path() / "out" / "bells.jsonl"));
  EXPECT_FALSE(fs::exists(d.path() / "Qmr.Cpt"));
}

TEST(CommandLine, DisplaysThatCannotBeShownOnAreStatusSevenWithOneLine) {
  struct Case {
    const char* display;
    const char* x_display;  // nullptr: DISPLAY unset
    const char* says;
  } cases[] = {
      {"--display=window", nullptr, "no display (DISPLAY and WAYLAND_DISPLAY are not set)"},
      {"--display=window", ":3917", "no display answers (DISPLAY=:3917)"},
      {"--display=terminal", nullptr, "needs a terminal"},
  };
  Dir d;
  d.copy_library();
  // Children inherit the environment, so the variables of the desktop running the tests must go
  // first. They are not put back, and later tests in this process run without them too.
  for (const char* name : {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "DISPLAY"}) unsetenv(name);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.display) + " DISPLAY=" + (c.x_display ? c.x_display : "(unset)"));
    if (c.x_display) setenv("DISPLAY", c.x_display, 1);
    Outcome o = run({"--dir=" + d.path().string(), c.display, "--audio=none"});
    // Cleared right after the run, so that the next case starts without DISPLAY again.
    unsetenv("DISPLAY");
    EXPECT_EQ(o.status, 7) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(d.files(), (std::vector<std::string>{"Qmr.Qmr"}));
  }
}

// Runs the scripts in examples/ from a directory laid out as they expect, then uses the trace for
// the order of the screens and the dumps for their content.
TEST(ExampleScripts, EachRunsAsWrittenToTheCardsEnd) {
  struct Case {
    const char* script;
    std::vector<std::string> dumps;
    std::vector<std::string> screens;  // in the trace, in this order
  } cases[] = {
      {"card.script",
       {"out/read.bin", "out/closing.bin"},
       {"Read", "ThisCard", "WANTED", "Cmas1992", "XMAS90", "qmr2", "qmrend2", "lastone"}},
      {"show.script", {"out/bells.bin"}, {"Cmas1992", "XBells2", "XMAS90", "qmrend2", "lastone"}},
      {"page.script", {"out/thiscard.bin"}, {"ThisCard", "lastone"}},
  };
  // The README's recording example names one of them.
  std::string readme = read_file(fs::path(QMR92_SOURCE_DIR) / "README.md");
  EXPECT_NE(readme.find("--script=examples/card.script"), std::string::npos);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Dir d;
    d.copy_library();
    fs::create_directory(d.path() / "out");  // where the README runs them, the dumps go there
    fs::path script = fs::path(QMR92_SOURCE_DIR) / "examples" / c.script;
    // The trace path and the dump paths are relative, so the working directory passed as the last
    // argument makes them land in the test's own directory.
    Outcome o = run({"--dir=" + d.path().string(), "--display=headless", "--script=" + script.string(),
                     "--trace=t.jsonl", "--audio=none"},
                    0, 0, d.path());
    EXPECT_EQ(o.status, 0) << o.err;
    std::string trace = read_file(d.path() / "t.jsonl");
    size_t at = 0;
    for (const auto& name : c.screens) {
      // The search goes on from the previous hit, so a screen shown too early does not count. The
      // quotes around the name keep a longer name from matching.
      at = trace.find("\"name\":\"" + name + "\"", at);
      EXPECT_NE(at, std::string::npos) << name << " is not shown (in this order)";
      // A failed search leaves npos in at, and going on from there would report all the later
      // screens as missing too.
      if (at == std::string::npos) break;
    }
    for (const auto& dump : c.dumps) {
      std::string cells = read_file(d.path() / dump);
      // 80 columns by 25 rows with two bytes a cell make 4000. ASSERT stops here, as the content
      // of a dump of another size says nothing.
      ASSERT_EQ(cells.size(), 4000u) << dump;
      // A screen made of spaces and NULs with attribute 7 or 0 counts as blank. The length 4 keeps
      // the final NUL in the set, where a plain C string would end before it.
      EXPECT_NE(cells.find_first_not_of(std::string("\x20\x07\x20\x00", 4)), std::string::npos)
          << dump << " is a blank screen";
    }
  }
}

TEST(CommandLine, PlayWritesTheSoundAndExits) {
  Dir d;
  auto wav = d.path() / "scale.wav";
  // The second --play adds a fifth note to the four of the first. At T120 a quarter lasts 0.5 s,
  // so the samples take 5 * 0.5 * 44100 * 2 = 220500 bytes, above the bound below.
  Outcome o = run({"--play=T120 O3 L4 C D E F", "--play=G", "--wav=" + wav.string()});
  EXPECT_EQ(o.status, 0) << o.err;
  // 2.5 s of 44.1 kHz 16-bit mono, and the header.
  EXPECT_GT(fs::file_size(wav), 200000u);
}

// Every signal that would end the process ends the run cleanly with its number, wherever
// it comes: while the working copy is made, in the menu, in the show. The runs go at once.
TEST(WayOut, SignalsRemoveTheWorkingCopyAndExitWithTheirNumber) {
  struct Phase {
    const char* name;
    std::vector<std::string> args;
    const char* script;
    double delay_s;
  };
  // The last key of each script lies 3600 s ahead, so neither the card's own end nor an exhausted
  // script can come before the signal. With --clock=realtime the key times and delay_s both count
  // in real seconds.
  const Phase phases[] = {
      {"copy", {"--machine=8088"}, "3600 key Esc\n", 0.25},
      {"menu", {}, "3600 key Esc\n", 0.8},
      {"show",
       {},
       "0.3 key Down\n0.4 key Down\n0.5 key Down\n0.6 key Enter\n0.9 key Enter\n3600 key Esc\n",
       2.5},
  };
  // SIGKILL is not in the list because a process cannot catch it.
  const int all[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1,
                     SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGSEGV};
  // Holds what a running child needs until it is reaped. The directory is on the heap, so it stays
  // put while the vector grows and moves its elements, and phase points into the phases array,
  // which outlives the runs.
  struct Run {
    std::unique_ptr<Dir> dir;
    Started started;
    int sig;
    const Phase* phase;
  };
  for (const Phase& phase : phases) {
    std::vector<Run> runs;
    for (int sig : all) {
      // The menu phase takes all 13 signals, the other two only these four, which makes 21 runs.
      if (std::string(phase.name) != "menu" && sig != SIGQUIT && sig != SIGPIPE && sig != SIGUSR1 &&
          sig != SIGTERM)
        continue;
      auto d = std::make_unique<Dir>();
      d->copy_library();
      d->write("s", phase.script);
      std::vector<std::string> args = {"--dir=" + d->path().string(), "--display=headless",
                                       "--clock=realtime", "--audio=none",
                                       "--script=" + (d->path() / "s").string()};
      args.insert(args.end(), phase.args.begin(), phase.args.end());
      // args already holds the path as text, so moving d away before start() is harmless.
      runs.push_back({std::move(d), start(args), sig, &phase});
    }
    // One sleep serves all the children of a phase. All signals are sent before the first wait, as
    // waiting in between would let the later runs go on past the intended moment.
    std::this_thread::sleep_for(std::chrono::duration<double>(phase.delay_s));
    for (const Run& r : runs) kill(r.started.pid, r.sig);
    for (const Run& r : runs) {
      Outcome o = r.started.finish();
      EXPECT_EQ(o.status, 128 + r.sig) << phase.name << " " << strsignal(r.sig) << ": " << o.err;
      EXPECT_EQ(r.dir->files(), (std::vector<std::string>{"Qmr.Qmr", "s"}))
          << phase.name << " " << strsignal(r.sig);
    }
  }
}

// A crash removes the working copy only while its name still holds the file the card made:
// a file put there since is somebody else's.
TEST(WayOut, ACrashLeavesAFileThatHasTakenTheWorkingCopysName) {
  Dir d;
  d.copy_library();
  d.write("s", "3600 key Esc\n");
  Started s = start({"--dir=" + d.path().string(), "--display=headless", "--clock=realtime", "--audio=none",
                     "--script=" + (d.path() / "s").string()});
  // Waits at most 200 * 10 ms = 2 s for the working copy to appear.
  for (int i = 0; i < 200 && !fs::exists(d.path() / "Qmr.Cpt"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(800));  // into the menu
  // Written under another name and then renamed: the rename puts a different file behind Qmr.Cpt,
  // while writing to that name directly would have changed the card's own file and kept its
  // identity.
  d.write("mine", "not the card's");
  fs::rename(d.path() / "mine", d.path() / "Qmr.Cpt");
  kill(s.pid, SIGSEGV);
  Outcome o = s.finish();
  EXPECT_EQ(o.status, 128 + SIGSEGV) << o.err;
  // The name alone would not show whose file survived, so the content is compared as well.
  EXPECT_EQ(d.files(), (std::vector<std::string>{"Qmr.Cpt", "Qmr.Qmr", "s"}));
  std::ifstream in(d.path() / "Qmr.Cpt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not the card's");
}

// A trace or a recording that cannot even be opened ends with 6 before the card starts,
// in one line naming the file, and leaves the card's directory as it was.
TEST(HostFiles, AnUnopenableOutputEndsWithSixBeforeTheCardStarts) {
  Dir d;
  d.copy_library();
  // The folder is never created, so opening a file in it fails however the program opens it.
  const fs::path missing = d.path() / "no-such-folder";
  for (const std::string& option :
       {"--trace=" + (missing / "t.jsonl").string(), "--cast=" + (missing / "c.cast").string()}) {
    Outcome o = run({"--dir=" + d.path().string(), "--display=headless", "--max-time=5", option});
    EXPECT_EQ(o.status, 6) << option << ": " << o.err;
    EXPECT_NE(o.err.find(missing.string()), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(d.files(), (std::vector<std::string>{"Qmr.Qmr"})) << option;
  }
}

// A trace or a WAV that cannot be written ends the run with 6 and says which file and why.
TEST(HostFiles, AFailedWriteEndsTheRunWithSixAndTheFileNamed) {
  Dir d;
  d.copy_library();
  d.write("s", "1 key Down\n1.1 key Down\n1.2 key Down\n1.3 key Enter\n2 key Enter\n3600 key Esc\n");
  const std::string dir = "--dir=" + d.path().string(), script = "--script=" + (d.path() / "s").string();
  // /dev/full opens normally and fails on writing with "no space left", so this reaches the write
  // errors that the test before cannot.
  for (const char* option : {"--trace=/dev/full", "--wav=/dev/full"}) {
    Outcome o = run({dir, "--display=headless", script, option});
    EXPECT_EQ(o.status, 6) << option << ": " << o.err;
    EXPECT_NE(o.err.find("/dev/full"), std::string::npos) << o.err;
    EXPECT_EQ(d.files(), (std::vector<std::string>{"Qmr.Qmr", "s"})) << option;
  }
  // A closed pipe is a write failure of that file, not a silent death.
  int fds[2];
  // With the read end closed before the start, a write to the pipe raises SIGPIPE or fails with
  // EPIPE. The expected 6 shows that the signal did not end the process, which would have given
  // 128 + SIGPIPE = 141.
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  Started s = start({dir, "--display=headless", script, "--wav=/dev/stdout"}, {}, fds[1]);
  // Closed only after start(), since the child gets its standard output from this descriptor.
  close(fds[1]);
  Outcome o = s.finish();
  EXPECT_EQ(o.status, 6) << o.err;
  EXPECT_NE(o.err.find("/dev/stdout"), std::string::npos) << o.err;
  EXPECT_EQ(d.files(), (std::vector<std::string>{"Qmr.Qmr", "s"}));
}

// Nothing to show on and nothing more to come: the run ends at once instead of spinning.
TEST(NoEndlessRuns, NowhereToShowIsTwoAndAnEndedScriptIsNine) {
  Dir d;
  d.copy_library();
  d.write("menu", "0.5 key Enter\n");  // "Read This First", then its key wait
  const std::string dir = "--dir=" + d.path().string();
  // No terminal, no display option and no script: a usage error, whose message has to point to
  // --script.
  Outcome nowhere = run({dir});
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_NE(nowhere.err.find("--script"), std::string::npos) << nowhere.err;
  EXPECT_EQ(d.files(), (std::vector<std::string>{"Qmr.Qmr", "menu"}));
  // Covers a run without a script in emulated and in real time, and a script that runs out while
  // the card waits for a key, with and without a recording.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{dir, "--display=headless"},
        std::vector<std::string>{dir, "--display=headless", "--clock=realtime", "--audio=none"},
        std::vector<std::string>{dir, "--script=" + (d.path() / "menu").string()},
        std::vector<std::string>{dir, "--script=" + (d.path() / "menu").string(),
                                 "--wav=" + (d.path() / "w.wav").string()}}) {
    Outcome o = run(args);
    EXPECT_EQ(o.status, 9) << args.back() << ": " << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_FALSE(fs::exists(d.path() / "Qmr.Cpt"));
    if (fs::exists(d.path() / "w.wav")) {
      // 1 MiB is about 12 s of 44.1 kHz 16-bit mono, so a recording that kept growing with silence
      // during the wait would go past it.
      EXPECT_LT(fs::file_size(d.path() / "w.wav"), 1u << 20);
    }
  }
  // A quit that the script itself ends with, during the wait, is an end asked for, not 9.
  d.write("quit", "0.5 key Enter\n3 quit\n");
  Outcome quit = run({dir, "--script=" + (d.path() / "quit").string()});
  EXPECT_EQ(quit.status, 0) << quit.err;
  EXPECT_FALSE(fs::exists(d.path() / "Qmr.Cpt"));
}

TEST(CommandLine, TimesOutOfRangeAreUsageErrorsOrNoLimit) {
  Dir d;
  d.copy_library();
  std::string long_script;
  for (int i = 0; i < 923; ++i) long_script += "+9999999 key Down\n";
  d.write("long", long_script);
  d.write("esc", "1 key Esc\n");
  const std::string dir = "--dir=" + d.path().string(), esc = "--script=" + (d.path() / "esc").string();
  // These spellings are valid input for the standard floating-point parsers, so a successful parse
  // is not enough to accept a limit.
  for (const char* bad : {"--max-time=nan", "--max-time=inf", "--max-time=-inf"}) {
    Outcome o = run({dir, esc, bad});
    EXPECT_EQ(o.status, 2) << bad;
    EXPECT_NE(o.err.find("--max-time"), std::string::npos) << o.err;
  }
  Outcome o = run({dir, "--script=" + (d.path() / "long").string()});
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find(":923:"), std::string::npos) << o.err;
  // Beyond the clock's reach a limit is no limit: the card runs to its own end.
  EXPECT_EQ(run({dir, esc, "--max-time=1e10"}).status, 0);
  // 1e10 s lies just beyond a 64-bit nanosecond count, 1e300 far beyond it. Converting such a
  // value to an integer before comparing it would be undefined.
  EXPECT_EQ(run({dir, esc, "--max-time=1e300"}).status, 0);
}

// Two cards started together in one directory: one runs, the other says so and leaves
// everything as it was.
TEST(OneRunPerDirectory, TwoCardsTogetherNeverSpoilEachOther) {
  Dir d;
  d.copy_library();
  d.write("s", "0.2 key Esc\n");
  const std::string library = read_file(d.path() / "Qmr.Qmr");
  // Which of the two gets the directory depends on timing, so the race is repeated 20 times.
  for (int pair = 0; pair < 20; ++pair) {
    std::vector<Started> both;
    for (int k = 0; k < 2; ++k)
      both.push_back(start({"--dir=" + d.path().string(), "--script=" + (d.path() / "s").string(),
                            "--trace=" + (d.path() / ("t" + std::to_string(k))).string()}));
    // Both are already running when the first is waited for. Two statuses of 0 are accepted, since
    // one card may have finished before the other looked at the directory.
    for (int k = 0; k < 2; ++k) {
      Outcome o = both[static_cast<size_t>(k)].finish();
      std::string trace = read_file(d.path() / ("t" + std::to_string(k)));
      EXPECT_TRUE(o.status == 0 || o.status == 8) << pair << ": " << o.status << " " << o.err;
      if (o.status == 0) {
        // The winner must have shown its last screen and come out of it with code 0, with no step
        // of the trace reporting code 1.
        EXPECT_NE(trace.find("\"name\":\"lastone\",\"code\":0"), std::string::npos) << trace;
        EXPECT_EQ(trace.find("\"code\":1"), std::string::npos) << trace;
      }
      if (o.status == 8) {
        // The refused card must not have touched a file, not even to begin a copy that it then
        // gave up.
        EXPECT_EQ(trace.find("\"event\":\"file\""), std::string::npos) << trace;
      }
    }
    EXPECT_EQ(read_file(d.path() / "Qmr.Qmr"), library);
    EXPECT_FALSE(fs::exists(d.path() / "Qmr.Cpt"));
  }
}

// Opening the leftover Qmr.Cpt and writing into it would reach the file outside through either
// kind of link. The name itself has to be replaced, which leaves the other file's content alone.
TEST(OneRunPerDirectory, LeftoverLinksAreReplacedAndWhatTheyPointToKept) {
  for (bool hard : {true, false}) {
    Dir d, outside;
    d.copy_library();
    d.write("s", "0.2 key Esc\n");
    outside.write("precious", "not a library");
    if (hard)
      fs::create_hard_link(outside.path() / "precious", d.path() / "Qmr.Cpt");
    else
      fs::create_symlink(outside.path() / "precious", d.path() / "Qmr.Cpt");
    Outcome o = run({"--dir=" + d.path().string(), "--script=" + (d.path() / "s").string()});
    EXPECT_EQ(o.status, 0) << hard << o.err;
    EXPECT_EQ(read_file(outside.path() / "precious"), "not a library") << hard;
    // The link is gone as well: the run ends with its own working copy removed.
    EXPECT_EQ(d.files(), (std::vector<std::string>{"Qmr.Qmr", "s"})) << hard;
  }
}

}  // namespace
