// The card as installed: a prefix with bin/qmr92 and share/qmr92/Qmr.Qmr, started from any
// folder; its private per-run folder; --version of both programs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::names_in;
using test_support::read_file;

// Menu, the three pages, the whole show, and out through the menu (about 8 emulated minutes).
const char* kWholeCard =
    "1 key Enter\n2 key Space\n3 key Enter\n4 key Space\n5 key Enter\n6 key Space\n"
    "7 key Enter\n12 key Space\n480 key Space\n490 key Space\n500 key Enter\n";

// A relocated install: <root>/prefix/{bin/qmr92, share/qmr92/Qmr.Qmr}, an empty folder to
// start in, and the folders a private run folder may go in.
class Installed : public testing::Test {
 protected:
  void SetUp() override {
    // Program and library are copied under the temporary root, so a test can move share away
    // without touching the build's own files.
    fs::create_directories(prefix() / "bin");
    fs::create_directories(prefix() / "share" / "qmr92");
    fs::copy_file(QMR92_BIN, prefix() / "bin" / "qmr92");
    fs::copy_file(fs::path(QMR92_RUN_DIR) / "Qmr.Qmr", prefix() / "share" / "qmr92" / "Qmr.Qmr");
    for (const char* d : {"empty", "runtime", "tmp"}) fs::create_directories(root_ / d);
    // A runtime folder is by convention open to its owner alone, so this one gets mode 0700.
    fs::permissions(root_ / "runtime", fs::perms::owner_all);
    std::ofstream(root_ / "whole.script") << kWholeCard;
  }

  fs::path prefix() const { return root_ / "prefix"; }
  fs::path empty() const { return root_ / "empty"; }
  fs::path runtime() const { return root_ / "runtime"; }
  std::string script() const { return (root_ / "whole.script").string(); }

  struct Child {
    pid_t pid;
    fs::path err;
  };
  struct Outcome {
    int status = -1;  // exit status, or 128 + signal
    std::string err;
  };

  // Starts the installed qmr92 in cwd, no terminal, XDG_RUNTIME_DIR and TMPDIR set as env
  // says (an empty value unsets the variable).
  Child start(const std::vector<std::string>& args, const fs::path& cwd,
              std::map<std::string, std::string> env = {}) {
    // try_emplace fills in only the names the caller left out. An empty value passed by the caller
    // is kept, and so still unsets the variable in the child.
    env.try_emplace("XDG_RUNTIME_DIR", runtime().string());
    env.try_emplace("TMPDIR", (root_ / "tmp").string());
    // The counter gives each child its own error file, so two cards running at once do not write
    // over each other.
    fs::path err = root_ / ("err" + std::to_string(++children_));
    fs::path exe = prefix() / "bin" / "qmr92";
    pid_t pid = fork();
    // The child must not return into the test runner, so this branch ends in execv or _exit, which
    // skips the parent's exit handlers and buffered output. Status 99 means the folder could not
    // be entered, 98 that the program could not be started.
    if (pid == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(99);
      for (const auto& [name, value] : env)
        value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
      // A password set in the tester's own environment would otherwise reach the card and change
      // the result.
      unsetenv("QMR92_PASSWORD");
      FILE* e = std::freopen(err.c_str(), "w", stderr);
      FILE* o = std::freopen("/dev/null", "w", stdout);
      FILE* i = std::freopen("/dev/null", "r", stdin);
      (void)e, (void)o, (void)i;
      // The pointers refer to strings in exe and args, which outlive the call. execv needs the
      // null pointer at the end to know where the list stops.
      std::vector<char*> argv{const_cast<char*>(exe.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
      _exit(98);
    }
    return {pid, err};
  }
  // Call this once for each started child: it reaps the process and deletes its error file. A
  // child ended by SIGTERM, signal 15, is reported as 143, as a shell would.
  Outcome finish(const Child& c) {
    int ws = 0;
    waitpid(c.pid, &ws, 0);
    Outcome o;
    o.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    o.err = read_file(c.err);
    fs::remove(c.err);
    return o;
  }
  Outcome run(const std::vector<std::string>& args, const fs::path& cwd,
              std::map<std::string, std::string> env = {}) {
    return finish(start(args, cwd, std::move(env)));
  }

  test_support::TempDir temp_{"qmr92_installed"};
  // Declared after temp_, because members are built in that order and this one copies its path.
  const fs::path root_ = temp_.path();
  int children_ = 0;
};

// The screens a trace shows: name and code of each.
std::vector<std::pair<std::string, std::string>> screens_of(const std::string& trace) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"event\":\"screen\"") == std::string::npos) continue;
    // Takes the raw text from after the colon to the next comma or closing brace, so strings keep
    // their quotes and must not hold either character. For key "code" the start moves 4 + 3
    // places, past both quotes and the colon. A missing key gives an empty string.
    auto field = [&](const std::string& key) {
      size_t at = line.find("\"" + key + "\":");
      if (at == std::string::npos) return std::string();
      at += key.size() + 3;
      return line.substr(at, line.find_first_of(",}", at + 1) - at);
    };
    out.emplace_back(field("name"), field("code"));
  }
  return out;
}

TEST_F(Installed, TwoCardsAtOnceFromAnEmptyFolderShowEveryScreenAndLeaveNothing) {
  std::vector<Child> children;
  // Both cards are started before either is waited for, so they share the current folder and the
  // runtime folder; only their traces are separate.
  for (int i = 0; i < 2; ++i)
    children.push_back(start({"--display=headless", "--audio=none", "--script=" + script(),
                              "--trace=" + (root_ / ("trace" + std::to_string(i))).string()},
                             empty()));
  for (int i = 0; i < 2; ++i) {
    Outcome o = finish(children[static_cast<size_t>(i)]);
    EXPECT_EQ(o.status, 0) << o.err;
    auto screens = screens_of(read_file(root_ / ("trace" + std::to_string(i))));
    EXPECT_GE(screens.size(), 25u);
    EXPECT_TRUE(
        std::any_of(screens.begin(), screens.end(), [](const auto& s) { return s.first == "\"qmrend2\""; }));
    for (const auto& [name, code] : screens) EXPECT_EQ(code, "0") << name;
  }
  EXPECT_TRUE(names_in(empty()).empty());
  EXPECT_TRUE(names_in(runtime()).empty());
  EXPECT_TRUE(names_in(root_ / "tmp").empty());
}

TEST_F(Installed, ThePrivateFolderIsTheRunsAloneAndGoesOnEveryWayOut) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGSEGV}) {
    // Realtime pacing: the card sits in its menu when the folder is looked at.
    Child c = start({"--display=headless", "--audio=none", "--clock=realtime"}, empty());
    std::vector<std::string> inside;
    // Waits up to 500 x 20 ms, about ten seconds. The private folder can show up before its files
    // do, so the loop goes on until two names are seen inside.
    for (int tries = 0; tries < 500 && inside.size() < 2; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      auto folders = names_in(runtime());
      if (folders.size() == 1) inside = names_in(runtime() / folders[0]);
    }
    auto folders = names_in(runtime());
    // An assertion that leaves the test, since folders[0] is used just below.
    ASSERT_EQ(folders.size(), 1u) << sig;
    EXPECT_EQ(folders[0].rfind("qmr92-", 0), 0u) << folders[0];
    // The word struct is needed here, because stat is also the name of the function called next.
    struct stat st {};
    ASSERT_EQ(stat((runtime() / folders[0]).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(inside, (std::vector<std::string>{"Qmr.Cpt", "Qmr.Qmr"})) << sig;
    kill(c.pid, sig);
    Outcome o = finish(c);
    // finish gives the same number for a death by the signal and for a plain exit with 128 + sig,
    // so either passes: SIGINT, signal 2, must give 130.
    EXPECT_EQ(o.status, 128 + sig) << sig << o.err;
    EXPECT_TRUE(names_in(runtime()).empty()) << sig;
    EXPECT_TRUE(names_in(empty()).empty()) << sig;
  }
}

TEST_F(Installed, WhereTheLibraryComesFrom) {
  // A library in the current folder (any case of its name) or --dir is used as it is: here
  // one that holds the menu's picture alone, so "Read" is not found in it.
  fs::create_directories(root_ / "own");
  // A folder, not a file, bearing the library's name. Its case expects code 0, which shows that
  // the installed library was used instead.
  fs::create_directories(root_ / "odd" / "Qmr.Qmr");
  // The password is taken out of the environment here too, so the library is built the same way on
  // any machine.
  ASSERT_EQ(std::system(("env -u QMR92_PASSWORD '" SCRNLIB_BIN "' build '" QMR92_SOURCE_DIR
                         "/screens/Menu.scr' -o '" +
                         (root_ / "own" / "qmr.qmr").string() + "' --encipher >/dev/null")
                            .c_str()),
            0);
  std::ofstream(root_ / "read.script") << "1 key Enter\n3 key Space\n5 key Esc\n";
  const std::string trace = (root_ / "trace").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    fs::path cwd;
    bool installed;
    int status;
    std::string read_code;  // of the screen "Read"; empty: none shown
  };
  const std::string read_script = "--script=" + (root_ / "read.script").string();
  // The expected codes tell which library was used: 0 for the installed one, 1 for the small one
  // that lacks "Read", and none with status 4 when no library is found. A --dir without a library
  // must give 4 even though one is installed, so there is no falling back.
  for (const Case& c : {
           Case{"installed, empty folder", {read_script}, empty(), true, 0, "0"},
           Case{"not installed, empty folder", {read_script}, empty(), false, 4, ""},
           Case{"installed, --dir without a library",
                {read_script, "--dir=" + empty().string()},
                root_ / "tmp",
                true,
                4,
                ""},
           Case{"a library in the folder", {read_script}, root_ / "own", true, 0, "1"},
           Case{"a folder named Qmr.Qmr is no library", {read_script}, root_ / "odd", true, 0, "0"},
           Case{"a library by --dir",
                {read_script, "--dir=" + (root_ / "own").string()},
                empty(),
                true,
                0,
                "1"},
       }) {
    if (!c.installed) fs::rename(prefix() / "share", root_ / "share.away");
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--display=headless", "--audio=none", "--trace=" + trace});
    Outcome o = run(args, c.cwd);
    // Put back before any check, so the next case finds the prefix whole.
    if (!c.installed) fs::rename(root_ / "share.away", prefix() / "share");
    EXPECT_EQ(o.status, c.status) << c.what << ": " << o.err;
    // All cases share one trace path. The cases that expect no "Read" hold only if a run leaves
    // nothing of the previous trace, as the first case has already shown that screen.
    std::string read_code;
    for (const auto& [name, code] : screens_of(read_file(trace)))
      if (name == "\"Read\"") read_code = code;
    EXPECT_EQ(read_code, c.read_code) << c.what;
    EXPECT_TRUE(names_in(runtime()).empty()) << c.what;
    // The library's own folder must gain no files, even when the card is started in it.
    EXPECT_EQ(names_in(root_ / "own"), std::vector<std::string>{"qmr.qmr"}) << c.what;
    EXPECT_TRUE(names_in(empty()).empty()) << c.what;
  }
}

TEST_F(Installed, APrivateFolderThatCannotBeMadeIsSaid) {
  // XDG_RUNTIME_DIR is taken only as an absolute path to a folder; else TMPDIR.
  for (const char* xdg : {"", "relative/run", "/nonexistent/run"}) {
    // Each value of XDG_RUNTIME_DIR is unusable in its own way: unset, relative, or absolute but
    // absent. The error must therefore name the TMPDIR path, which shows that it was tried next.
    Outcome o = run({"--display=headless", "--audio=none"}, empty(),
                    {{"XDG_RUNTIME_DIR", xdg}, {"TMPDIR", "/nonexistent/tmp"}});
    EXPECT_EQ(o.status, 5) << xdg;
    EXPECT_NE(o.err.find("/nonexistent/tmp"), std::string::npos) << o.err;
    // One newline means the user gets a single line of explanation.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_TRUE(names_in(empty()).empty());
  }
}

TEST(Version, BothProgramsSayTheirVersion) {
  for (const std::string program : {QMR92_BIN, SCRNLIB_BIN}) {
    FILE* p = popen(("'" + program + "' --version").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, p), nullptr);
    // pclose returns the wait status, which is 0 only for a normal exit with code 0.
    EXPECT_EQ(pclose(p), 0) << program;
    std::string name = fs::path(program).filename().string();
    // Only the start of the line is compared, so the newline kept by fgets does no harm.
    EXPECT_EQ(std::string(line).rfind(name + " " QMR92_VERSION, 0), 0u) << line;
  }
}

}  // namespace
