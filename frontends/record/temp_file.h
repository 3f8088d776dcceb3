// A file written under a temporary name beside its final one and renamed only when it is
// complete, so that a failed run leaves nothing under the name asked for.
#pragma once

#include <string>

namespace frontends::record {

// Creates ".<name>.XXXXXX" in the folder of path (mode 0644 less the umask); returns its
// name, or "" with errno set.
std::string create_beside(const std::string& path, int& fd);

}  // namespace frontends::record
