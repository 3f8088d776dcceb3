/*
 * Finds the installed library, and provides a temporary folder and a signal hold whose destructors
 * undo them. A caller takes HeldSignals before PrivateDir, so that on the way out the folder is
 * removed before the signals are let through.
 */
#include "app/private_dir.h"

#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "app/end_signals.h"

namespace fs = std::filesystem;

namespace app {

HeldSignals::HeldSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (int sig : kEndSignals) sigaddset(&held, sig);
  // A signal arriving while blocked stays pending and is delivered after release; the earlier mask
  // is saved for that.
  pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

void HeldSignals::release() {
  // Makes a second call harmless, since the destructor calls release() again after an explicit
  // one.
  if (released_) return;
  released_ = true;
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

PrivateDir::PrivateDir(const fs::path& base, const std::string& prefix) {
  std::string name = (base / (prefix + "-XXXXXX")).string();
  // mkdtemp writes the chosen name over the X's in this buffer, so path_ can be set only
  // afterwards.
  if (::mkdtemp(name.data()) == nullptr)  // mode 0700
    throw std::runtime_error("cannot make a private folder in " + base.string() + ": " +
                             std::strerror(errno));
  path_ = name;
}

PrivateDir::~PrivateDir() {
  // The error code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path private_dir_base() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/') {
    std::error_code ec;
    if (fs::is_directory(xdg, ec)) return xdg;
  }
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? fs::path(tmp) : fs::path("/tmp");
}

bool holds_library(const fs::path& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // "qmr.qmr" has seven characters, so other lengths are passed over before lowering the case.
    if (name.size() != 7) continue;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "qmr.qmr" && it->is_regular_file(ec)) return true;
  }
  return false;
}

fs::path installed_library() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  fs::path library = exe.parent_path() / QMR92_DATA_FROM_BIN / "Qmr.Qmr";
  return fs::is_regular_file(library, ec) ? library.lexically_normal() : fs::path();
}

}  // namespace app
