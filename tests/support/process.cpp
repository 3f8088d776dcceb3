/*
 * Runs a program as a child process and gathers its exit status and standard error; run_shell
 * builds on run_process and adds standard output. Output goes to temporary files rather than
 * pipes, so a child that writes a lot never blocks on a parent that is only waiting.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <utility>

#include "tests/support/temp_dir.h"

namespace test_support {

ProcessOutcome run_process(const std::string& program, const std::vector<std::string>& args,
                           const ProcessOptions& options) {
  std::string err_name = (std::filesystem::temp_directory_path() / "qmr92-err-XXXXXX").string();
  int err_fd = ::mkstemp(err_name.data());
  // Built before the fork, because allocating memory in the child of a threaded process can
  // deadlock.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Only what is safe between fork and exec (the test may have threads).
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child's own failures come back as exit statuses: 99 for the directory, 98 for the exec.
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(99);
    int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, 0);
    ::dup2(options.stdout_fd >= 0 ? options.stdout_fd : null_fd, 1);
    ::dup2(err_fd, 2);
    if (options.file_size_limit > 0) {
      rlimit limit{options.file_size_limit, options.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(98);
  }
  ProcessOutcome outcome;
  int ws = 0;
  const auto start = std::chrono::steady_clock::now();
  // With no signal asked for, it counts as already sent.
  bool signalled = options.signal == 0;
  for (;;) {
    pid_t done = ::waitpid(pid, &ws, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    if (!signalled && ms >= options.signal_after_ms) {
      ::kill(pid, options.signal);
      signalled = true;
    }
    // May repeat every 5 ms until waitpid reaps the child; until then the pid cannot pass to
    // another process.
    if (ms >= options.kill_after_ms) ::kill(pid, SIGKILL);
    ::usleep(5000);
  }
  // A child ended by SIGTERM (15) gives 143.
  outcome.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  std::ifstream in(err_name);
  std::stringstream ss;
  ss << in.rdbuf();
  outcome.err = ss.str();
  ::close(err_fd);
  ::unlink(err_name.c_str());
  return outcome;
}

ShellOutcome run_shell(const std::string& command, const std::filesystem::path& cwd) {
  std::string out_name = (std::filesystem::temp_directory_path() / "qmr92-out-XXXXXX").string();
  const int out_fd = ::mkstemp(out_name.data());
  ProcessOptions options;
  options.cwd = cwd;
  options.stdout_fd = out_fd;
  ProcessOutcome done = run_process("/bin/sh", {"-c", command}, options);
  ::close(out_fd);
  // Read by name through a new stream, so it starts at the beginning whatever offset the child
  // left.
  ShellOutcome outcome{done.status, read_file(out_name), std::move(done.err)};
  ::unlink(out_name.c_str());
  return outcome;
}

}  // namespace test_support
