// An asciicast v2 recording: a header line, then one "o" event a line with the bytes
// written to the terminal, stamped with seconds since the start.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "pc/output_file.h"
#include "pc/result.h"

namespace frontends::terminal {

class CastWriter {
 public:
  // Opens the output (host::OutputFile: a file is named only once finished) and writes the
  // header; else a one-line error.
  static host::Result<std::unique_ptr<CastWriter>> open(const std::string& path, int width, int height,
                                                        const std::string& title);
  ~CastWriter();  // without a successful finish, nothing is left under the name
  CastWriter(const CastWriter&) = delete;
  CastWriter& operator=(const CastWriter&) = delete;

  // Output at t_ns (non-decreasing); bytes are UTF-8 text and control sequences.
  void output(int64_t t_ns, std::string_view bytes);
  // Completes the file and gives it its name; else a one-line error (a full disk), and
  // nothing is left (into a pipe or a device, what went out stays out).
  host::Result<void> finish();

 private:
  CastWriter() = default;
  void fail(const std::string& what);

  std::string path_;
  host::OutputFile file_;
  std::string line_;
  std::string error_;
  bool finished_ = false;
};

// A JSON string (with its quotes) of UTF-8 bytes; a malformed byte becomes U+FFFD.
std::string json_string(std::string_view utf8);

}  // namespace frontends::terminal
