// One card per directory: an exclusive lock on the directory itself (flock on a descriptor
// of it), so no lock file is left behind and the kernel drops the lock when the process dies.
#pragma once

#include <string>

namespace app {

class DirLock {
 public:
  enum class Mode { exclusive, shared };
  explicit DirLock(const std::string& dir);
  ~DirLock();
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;

  // Takes the lock without waiting; false when another process holds it against us. A
  // directory that cannot be opened is no conflict: whatever is done in it fails on its own.
  bool claim(Mode mode = Mode::exclusive);
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace app
