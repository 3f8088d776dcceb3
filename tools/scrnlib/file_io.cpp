/*
 * Reads whole files into memory and writes buffers out, turning failures into an Error that names
 * the path. read_file and write_file_in_place work on raw descriptors held by Fd, which closes
 * them when an exception leaves the function. write_file_atomic hands the work to host::OutputFile
 * and must end with its commit.
 */
#include "tools/scrnlib/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "pc/output_file.h"
#include "tools/scrnlib/screen.h"

namespace scrnlib {

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& what, int err) {
  throw Error(path.string() + ": " + what + ": " + std::strerror(err));
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the S_ISREG test below
  // then refuses it.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) fail(path, "cannot open", errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) fail(path, "cannot read", errno);
  if (!S_ISREG(st.st_mode)) throw Error(path.string() + ": not a regular file");
  if (static_cast<uintmax_t>(st.st_size) > kMaxFileBytes) {
    throw Error(path.string() + ": " + std::to_string(st.st_size) + " bytes is too large for a screen file");
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (true) {
    // A full buffer proves nothing about the end of the file, so it grows and reads again until
    // read returns 0. A file of 10000 bytes gets a buffer of 14096 and is cut back to 10000 at the
    // end.
    if (got == bytes.size()) {
      if (bytes.size() >= kMaxFileBytes) break;
      bytes.resize(std::min<size_t>(bytes.size() + 4096, kMaxFileBytes));  // the file grew meanwhile
    }
    ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(path, "cannot read", errno);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

void write_file_atomic(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  auto file = host::OutputFile::open(path.string());
  if (!file) throw Error(path.string() + ": cannot write: " + file.error());
  if (!file->write(bytes.data(), bytes.size())) fail(path, "cannot write", errno);
  if (auto done = file->commit(); !done) throw Error(path.string() + ": cannot write: " + done.error());
}

void write_file_in_place(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  // Without O_TRUNC the old bytes stay until pwrite covers them, and ftruncate drops what is left
  // of a longer file. O_NOFOLLOW refuses a symbolic link as the last part of the path.
  Fd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (fd.get() < 0) fail(path, "cannot write", errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) fail(path, "cannot write", errno);
  if (!S_ISREG(st.st_mode)) throw Error(path.string() + ": not a regular file");
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::pwrite(fd.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(path, "cannot write", errno);
    done += static_cast<size_t>(n);
  }
  if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) fail(path, "cannot write", errno);
  if (::fsync(fd.get()) != 0) fail(path, "cannot write", errno);
  // release comes first so that the destructor cannot close the same number again, while an error
  // from close is still reported.
  if (::close(fd.release()) != 0) fail(path, "cannot write", errno);
}

}  // namespace scrnlib
