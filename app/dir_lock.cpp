#include "app/dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace app {

DirLock::DirLock(const std::string& dir) { fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

DirLock::~DirLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
}

bool DirLock::claim(Mode mode) {
  if (held_) return true;
  if (fd_ < 0) return true;  // nothing to share: DOS reports the directory itself
  int op = (mode == Mode::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  int r;
  do r = ::flock(fd_, op);
  while (r != 0 && errno == EINTR);
  held_ = r == 0;
  return held_;
}

}  // namespace app
