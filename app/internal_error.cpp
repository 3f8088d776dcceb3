/*
 * Runs a program's work inside a catch-all, so an exception becomes one message and an exit
 * status.
 */
#include "app/internal_error.h"

#include <cstdio>
#include <exception>
#include <new>

#include "QMR92/exit_status.h"
#include "pc/printable.h"

namespace app {

int end_internal_errors(const std::string& program, const std::function<int()>& work) noexcept {
  const char* what = "an unknown exception";
  // Declared outside the try because what may point into it until the message is printed.
  std::string message;
  try {
    return work();
  } catch (const std::bad_alloc&) {
    what = "out of memory";
  } catch (const std::exception& e) {
    message = host::printable(e.what());
    what = message.c_str();
  } catch (...) {
  }
  // No allocation needed from here: memory may be short.
  std::fprintf(stderr, "%s: internal error: %s\n", program.c_str(), what);
  return qmr92::kExitInternalError;
}

}  // namespace app
