// Every file the programs write as an output (the trace, the sound, the recordings, screen
// dumps, the tool's files) is written through here, under one rule for what its name may be:
// - a new name, a regular file or a symbolic link to one: written under a temporary name
//   beside the file and renamed over it once complete (through a link, the file it names is
//   replaced and the link stays), so that a failure leaves the old file, or nothing;
// - a device, a FIFO, a socket (connected to), or a descriptor of the process (/dev/stdout):
//   written into as a stream, never replaced and never removed; a format that must seek is
//   refused there.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/result.h"

namespace host {

// What a format needs of its file: a stream goes anywhere, a seek only into a file.
enum class OutputAccess { stream, seek };

// Where a name leads, links followed.
struct OutputTarget {
  enum class Kind {
    fresh,       // nothing there yet: a file is made
    file,        // a regular file, replaced
    node,        // a device, FIFO or socket, written into
    descriptor,  // a descriptor of this process, written into
  };
  Kind kind = Kind::fresh;
  std::string path;           // fresh, file: the name to make or replace; node: the name to open
  int fd = -1;                // descriptor
  bool has_identity = false;  // all but fresh
  dev_t dev = 0;
  ino_t ino = 0;
  // The node's kind in words ("a FIFO"), for messages.
  std::string what;
};

// Where path leads; else the reason in a few words (a folder, a link to nothing, a loop).
Result<OutputTarget> resolve_output(const std::string& path);
// Whether an output of that access can go to path; else the reason.
Result<void> check_output(const std::string& path, OutputAccess access);

// From a signal handler that ends the program (async-signal-safe): an output waiting for a
// FIFO's reader, or for a full pipe to drain, gives up with EINTR from then on.
void interrupt_output_waits();

class OutputFile {
 public:
  // Opens the output (a fresh temporary beside a file, the node or a copy of the descriptor);
  // else the reason, nothing made. A replaced file keeps its permissions and must be writable.
  static Result<OutputFile> open(const std::string& path, OutputAccess access = OutputAccess::stream);
  OutputFile() = default;
  OutputFile(OutputFile&& o) noexcept;
  OutputFile& operator=(OutputFile&& o) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // abandons what was not committed

  bool is_open() const { return fd_ >= 0; }
  // Written into as it is: nothing renamed or removed.
  bool is_stream() const { return stream_; }
  // write_at works: a file, or a descriptor of a file that is not appended to.
  bool can_seek() const { return !stream_ || seekable_; }
  // The temporary's name, for a writer that opens it by name; empty for a stream.
  const std::string& temp_path() const { return temp_; }

  // Appends bytes (buffered); false with errno once anything could not be written.
  bool write(const void* data, size_t n);
  bool write(std::string_view text) { return write(text.data(), text.size()); }
  bool flush();
  // Writes bytes at an offset from the start, after flushing (where can_seek()).
  bool write_at(uint64_t offset, const void* data, size_t n);

  // Completes the output: flushed, on the disk, then under its name (a stream is flushed and
  // closed). Else the reason, and the temporary removed.
  Result<void> commit();
  // Removes the temporary; a stream is closed and left as it is.
  void abandon();

 private:
  bool write_out(const char* data, size_t n);
  void note_error(int err);

  int fd_ = -1;
  bool stream_ = false;
  bool seekable_ = false;  // a stream that is a file, from start_ on
  uint64_t start_ = 0;
  std::string final_, temp_;
  dev_t temp_dev_ = 0;
  ino_t temp_ino_ = 0;
  std::string buffer_;
  int error_ = 0;  // the first errno met while writing
};

}  // namespace host
