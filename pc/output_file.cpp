/*
 * Turns an output name into a destination and writes to it through a buffer. resolve_output
 * follows links until it can say whether the name is new, a regular file, a node or one of the
 * process's own descriptors, and OutputFile::open acts on that answer. New names and regular files
 * are written under a temporary name that commit renames into place, while nodes and descriptors
 * are written into directly. The first write error sticks and makes later writes and commit fail.
 * Without a successful commit, abandon closes the output and removes the temporary, at the latest
 * from the destructor.
 */
#include "pc/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <utility>

namespace host {

namespace {

constexpr size_t kBufferBytes = 64 * 1024;
// Once set it stays set. The retry loops below restart a call that ended with EINTR only while
// this is false, so ordinary signals do not cut an output short.
std::atomic<bool> g_waits_interrupted{false};
constexpr int kMaxLinks = 40;  // as the kernel allows

std::string reason(int err) { return std::strerror(err); }

// These words are more than message text: open compares the result with "a socket" to choose
// connect instead of open.
std::string node_kind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// /dev/fd/N, /proc/self/fd/N or /proc/<our pid>/fd/N: one of our own descriptors, written
// into as it is (its position, its appending) rather than opened afresh; -1 otherwise.
int own_descriptor(const std::string& path) {
  const std::string pid = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (const std::string& prefix :
       {std::string("/dev/fd/"), std::string("/proc/self/fd/"), std::string("/proc/thread-self/fd/"), pid}) {
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
    std::string digits = path.substr(prefix.size());
    // Nine digits at most keep std::stoi within an int. Anything but digits after the prefix, as
    // in "/dev/fd/1/x", makes it an ordinary path.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(digits);
  }
  return -1;
}

void set_identity(OutputTarget& t, const struct stat& st) {
  t.has_identity = true;
  t.dev = st.st_dev;
  t.ino = st.st_ino;
}

}  // namespace

void interrupt_output_waits() { g_waits_interrupted.store(true); }

Result<OutputTarget> resolve_output(const std::string& path) {
  namespace fs = std::filesystem;
  if (path.empty()) return fail("no name given");
  OutputTarget t;
  std::string p = path;
  bool through_link = false;
  for (int links = 0;; ++links) {
    // A name behind 40 links still resolves; after a 41st has been followed the answer is ELOOP,
    // which also ends a circle of links.
    if (links > kMaxLinks) return fail(reason(ELOOP));
    // Tested on each round, before lstat, because these names are themselves links on Linux.
    // /dev/stdout, for example, is recognised once its link has led to /proc/self/fd/1.
    if (int fd = own_descriptor(p); fd >= 0) {
      struct stat st {};
      int flags = ::fcntl(fd, F_GETFL);
      if (flags < 0 || ::fstat(fd, &st) != 0)
        return fail("descriptor " + std::to_string(fd) + " is not open");
      if ((flags & O_ACCMODE) == O_RDONLY)
        return fail("descriptor " + std::to_string(fd) + " is open for reading only");
      t.kind = OutputTarget::Kind::descriptor;
      t.fd = fd;
      t.path = p;
      t.what = fd == 1 ? "standard output" : fd == 2 ? "standard error" : "descriptor " + std::to_string(fd);
      set_identity(t, st);
      return t;
    }
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) return fail(reason(errno));
      // A new file is made only under the name given, not at the far end of a dangling link.
      if (through_link) return fail("a symbolic link to " + p + ", which does not exist");
      t.kind = OutputTarget::Kind::fresh;
      t.path = p;
      return t;
    }
    if (S_ISLNK(st.st_mode)) {
      std::error_code ec;
      fs::path to = fs::read_symlink(p, ec);
      if (ec) return fail(ec.message());
      // A relative link counts from the folder that holds it: "/a/b/link" pointing to "../c"
      // becomes "/a/b/../c".
      std::string next = to.is_absolute() ? to.string() : (fs::path(p).parent_path() / to).string();
      struct stat there {};
      // The stat in this condition refills st with what the link leads to, so the kind and the
      // identity taken below are the destination's and not the link's.
      if (own_descriptor(next) < 0 && ::lstat(next.c_str(), &there) != 0 && errno == ENOENT &&
          ::stat(p.c_str(), &st) == 0) {
        // A link that names no path but still leads somewhere (another process's descriptor
        // under /proc): a node is opened through it; a file is not replaced through it.
        if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
          return fail(p + " leads to a file that has no name to replace");
        t.kind = OutputTarget::Kind::node;
        t.path = p;
        t.what = node_kind(st.st_mode);
        set_identity(t, st);
        return t;
      }
      p = std::move(next);
      through_link = true;
      continue;
    }
    if (S_ISDIR(st.st_mode)) return fail(reason(EISDIR));
    t.kind = S_ISREG(st.st_mode) ? OutputTarget::Kind::file : OutputTarget::Kind::node;
    t.path = p;
    t.what = S_ISREG(st.st_mode) ? "a file" : node_kind(st.st_mode);
    set_identity(t, st);
    return t;
  }
}

Result<void> check_output(const std::string& path, OutputAccess access) {
  auto target = resolve_output(path);
  if (!target) return fail(target.error());
  using K = OutputTarget::Kind;
  // A descriptor is refused here even when it is an open regular file. Only a caller asking for
  // stream access can get one, and it then learns from can_seek() whether write_at works.
  if (access == OutputAccess::seek && (target->kind == K::node || target->kind == K::descriptor))
    return fail("it is " + target->what + ", and this format is finished by seeking in a file");
  // The rename needs write permission on the folder only, so without this test a read-only file
  // would be replaced.
  if (target->kind == K::file && ::access(target->path.c_str(), W_OK) != 0) return fail(reason(errno));
  return {};
}

// The descriptor and the temporary's name are exchanged for empty values, because a moved-from
// string may keep its text. The source's destructor would otherwise close or remove what now
// belongs here.
OutputFile::OutputFile(OutputFile&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)),
      stream_(o.stream_),
      seekable_(o.seekable_),
      start_(o.start_),
      final_(std::move(o.final_)),
      temp_(std::exchange(o.temp_, {})),
      temp_dev_(o.temp_dev_),
      temp_ino_(o.temp_ino_),
      buffer_(std::move(o.buffer_)),
      error_(o.error_) {}

OutputFile& OutputFile::operator=(OutputFile&& o) noexcept {
  if (this != &o) {
    // The output held so far is dropped as if never committed, before its descriptor and name are
    // overwritten.
    abandon();
    fd_ = std::exchange(o.fd_, -1);
    stream_ = o.stream_;
    seekable_ = o.seekable_;
    start_ = o.start_;
    final_ = std::move(o.final_);
    temp_ = std::exchange(o.temp_, {});
    temp_dev_ = o.temp_dev_;
    temp_ino_ = o.temp_ino_;
    buffer_ = std::move(o.buffer_);
    error_ = o.error_;
  }
  return *this;
}

OutputFile::~OutputFile() { abandon(); }

Result<OutputFile> OutputFile::open(const std::string& path, OutputAccess access) {
  if (auto ok = check_output(path, access); !ok) return fail(ok.error());
  auto target = resolve_output(path);
  if (!target) return fail(target.error());
  OutputFile out;
  using K = OutputTarget::Kind;
  if (target->kind == K::descriptor || target->kind == K::node) {
    out.stream_ = true;
    if (target->kind == K::descriptor) {
      // A copy is written to, so closing it leaves the caller's descriptor open. Numbers from 3 up
      // keep it off the standard streams, and both share one file position.
      out.fd_ = ::fcntl(target->fd, F_DUPFD_CLOEXEC, 3);
      // A file given as the descriptor (`> out.wav`) can be gone back into from where this
      // began, unless it is appended to.
      struct stat st {};
      const int flags = out.fd_ >= 0 ? ::fcntl(out.fd_, F_GETFL) : -1;
      if (flags >= 0 && !(flags & O_APPEND) && ::fstat(out.fd_, &st) == 0 && S_ISREG(st.st_mode)) {
        off_t at = ::lseek(out.fd_, 0, SEEK_CUR);
        if (at >= 0) {
          // Offsets given to write_at count from here: if 100 bytes precede this output, offset 4
          // lands at byte 104.
          out.start_ = static_cast<uint64_t>(at);
          out.seekable_ = true;
        }
      }
    } else {
      if (target->what == "a socket") {
        // A socket is not opened but connected to, as a stream.
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The name must leave room for its terminating zero, which the copy below includes.
        if (target->path.size() >= sizeof addr.sun_path) return fail(reason(ENAMETOOLONG));
        std::memcpy(addr.sun_path, target->path.c_str(), target->path.size() + 1);
        out.fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (out.fd_ >= 0 && ::connect(out.fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
          // Saved first, since close may change errno.
          int err = errno;
          ::close(std::exchange(out.fd_, -1));
          return fail(reason(err));
        }
      } else {
        // A FIFO waits here for its reader, as every writer of one does.
        do {
          // O_NOCTTY keeps a terminal opened as an output from becoming the controlling terminal.
          out.fd_ = ::open(target->path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        } while (out.fd_ < 0 && errno == EINTR && !g_waits_interrupted.load());
      }
    }
    if (out.fd_ < 0) return fail(reason(errno));
    struct stat st {};
    // The name may lead elsewhere than when it was resolved. A regular file found now would be
    // overwritten in place, without a temporary, so it is refused.
    if (target->kind == K::node && (::fstat(out.fd_, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
      return fail("it changed while it was being opened");
    return out;
  }
  namespace fs = std::filesystem;
  fs::path final_path(target->path);
  // The temporary sits in the target's own folder because rename cannot cross file systems. A bare
  // name such as "out.wav" has an empty parent, hence ".".
  const std::string dir = final_path.parent_path().empty() ? "." : final_path.parent_path().string();
  mode_t mode = 0666;  // less the umask
  struct stat old {};
  if (target->kind == K::file && ::stat(target->path.c_str(), &old) == 0) mode = old.st_mode & 07777;
  static std::atomic<unsigned> counter{0};
  const auto seed =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count() ^
                                      (static_cast<long long>(::getpid()) << 20));
  for (int attempt = 0; out.fd_ < 0; ++attempt) {
    static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // The counter gives calls within one process different numbers even at the same clock reading.
    unsigned long long n = seed + 7919ull * ++counter;
    std::string suffix;
    // Six base-36 digits, lowest first: 37 would give "bbaaaa".
    for (int i = 0; i < 6; ++i, n /= 36) suffix += kDigits[n % 36];
    out.temp_ = dir + "/." + final_path.filename().string() + "." + suffix;
    // O_EXCL makes the call fail on a name already in use, so no existing file is taken over. That
    // case alone is tried again with a new suffix, up to 101 attempts in all.
    out.fd_ = ::open(out.temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (out.fd_ < 0 && (errno != EEXIST || attempt >= 100)) {
      out.temp_.clear();
      return fail(reason(errno));
    }
  }
  struct stat st {};
  // The umask has trimmed the mode given to open, so a replaced file's permissions are set
  // explicitly. A new file keeps the trimmed ones.
  if (::fstat(out.fd_, &st) != 0 || (target->kind == K::file && ::fchmod(out.fd_, mode) != 0)) {
    // The temporary's identity is not recorded yet, so abandon would not recognise the file; it is
    // removed here instead.
    int err = errno;
    ::unlink(out.temp_.c_str());
    out.temp_.clear();
    return fail(reason(err));
  }
  out.temp_dev_ = st.st_dev;
  out.temp_ino_ = st.st_ino;
  out.final_ = target->path;
  return out;
}

void OutputFile::note_error(int err) {
  // Later errors are often consequences of the first, so the first is kept, and errno is set to it
  // again on each failing call.
  if (error_ == 0) error_ = err ? err : EIO;
  errno = error_;
}

bool OutputFile::write_out(const char* data, size_t n) {
  while (n > 0) {
    ssize_t done = ::write(fd_, data, n);
    if (done < 0 && errno == EINTR && !g_waits_interrupted.load()) continue;
    if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A descriptor left non-blocking by whoever shares it: wait until it takes more.
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, -1) >= 0 || errno != EINTR || !g_waits_interrupted.load()) continue;
      // done is still negative here, so the branch below records EINTR and ends the write.
      errno = EINTR;
    }
    if (done <= 0) {
      note_error(done < 0 ? errno : EIO);
      return false;
    }
    data += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

bool OutputFile::write(const void* data, size_t n) {
  if (error_ != 0 || fd_ < 0) {
    note_error(error_ ? error_ : EBADF);
    return false;
  }
  // Held bytes go out first, which keeps the order when a large block bypasses the buffer. With
  // 65,000 bytes held, 1,000 more cause a flush; a block of 65,536 arriving at an empty buffer is
  // written directly.
  if (buffer_.size() + n > kBufferBytes && !flush()) return false;
  if (n >= kBufferBytes) return write_out(static_cast<const char*>(data), n);
  buffer_.append(static_cast<const char*>(data), n);
  return true;
}

bool OutputFile::flush() {
  if (error_ != 0 || fd_ < 0) {
    note_error(error_ ? error_ : EBADF);
    return false;
  }
  bool ok = write_out(buffer_.data(), buffer_.size());
  // Emptied after a failure too: part may have been written, and the recorded error stops further
  // output anyway.
  buffer_.clear();
  return ok;
}

bool OutputFile::write_at(uint64_t offset, const void* data, size_t n) {
  if (!can_seek()) {
    errno = ESPIPE;  // the caller's mistake, not the output's failure
    return false;
  }
  if (!flush()) return false;
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    // pwrite leaves the file position alone, so later appends continue at the end after a header
    // has been patched.
    ssize_t done = ::pwrite(fd_, p, n, static_cast<off_t>(start_ + offset));
    if (done < 0 && errno == EINTR && !g_waits_interrupted.load()) continue;
    if (done <= 0) {
      note_error(done < 0 ? errno : EIO);
      return false;
    }
    p += done;
    n -= static_cast<size_t>(done);
    offset += static_cast<uint64_t>(done);
  }
  return true;
}

Result<void> OutputFile::commit() {
  if (fd_ < 0) return fail(reason(error_ ? error_ : EBADF));
  bool ok = flush();
  // The data reaches the disk before the rename, so that a crash cannot leave the final name on an
  // incomplete file. Streams skip this, as pipes and sockets do not support fsync.
  if (ok && !stream_ && ::fsync(fd_) != 0) {
    note_error(errno);
    ok = false;
  }
  // fd_ is cleared whatever close returns, so abandon cannot close the same number twice.
  if (::close(std::exchange(fd_, -1)) != 0 && ok) {
    note_error(errno);
    ok = false;
  }
  if (ok && !stream_ && ::rename(temp_.c_str(), final_.c_str()) != 0) {
    note_error(errno);
    ok = false;
  }
  if (!ok) {
    int err = error_;
    abandon();
    return fail(reason(err));
  }
  // The file now bears its final name, so the destructor must find no temporary to remove.
  temp_.clear();
  return {};
}

void OutputFile::abandon() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  buffer_.clear();
  // A stream ends here: it has been closed, and bytes still in the buffer are dropped.
  if (temp_.empty()) return;
  // Only the file this made: whatever has taken the name since is not ours.
  struct stat st {};
  if (::lstat(temp_.c_str(), &st) == 0 && st.st_dev == temp_dev_ && st.st_ino == temp_ino_)
    ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace host
