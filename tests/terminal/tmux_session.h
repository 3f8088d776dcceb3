// A private tmux server with one window, for driving programs in a real terminal.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace terminal_test {

struct RunResult {
  int status = -1;
  std::string output;
};

// Runs argv without a shell; standard output and error are collected.
inline RunResult run(const std::vector<std::string>& argv) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  RunResult r;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.output.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline bool tmux_available() { return run({"tmux", "-V"}).status == 0; }

// Single quotes for sh.
inline std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class TmuxSession {
 public:
  // Starts `command` (run by sh) in a detached window of the given size. The pane stays after
  // its program ends, so that its exit status and modes can be read.
  TmuxSession(const std::string& command, int width, int height) {
    static int serial = 0;
    auto base = std::filesystem::temp_directory_path() /
                ("qmr92-terminal-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    socket_ = base.string() + ".sock";
    config_ = base.string() + ".conf";
    std::ofstream(config_) << "set -g remain-on-exit on\nset -g default-terminal tmux-256color\n"
                              "set -g status off\n";
    started_ = tmux({"new-session", "-d", "-s", "t", "-x", std::to_string(width), "-y",
                     std::to_string(height), command})
                   .status == 0;
  }
  ~TmuxSession() {
    tmux({"kill-server"});
    std::error_code ec;
    std::filesystem::remove(socket_, ec);
    std::filesystem::remove(config_, ec);
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }

  RunResult tmux(std::vector<std::string> args) const {
    args.insert(args.begin(), {"tmux", "-S", socket_, "-f", config_});
    return run(args);
  }
  std::string screen(bool escapes = false) const {
    if (escapes) return tmux({"capture-pane", "-p", "-e", "-t", "t"}).output;
    return tmux({"capture-pane", "-p", "-t", "t"}).output;
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::string s = screen(), line;
    for (char c : s) {
      if (c == '\n') {
        out.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    return out;
  }
  std::string format(const std::string& f) const {
    std::string out = tmux({"display-message", "-p", "-t", "t", f}).output;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  void keys(const std::vector<std::string>& keys) const {
    std::vector<std::string> args = {"send-keys", "-t", "t"};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(args);
  }
  void resize(int width, int height) const {
    tmux({"resize-window", "-t", "t", "-x", std::to_string(width), "-y", std::to_string(height)});
  }
  // Waits (up to 10 s) until the screen satisfies the predicate.
  bool wait_for(const std::function<bool(const std::string&)>& ok) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (ok(screen())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  bool wait_for_text(const std::string& text) const {
    return wait_for([&text](const std::string& s) { return s.find(text) != std::string::npos; });
  }

 private:
  std::string socket_, config_;
  bool started_ = false;
};

// Why no terminal can be had here (tmux missing, no pseudo-terminal to be made, a tmux
// server that will not start), or empty when tests can drive one. Asked once a process.
inline std::string no_terminal_reason() {
  static const std::string reason = []() -> std::string {
    if (!tmux_available()) return "tmux is not installed";
    int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0) return std::string("no pseudo-terminal can be made: ") + std::strerror(errno);
    ::close(fd);
    TmuxSession probe("true", 80, 25);
    if (!probe.started()) return "tmux cannot start a session here";
    return {};
  }();
  return reason;
}

}  // namespace terminal_test
