#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

struct ProcessOptions {
  std::filesystem::path cwd;   // empty: the test's own
  int stdout_fd = -1;          // -1: /dev/null
  rlim_t file_size_limit = 0;  // RLIMIT_FSIZE of the program; 0: none set
  int signal = 0;              // sent once, signal_after_ms after the start
  int signal_after_ms = 0;
  // A program still running this long after the start is killed (SIGKILL: 137), so that a
  // test of something that must not hang fails instead of hanging.
  int kill_after_ms = 60000;
};

struct ProcessOutcome {
  int status = -1;  // exit status, or 128 + signal
  std::string err;  // standard error
};

// Runs a program with no terminal and no standard input (never through a shell), and waits.
ProcessOutcome run_process(const std::string& program, const std::vector<std::string>& args,
                           const ProcessOptions& options = {});

// The outcome of a shell command line: its status and both of its outputs.
struct ShellOutcome {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

// Runs `command` with /bin/sh in cwd (empty: the test's own) as run_process runs a program,
// keeping standard output as well as standard error (outside cwd).
ShellOutcome run_shell(const std::string& command, const std::filesystem::path& cwd = {});

}  // namespace test_support
