// A run in a folder of its own: the installed card started where there is no library, and
// scrnlib show. The folder is made private (0700) and removed with all it holds.
#pragma once

#include <signal.h>

#include <filesystem>
#include <string>

namespace app {

// Holds off the signals that end a run until the run takes them as the card does, so that
// none kills the process between making the private folder and the run's own handlers.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals() { release(); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

  void release();

 private:
  sigset_t saved_{};
  bool released_ = false;
};

// "<base>/<prefix>-XXXXXX", only this user can enter it; removed with all it holds.
// Throws std::runtime_error with a message when it cannot be made.
class PrivateDir {
 public:
  PrivateDir(const std::filesystem::path& base, const std::string& prefix);
  ~PrivateDir();
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Where a run's private folder goes: XDG_RUNTIME_DIR when it names a directory by an
// absolute path, else TMPDIR, else /tmp.
std::filesystem::path private_dir_base();

// True when dir holds a file the card would open as Qmr.Qmr (DOS names ignore case).
bool holds_library(const std::filesystem::path& dir);

// The installed library: share/qmr92/Qmr.Qmr of the prefix the running executable is in
// (found from /proc/self/exe, so a moved prefix works too); empty when there is none.
std::filesystem::path installed_library();

}  // namespace app
