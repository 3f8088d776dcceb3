/*
 * Makes the hidden, uniquely named file that a recording is written to, in its final folder, so
 * that the rename need not cross filesystems.
 */
#include "frontends/record/temp_file.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

namespace frontends::record {

std::string create_beside(const std::string& path, int& fd) {
  std::filesystem::path p(path);
  std::string dir = p.parent_path().empty() ? "." : p.parent_path().string();
  std::string name = dir + "/." + p.filename().string() + ".XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  fd = mkstemp(buffer.data());
  if (fd < 0) return "";
  // mkstemp makes it 0600; a finished recording is an ordinary file.
  mode_t mask = umask(0);
  umask(mask);
  // A umask of 022 gives 0666 & ~022 = 0644.
  fchmod(fd, 0666 & ~mask);
  return buffer.data();
}

}  // namespace frontends::record
