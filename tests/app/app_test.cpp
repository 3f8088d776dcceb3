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

namespace {

namespace fs = std::filesystem;

struct Dir {
  fs::path path;
  Dir() {
    path = fs::temp_directory_path() / ("qmr92_app_" + std::to_string(getpid()) + "_" + std::to_string(n()++));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Dir() { fs::remove_all(path); }
  static int& n() {
    static int k = 0;
    return k;
  }
  void copy_library() const { fs::copy_file(fs::path(QMR92_RUN_DIR) / "Qmr.Qmr", path / "Qmr.Qmr"); }
  void write(const std::string& name, const std::string& text) const { std::ofstream(path / name) << text; }
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

struct Outcome {
  int status = -1;  // exit status, or 128 + signal
  std::string err;
};

// Runs qmr92 with the arguments, no terminal; signal (if any) is sent after delay.
Outcome run(const std::vector<std::string>& args, int signal_no = 0, double delay_s = 0, const fs::path& cwd = {}) {
  fs::path err_file = fs::temp_directory_path() / ("qmr92_app_err_" + std::to_string(getpid()));
  pid_t pid = fork();
  if (pid == 0) {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(99);
    FILE* e = std::freopen(err_file.c_str(), "w", stderr);
    FILE* o = std::freopen("/dev/null", "w", stdout);
    FILE* i = std::freopen("/dev/null", "r", stdin);
    (void)e, (void)o, (void)i;
    std::vector<char*> argv{const_cast<char*>(QMR92_BIN)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(QMR92_BIN, argv.data());
    _exit(98);
  }
  if (signal_no) {
    std::this_thread::sleep_for(std::chrono::duration<double>(delay_s));
    kill(pid, signal_no);
  }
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

TEST(CommandLine, UsageErrorsSayWhatIsWrongAndWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* names;
  };
  Dir d;
  d.copy_library();
  d.write("bad.script", "1 key Enter\n2 jump\n");
  std::string trace = (d.path / "t.jsonl").string();
  for (const Case& c : {Case{{"--adapter=zz"}, "zz"}, Case{{"--clock=slow"}, "--clock"},
                        Case{{"--volume=300"}, "--volume"}, Case{{"--time-of-day=25:00:00"}, "--time-of-day"},
                        Case{{"--script=" + (d.path / "bad.script").string()}, ":2:"},
                        Case{{"--machine=486"}, "--machine"}, Case{{"--max-time=-3"}, "--max-time"},
                        Case{{"--frobnicate"}, "frobnicate"}}) {
    std::vector<std::string> args = c.args;
    args.push_back("--dir=" + d.path.string());
    args.push_back("--trace=" + trace);
    Outcome o = run(args);
    EXPECT_EQ(o.status, 2) << c.names;
    EXPECT_NE(o.err.find(c.names), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(d.files(), (std::vector<std::string>{"Qmr.Qmr", "bad.script"})) << c.names;
  }
}

TEST(CommandLine, TheTailIsWhatIsNotOursAndSlashBRefuses) {
  Dir d;
  d.copy_library();
  d.write("s", "1 key Enter\n");
  std::string script = "--script=" + (d.path / "s").string();
  EXPECT_EQ(run({"--dir=" + d.path.string(), "--display=headless", script, "/b"}).status, 3);
  EXPECT_EQ(run({"--dir=" + d.path.string(), "--display=headless", script, "--", "x/bx"}).status, 3);
  // An option of ours is not the tail: the card runs (Enter opens "Read This First", the run
  // then ends at the time limit as a hang-up).
  fs::create_directories(d.path / "out");
  Outcome o = run({"--dir=" + d.path.string(), "--display=headless", script,
                   "--trace=" + (d.path / "out" / "bells.jsonl").string(), "--max-time=5"});
  EXPECT_EQ(o.status, 129);
  EXPECT_TRUE(fs::exists(d.path / "out" / "bells.jsonl"));
  EXPECT_FALSE(fs::exists(d.path / "Qmr.Cpt"));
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
  for (const char* name : {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "DISPLAY"}) unsetenv(name);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.display) + " DISPLAY=" + (c.x_display ? c.x_display : "(unset)"));
    if (c.x_display) setenv("DISPLAY", c.x_display, 1);
    Outcome o = run({"--dir=" + d.path.string(), c.display, "--audio=none"});
    unsetenv("DISPLAY");
    EXPECT_EQ(o.status, 7) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(d.files(), (std::vector<std::string>{"Qmr.Qmr"}));
  }
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(ExampleScripts, EachRunsAsWrittenToTheCardsEnd) {
  struct Case {
    const char* script;
    std::vector<std::string> dumps;
    std::vector<std::string> screens;  // in the trace, in this order
  } cases[] = {
      {"card.script", {"read.bin", "closing.bin"}, {"Read", "ThisCard", "WANTED", "Cmas1992", "XMAS90", "qmr2", "qmrend2", "lastone"}},
      {"show.script", {"bells.bin"}, {"Cmas1992", "XBells2", "XMAS90", "qmrend2", "lastone"}},
      {"page.script", {"thiscard.bin"}, {"ThisCard", "lastone"}},
  };
  // The README's recording example names one of them.
  std::string readme = read_file(fs::path(QMR92_SOURCE_DIR) / "README.md");
  EXPECT_NE(readme.find("--script=examples/card.script"), std::string::npos);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Dir d;
    d.copy_library();
    fs::path script = fs::path(QMR92_SOURCE_DIR) / "examples" / c.script;
    Outcome o = run({"--dir=" + d.path.string(), "--display=headless", "--script=" + script.string(),
                     "--trace=t.jsonl", "--audio=none"}, 0, 0, d.path);
    EXPECT_EQ(o.status, 0) << o.err;
    std::string trace = read_file(d.path / "t.jsonl");
    size_t at = 0;
    for (const auto& name : c.screens) {
      at = trace.find("\"name\":\"" + name + "\"", at);
      EXPECT_NE(at, std::string::npos) << name << " is not shown (in this order)";
      if (at == std::string::npos) break;
    }
    for (const auto& dump : c.dumps) {
      std::string cells = read_file(d.path / dump);
      ASSERT_EQ(cells.size(), 4000u) << dump;
      EXPECT_NE(cells.find_first_not_of(std::string("\x20\x07\x20\x00", 4)), std::string::npos)
          << dump << " is a blank screen";
    }
  }
}

TEST(CommandLine, PlayWritesTheSoundAndExits) {
  Dir d;
  auto wav = d.path / "scale.wav";
  Outcome o = run({"--play=T120 O3 L4 C D E F", "--play=G", "--wav=" + wav.string()});
  EXPECT_EQ(o.status, 0) << o.err;
  // 2.5 s of 44.1 kHz 16-bit mono, and the header.
  EXPECT_GT(fs::file_size(wav), 200000u);
}

TEST(WayOut, SignalsRemoveTheWorkingCopyAndExitWithTheirNumber) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGSEGV}) {
    Dir d;
    d.copy_library();
    // Realtime pacing: the card sits in its menu when the signal comes.
    Outcome o = run({"--dir=" + d.path.string(), "--display=headless", "--clock=realtime", "--audio=none"},
                    sig, 0.8);
    EXPECT_EQ(o.status, 128 + sig) << sig;
    EXPECT_EQ(d.files(), std::vector<std::string>{"Qmr.Qmr"}) << sig;
  }
}

}  // namespace
