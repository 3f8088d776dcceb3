// Reading a host file of outside input whole, within a bound: a device that never ends
// (/dev/zero), a FIFO or a huge file is refused once past the bound, without reading further,
// and cannot fill memory. For scripts, the card folder's file, music and screen sources.
#pragma once

#include <cstddef>
#include <string>

#include "pc/result.h"

namespace host {

struct ReadLimits {
  const char* what = "file";  // named in the messages: "script", "card file"
  size_t max_bytes = size_t{1} << 20;
  size_t max_lines = 0;       // 0: any number of lines
  bool regular_only = false;  // refuse devices, FIFOs and sockets (not opened blocking)
};

// The file's bytes, or one line: "PATH: cannot read the script: No such file or directory",
// "PATH: the script is over 1 MiB; nothing of it was used". A FIFO or /dev/stdin is read as
// it comes, up to the bound (unless regular_only).
Result<std::string> read_bounded(const std::string& path, const ReadLimits& limits);

// The bound as people say it: "1 MiB", "640 KiB", "1000 bytes".
std::string byte_count_text(size_t bytes);

}  // namespace host
