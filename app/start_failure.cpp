/*
 * Turns a failure code into one line of text by looking again at the options, the environment and
 * the folder. start_failure_reason picks the wording, and for a colour refusal or a working copy
 * that was not made it narrows the cause with further checks. Those checks run in order and the
 * first match is the one reported.
 */
#include "app/start_failure.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "frontends/terminal/terminal.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// A folder under the working copy's name, in any case: DOS replaces any other thing that holds
// the name, but the copy cannot be made while a folder stands there.
std::string blocking_working_copy(const fs::path& dir) {
  // The error_code overloads keep a missing or unreadable folder from throwing: the loop ends and
  // the result is empty, as when nothing blocks.
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code type_ec;
    // is_directory follows symbolic links, so the second test is what leaves out a link that
    // points to a folder.
    if (strcasecmp(name.c_str(), qmr92::kWorkingLibraryName) == 0 && it->is_directory(type_ec) &&
        !it->is_symlink(type_ec))
      return name;
  }
  return "";
}

std::string colour_reason(const RunOptions& o, const std::string& tail) {
  std::string upper = tail;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  // The search runs on an upper-cased copy, so "/b" matches too, anywhere in the tail.
  if (upper.find("/B") != std::string::npos) return "the card refuses to run: /B is in the command tail";
  if (o.adapter) return "needs a colour display; --adapter=" + *o.adapter + " is a monochrome one";
  const char* no_color = std::getenv("NO_COLOR");
  // A NO_COLOR that is set but empty counts as not set.
  if (no_color != nullptr && *no_color != '\0')
    return "needs a colour display; NO_COLOR is set; --adapter=vga overrides";
  return "needs a colour display; the terminal shows none; --adapter=vga overrides";
}

}  // namespace

std::string start_failure_reason(qmr92::StartFailure failure, const RunOptions& o, const std::string& tail) {
  using F = qmr92::StartFailure;
  const std::string dir = o.own_dir ? "the private folder" : o.dir == "." ? "the current folder" : o.dir;
  const std::string library = qmr92::kLibraryName;
  switch (failure) {
    case F::colour_refused: return colour_reason(o, tail);
    case F::library_missing: return "no screen library " + library + " in " + dir + "; see --dir";
    case F::already_running: return "the card already runs in " + dir + "; one card to a folder";
    case F::library_too_large:
      return library + " is over " + std::to_string(qmr92::kLargestLibraryBytes) +
             " bytes, more than a screen library holds";
    case F::damaged: return library + " is damaged, or the password is wrong (--password, QMR92_PASSWORD)";
    case F::not_prepared: {
      // Tested before write access, since a folder in the way stops the copy even where the
      // directory is writable.
      if (std::string blocker = blocking_working_copy(o.dir); !blocker.empty())
        return "a folder " + blocker + " in " + dir + " blocks the working copy; remove it";
      if (::access(o.dir.c_str(), W_OK) != 0)
        return "the working copy cannot be made: " + dir + " is not writable";
      return "the working copy " + std::string(qmr92::kWorkingLibraryName) + " could not be made in " + dir;
    }
  }
  // Reached only by a value that no case above handles, as every case returns.
  return "the card could not start";
}

}  // namespace app
