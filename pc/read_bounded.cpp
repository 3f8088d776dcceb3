/*
 * Reads a whole file into memory, or returns a one-line failure and none of the content. The path
 * is opened first and judged through the descriptor, so the checks and the reads concern the same
 * object. A loop then gathers chunks while counting bytes and, if asked, lines.
 */
#include "pc/read_bounded.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host {

// Only exact multiples get the larger unit: 1048576 gives "1 MiB", 1572864 gives "1536 KiB" and
// 1000 stays "1000 bytes".
std::string byte_count_text(size_t bytes) {
  if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (size_t{1} << 10) && bytes % (size_t{1} << 10) == 0)
    return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

Result<std::string> read_bounded(const std::string& path, const ReadLimits& limits) {
  const std::string what = limits.what;
  auto failed = [&](int err) { return fail(path + ": cannot read the " + what + ": " + std::strerror(err)); };
  // Without O_NONBLOCK, opening a FIFO that has no writer would block here, before the
  // regular-file check could refuse it.
  int flags = O_RDONLY | O_CLOEXEC | (limits.regular_only ? O_NONBLOCK : 0);
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) return failed(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failed(errno);
  if (S_ISDIR(st.st_mode)) return fail(path + ": the " + what + " is a folder, not a file");
  if (limits.regular_only && !S_ISREG(st.st_mode))
    return fail(path + ": the " + what + " is not a regular file");
  const Failure too_large{path + ": the " + what + " is over " + byte_count_text(limits.max_bytes) +
                          "; nothing of it was used"};
  // Refuses an oversized regular file before reading it; the loop still counts, since other kinds
  // of file skip this test and a file may grow meanwhile.
  if (S_ISREG(st.st_mode) && static_cast<uintmax_t>(st.st_size) > limits.max_bytes) return too_large;

  std::string bytes;
  size_t lines = 0;
  char buffer[64 * 1024];
  for (;;) {
    // One byte past the bound tells a file of exactly the bound from a longer one.
    size_t want = std::min(sizeof buffer, limits.max_bytes + 1 - bytes.size());
    ssize_t n = ::read(fd, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(errno);
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > limits.max_bytes) return too_large;
    if (limits.max_lines != 0) {
      lines += static_cast<size_t>(std::count(buffer, buffer + n, '\n'));
      if (lines > limits.max_lines)
        return fail(path + ": the " + what + " is over " + std::to_string(limits.max_lines) +
                    " lines; nothing of it was used");
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  // A last line without a newline counts too: with max_lines 2, "a\nb\n" passes but "a\nb\nc" has
  // two newlines plus a tail and is refused.
  if (limits.max_lines != 0 && !bytes.empty() && bytes.back() != '\n' && lines + 1 > limits.max_lines)
    return fail(path + ": the " + what + " is over " + std::to_string(limits.max_lines) +
                " lines; nothing of it was used");
  return bytes;
}

}  // namespace host
