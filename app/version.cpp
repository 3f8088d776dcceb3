/*
 * Builds the --version text in two layers: version_text extends version_line, which adds the
 * revision in brackets only when kRevision is not empty.
 */
#include "app/version.h"

namespace app {

std::string version_line(const std::string& program) {
  std::string line = program + " " + kVersion;
  if (*kRevision != '\0') line += std::string(" (") + kRevision + ")";
  return line;
}

std::string version_text(const std::string& program) {
  return version_line(program) +
         "\nCopyright (c) 2026 The qmr92 developers. MIT License; the VGA font it reads is\n"
         "under the GNU General Public License, version 2.";
}

}  // namespace app
