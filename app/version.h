// The programs' version: the project's, and the source revision when built from a checkout.
#pragma once

#include <string>

namespace app {

extern const char* const kVersion;   // the CMake project's, e.g. "1.0"
extern const char* const kRevision;  // git describe of the sources, or empty

// "qmr92 1.0 (6e46c04)": the first line of --version.
std::string version_line(const std::string& program);
// What --version prints (no final newline): the version line, the copyright, the licences.
std::string version_text(const std::string& program);

}  // namespace app
